// The recording file: gzip-compressed text, one record per line, the first
// line "karvel-recording <version>". docs/reference/recording.md describes
// every record. A file that does not read as a whole is refused with one
// line that says where and why.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "scene/krevent.h"

constexpr int kKRRecordingVersion = 1;

struct KRRecord {
  enum Kind { kFrame, kEvent, kStep, kValue, kDigest, kMode, kEnd };
  Kind kind;
  int line;  // in the file, for messages
  // frame: seconds since the frame before; step: its dt; digest: the step
  // it follows; mode: 1 for full screen; end: the number of steps.
  double number = 0;
  std::string source;  // value
  std::string text;    // value
  KREvent event;       // event
  uint64_t hash = 0;   // digest
  std::vector<std::pair<std::string, std::string>> changed;  // digest
  std::vector<std::string> removed;                          // digest
};

struct KRRecording {
  std::string engine, lua, game;
  unsigned seed = 1;
  std::vector<KRRecord> records;
};

// Reads the whole file; on failure returns false with the one-line reason.
bool krReadRecording(const char* path, KRRecording* recording, std::string* error);

// Writes records as they happen. Lines go through zlib's buffer; at exit,
// even an abort, the file is closed so that what was written reads back.
class KRRecordWriter {
 public:
  ~KRRecordWriter();
  // False, with the reason, when the file cannot be created.
  bool open(const char* path, const KRRecording& header, std::string* error);
  void frame(double seconds);
  void event(const KREvent& event);
  void step(double dt);
  void value(const char* source, const std::string& text);
  void digest(int step, uint64_t hash, const std::vector<std::pair<std::string, std::string>>& changed,
              const std::vector<std::string>& removed);
  void mode(bool fullscreen);
  // Writes the end record and closes the file.
  void finish(int steps);
  // Closes the file without an end record: the recording was cut short.
  void close();

 private:
  void line(const std::string& text);

  gzFile file_ = nullptr;
  int frames_ = 0;
};

// %XX for '%', spaces, control bytes and bytes from 0x7f up; the reader's
// unescape is its inverse and refuses anything else after '%'.
std::string krRecordEscape(const std::string& text);
bool krRecordUnescape(const std::string& text, std::string* out);
