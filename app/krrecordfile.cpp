/*
 * Turns a session into lines of text and back. KRRecordWriter makes one line of each call, with a
 * digest followed by its change lines, and sends it through zlib. krReadRecording() unpacks the
 * whole file into memory and hands it to a Parser, which checks the version line, takes the header
 * lines and then builds one KRRecord after another. Reader and writer share the escaping and the
 * number forms, so a change to one side needs the same change on the other.
 */
#include "app/krrecordfile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "binding/krffi.h"

// A larger file is refused rather than read: nobody records a session
// that long, and a hostile file must not take all the memory.
static const size_t kMaxRecordingBytes = size_t(1) << 30;
// zlib's buffer goes to the file every this many frames, so a recording
// cut short by a crash still holds all but its last moments.
static const int kFramesPerFlush = 60;

// --- text ---

static bool needs_escape(unsigned char c) { return c <= ' ' || c >= 0x7f || c == '%'; }

// Escaped text holds no space and no newline, so it can stand as one word of a line: "a b%"
// becomes "a%20b%25". The bytes are taken as unsigned, since a negative char would index outside
// the hex table.
std::string krRecordEscape(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (needs_escape(c)) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Only the upper-case digits that krRecordEscape() writes are taken; "%2f" is refused.
static int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool krRecordUnescape(const std::string& text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out->push_back(text[i]);
      continue;
    }
    // Both digits must lie inside the text, so a "%4" at its end is refused. "%20" gives 2 * 16 +
    // 0 = 32, a space. On failure out keeps what was decoded so far.
    int high = i + 2 < text.size() ? hex_digit(text[i + 1]) : -1;
    int low = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
    if (high < 0 || low < 0) return false;
    out->push_back(static_cast<char>(high * 16 + low));
    // Skips the two digits; the loop's own step then leaves the last of them behind.
    i += 2;
  }
  return true;
}

// Seventeen significant digits are enough for every finite double to read back as the same value:
// 0.1 is written as 0.10000000000000001. A replay needs the exact dt, not a rounded one.
static std::string number_text(double value) {
  char text[40];
  snprintf(text, sizeof text, "%.17g", value);
  return text;
}

static bool parse_number(const std::string& text, double* value) {
  // strtod would skip leading white space and accept it, so it is refused here. An empty text
  // would otherwise pass as 0, because the end pointer would already stand at the terminator.
  if (text.empty() || isspace(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end;
  *value = strtod(text.c_str(), &end);
  // The whole text must be used up; "1.5x", "inf", "nan" and "1e999" are all refused.
  return *end == '\0' && errno == 0 && std::isfinite(*value);
}

// As parse_number(), for whole decimal numbers from min to max inclusive. A number too large for a
// long comes back clamped, and errno gives it away. The value is stored even when the range test
// then refuses it.
static bool parse_int(const std::string& text, long min, long max, long* value) {
  if (text.empty() || isspace(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end;
  *value = strtol(text.c_str(), &end, 10);
  return *end == '\0' && errno == 0 && *value >= min && *value <= max;
}

// Two spaces in a row give an empty word between them, so a stray space changes the word count and
// the line is refused by the callers that count. There is at least one word even for an empty
// line, which makes words[0] usable without a test.
static std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> words;
  size_t start = 0;
  while (true) {
    size_t space = line.find(' ', start);
    // At the last word space is npos; the length is then longer than the rest and substr() stops
    // at the end of the line.
    words.push_back(line.substr(start, space - start));
    if (space == std::string::npos) return words;
    start = space + 1;
  }
}

// --- events ---

// The class's own records: a recording is read before any state registers
// the classes.
extern const KRClassDef kr_class_KREvent;

// The event's data fields as scripts see them; prev_x and prev_y, which
// they do not see, go in the file too.
static std::vector<const KRFieldDef*> event_fields() {
  std::vector<const KRFieldDef*> fields;
  for (size_t i = 0; i < kr_class_KREvent.field_count; ++i) {
    const KRFieldDef* def = &kr_class_KREvent.fields[i];
    // Methods and objects have no text form here, and a field that cannot be written could not be
    // set again by the reader.
    if (def->kind != KR_FIELD_METHOD && def->kind != KR_FIELD_OBJECT && krFieldWritable(*def)) {
      fields.push_back(def);
    }
  }
  return fields;
}

// The text form of one field, the counterpart of set_field(): a kind handled in one switch needs
// the same case in the other. Kinds without a case go through the int accessors in both.
static std::string field_value(const KRFieldDef& def, KREvent* event) {
  switch (def.kind) {
    case KR_FIELD_FLOAT:
      return number_text(def.getter.as_float(event));
    case KR_FIELD_BOOL:
      return def.getter.as_bool(event) ? "1" : "0";
    case KR_FIELD_STRING: {
      std::string_view text = def.getter.as_string(event);
      return krRecordEscape(std::string(text));
    }
    default:
      return std::to_string(def.getter.as_int(event));
  }
}

// The setter runs only once the text has been accepted, so a refused value leaves the event's
// field as it was.
static bool set_field(const KRFieldDef& def, const std::string& text, KREvent* event) {
  double number;
  long integer;
  std::string unescaped;
  switch (def.kind) {
    case KR_FIELD_FLOAT:
      if (!parse_number(text, &number)) return false;
      // The float was widened to double for writing, so narrowing it here gives back the same
      // float.
      def.setter.as_float(event, static_cast<float>(number));
      return true;
    case KR_FIELD_BOOL:
      if (text != "0" && text != "1") return false;
      def.setter.as_bool(event, text == "1");
      return true;
    case KR_FIELD_STRING:
      if (!krRecordUnescape(text, &unescaped)) return false;
      def.setter.as_string(event, unescaped);
      return true;
    default:
      if (!parse_int(text, INT_MIN, INT_MAX, &integer)) return false;
      def.setter.as_int(event, static_cast<int>(integer));
      return true;
  }
}

static std::string event_line(const KREvent& event) {
  // Only fields that differ from a default event are written, and the reader starts from a default
  // event, so the omitted ones come out right. An event with nothing set but prev_x at 12.5 is the
  // line "event prev_x=12.5". The copy exists because field_value() takes a pointer to a non-const
  // event.
  KREvent copy = event, blank;
  std::string line = "event";
  for (const KRFieldDef* def : event_fields()) {
    std::string value = field_value(*def, &copy);
    if (value != field_value(*def, &blank)) line += std::string(" ") + def->name + "=" + value;
  }
  if (event.prev_x != 0) line += " prev_x=" + number_text(event.prev_x);
  if (event.prev_y != 0) line += " prev_y=" + number_text(event.prev_y);
  return line;
}

// The "name=value" words after "event"; false with the reason.
static bool parse_event(const std::vector<std::string>& words, KREvent* event, std::string* why) {
  std::vector<const KRFieldDef*> fields = event_fields();
  // Word 0 is "event" itself; a line with nothing after it is a default event. When a field is
  // named twice the later value stays.
  for (size_t i = 1; i < words.size(); ++i) {
    size_t equals = words[i].find('=');
    std::string name = words[i].substr(0, equals);
    std::string value = equals == std::string::npos ? "" : words[i].substr(equals + 1);
    double number = 0;
    bool known = false, good = false;
    if (name == "prev_x" || name == "prev_y") {
      known = true;
      good = parse_number(value, &number);
      (name == "prev_x" ? event->prev_x : event->prev_y) = static_cast<float>(number);
    }
    for (const KRFieldDef* def : fields) {
      if (name == def->name) {
        known = true;
        good = set_field(*def, value, event);
      }
    }
    if (!known) {
      *why = "an event has no field '" + name + "'";
      return false;
    }
    // The missing '=' needs its own test: a string field accepts the empty value, so "name=" is an
    // empty string while a bare "name" is an error.
    if (equals == std::string::npos || !good) {
      *why = "the event field " + name + " has no proper value";
      return false;
    }
  }
  return true;
}

// --- reading ---

namespace {
// Holds the state of one pass over one file. The line count and the two flags are not reset, so
// each file needs a new Parser.
class Parser {
 public:
  Parser(const char* path, KRRecording* recording) : path_(path), recording_(recording) {}
  bool parse(const std::string& bytes, bool cut_short, std::string* error);

 private:
  bool fail(const std::string& why);
  bool version(const std::string& line);
  bool header(const std::vector<std::string>& words, bool* taken);
  bool body(const std::string& line, const std::vector<std::string>& words);

  // Borrowed from the caller and used only in messages; it must outlive the parser.
  const char* path_;
  KRRecording* recording_;
  // The line being read, counted from 1; 0 means that no line has been taken. It is also copied
  // into each record for the replayer's messages.
  int line_ = 0;
  bool in_header_ = true, ended_ = false;
  // Set at the start of parse(); fail() and version() write through it and must not run before
  // that.
  std::string* error_ = nullptr;
};
}  // namespace

// Returns false so that a caller can report and give up in one statement.
bool Parser::fail(const std::string& why) {
  *error_ = "karvel: " + std::string(path_) + " line " + std::to_string(line_) + ": " + why;
  return false;
}

bool Parser::version(const std::string& line) {
  static const char magic[] = "karvel-recording ";
  long number;
  // The prefix test must come first: substr() throws when the line is shorter than the 17
  // characters of the prefix, and a line that passed the test is at least that long.
  if (line.compare(0, sizeof magic - 1, magic) != 0 ||
      !parse_int(line.substr(sizeof magic - 1), 0, LONG_MAX, &number)) {
    *error_ = "karvel: " + std::string(path_) + " is not a karvel recording (it does not begin with "
              "\"karvel-recording\" and a version)";
    return false;
  }
  // A newer version is refused before any other line is read, since its records may not mean what
  // they mean here.
  if (number > kKRRecordingVersion) {
    *error_ = "karvel: " + std::string(path_) + " is a recording of format version " + std::to_string(number) +
              ", newer than this karvel reads (version " + std::to_string(kKRRecordingVersion) +
              "); replay it with the karvel that made it";
    return false;
  }
  if (number < 1) return fail("there is no recording format version " + std::to_string(number));
  return true;
}

// Returning true with taken false means that the line is no header line and is to be read as a
// record. Header lines may come in any order or be absent, which leaves the defaults of
// KRRecording, such as seed 1.
bool Parser::header(const std::vector<std::string>& words, bool* taken) {
  const std::string& kind = words[0];
  *taken = true;
  if (kind == "engine" || kind == "lua" || kind == "game") {
    std::string& slot = kind == "engine" ? recording_->engine : kind == "lua" ? recording_->lua : recording_->game;
    if (words.size() != 2 || !krRecordUnescape(words[1], &slot)) return fail("a damaged " + kind + " line");
    return true;
  }
  long number;
  if (kind == "seed") {
    if (words.size() != 2 || !parse_int(words[1], 0, UINT_MAX, &number)) return fail("a damaged seed line");
    recording_->seed = static_cast<unsigned>(number);
    return true;
  }
  *taken = false;
  return true;
}

// Reads one line after the header. The record joins the list only after all its checks have
// passed; the change lines of a digest make no record of their own but are added to the digest
// before them.
bool Parser::body(const std::string& line, const std::vector<std::string>& words) {
  const std::string& kind = words[0];
  std::vector<KRRecord>& records = recording_->records;
  KRRecord record{};
  record.line = line_;
  if (ended_) return fail("a record after the end record");
  if (kind == "=" || kind == "-") {
    // Every other kind of line appends a record, so looking at the last one is enough to know that
    // the change belongs to a digest.
    if (records.empty() || records.back().kind != KRRecord::kDigest) return fail("a change outside a digest");
    std::string path, value;
    if (kind == "-") {
      if (words.size() != 2 || !krRecordUnescape(words[1], &path)) return fail("a damaged removal line");
      records.back().removed.push_back(path);
      return true;
    }
    if (words.size() != 3 || !krRecordUnescape(words[1], &path) || !krRecordUnescape(words[2], &value)) {
      return fail("a damaged change line");
    }
    records.back().changed.emplace_back(path, value);
    return true;
  }
  double number;
  long integer;
  if (kind == "frame" || kind == "step") {
    if (words.size() != 2 || !parse_number(words[1], &number) || number < 0) return fail("a damaged " + kind + " line");
    record.kind = kind == "frame" ? KRRecord::kFrame : KRRecord::kStep;
    record.number = number;
  } else if (kind == "event") {
    std::string why;
    record.kind = KRRecord::kEvent;
    if (!parse_event(words, &record.event, &why)) return fail(why);
  } else if (kind == "value") {
    // The value is the rest of the line: it may be empty.
    size_t second = line.find(' ', 6);
    // "value" and its space fill columns 0 to 5, so the search from column 6 finds the space after
    // the source. In "value s 1.5" that is column 7 and the text starts at 8. In "value s " the
    // text is empty, and without that last space the line is damaged.
    record.kind = KRRecord::kValue;
    if (words.size() < 2 || second == std::string::npos || !krRecordUnescape(words[1], &record.source) ||
        !krRecordUnescape(line.substr(second + 1), &record.text)) {
      return fail("a damaged value line");
    }
  } else if (kind == "digest") {
    record.kind = KRRecord::kDigest;
    // The hash must be exactly 16 hex digits, which always fit in 64 bits. The check is made first
    // because strtoull would also take signs, blanks and shorter numbers.
    if (words.size() != 3 || !parse_int(words[1], 1, INT_MAX, &integer) || words[2].size() != 16 ||
        !std::all_of(words[2].begin(), words[2].end(), [](char c) { return isxdigit(static_cast<unsigned char>(c)); })) {
      return fail("a damaged digest line");
    }
    record.number = static_cast<double>(integer);
    record.hash = strtoull(words[2].c_str(), nullptr, 16);
  } else if (kind == "mode") {
    if (words.size() != 2 || (words[1] != "0" && words[1] != "1")) return fail("a damaged mode line");
    record.kind = KRRecord::kMode;
    record.number = words[1] == "1";
  } else if (kind == "end") {
    if (words.size() != 2 || !parse_int(words[1], 0, INT_MAX, &integer)) return fail("a damaged end line");
    record.kind = KRRecord::kEnd;
    record.number = static_cast<double>(integer);
    ended_ = true;
  } else {
    // The word may be any bytes at all; cutting it at 40 and escaping it keeps the message to one
    // short printable line.
    return fail("an unknown record '" + krRecordEscape(kind.substr(0, 40)) + "'");
  }
  records.push_back(std::move(record));
  return true;
}

// Takes the text line by line: the version first, then header lines up to the first line that is
// none, then records. On failure the recording keeps what had been read before the bad line.
bool Parser::parse(const std::string& bytes, bool cut_short, std::string* error) {
  error_ = error;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t newline = bytes.find('\n', start);
    // A last line without its newline was cut off mid-way: it is dropped,
    // unless it is the first, which still says what the file is.
    if (newline == std::string::npos) {
      if (line_ > 0) break;
      line_ = 1;
      // Both sides end in false: version() reports a file that is no recording, and only when it
      // is content does fail() report the cut.
      return version(bytes.substr(start)) && fail("the file ends inside its first line");
    }
    std::string line = bytes.substr(start, newline - start);
    start = newline + 1;
    ++line_;
    if (line_ == 1) {
      if (!version(line)) return false;
      continue;
    }
    std::vector<std::string> words = split(line);
    if (in_header_) {
      bool taken;
      if (!header(words, &taken)) return false;
      if (taken) continue;
      // The line that ends the header is itself the first record, so it falls through to body().
      // From here on a header line is an unknown record.
      in_header_ = false;
    }
    if (!body(line, words)) return false;
  }
  if (line_ == 0) {
    *error = "karvel: " + std::string(path_) + (cut_short ? " is damaged (it ends before its first line)" : " is empty");
    return false;
  }
  return true;
}

bool krReadRecording(const char* path, KRRecording* recording, std::string* error) {
  gzFile file = gzopen(path, "rb");
  if (!file) {
    *error = "karvel: cannot open the recording " + std::string(path) + ": " + strerror(errno);
    return false;
  }
  std::string bytes;
  char buffer[1 << 16];
  int got;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0) {
    bytes.append(buffer, static_cast<size_t>(got));
    // Tested after each buffer, so the text exceeds the limit by no more than one buffer of 64
    // KiB.
    if (bytes.size() > kMaxRecordingBytes) {
      gzclose(file);
      *error = "karvel: " + std::string(path) + " is larger than a recording can be (1 GiB unpacked)";
      return false;
    }
  }
  int status;
  const char* why = gzerror(file, &status);
  // A file that stops mid-stream (a recording whose program was killed)
  // reads up to where it stops.
  bool cut_short = status == Z_BUF_ERROR;
  if (status != Z_OK && !cut_short) {
    // The reason is copied before gzclose(), which frees the message that why points to.
    std::string reason = status == Z_ERRNO ? strerror(errno) : why;
    gzclose(file);
    *error = "karvel: " + std::string(path) + " is damaged (" + reason + ")";
    return false;
  }
  gzclose(file);
  return Parser(path, recording).parse(bytes, cut_short, error);
}

// --- writing ---

// Per process: the session's recording.
static KRRecordWriter* open_writer = nullptr;

// exit() does not destroy the local objects of the functions still running, so a writer held by
// one of them is closed here instead. Its file then has no end record.
static void close_at_exit() {
  if (open_writer) open_writer->close();
}

KRRecordWriter::~KRRecordWriter() { close(); }

// May be called again at no cost, as the destructor does after finish(). Clearing open_writer
// keeps the exit handler from reaching a writer that is gone.
void KRRecordWriter::close() {
  if (!file_) return;
  gzclose(file_);
  file_ = nullptr;
  open_writer = nullptr;
}

bool KRRecordWriter::open(const char* path, const KRRecording& header, std::string* error) {
  file_ = gzopen(path, "wb6");
  if (!file_) {
    *error = "karvel: cannot create the recording " + std::string(path) + ": " + strerror(errno);
    return false;
  }
  // Per process: the exit handler, installed once.
  static bool registered = false;
  // atexit() returns 0 on success; if it failed, the next open() tries again.
  if (!registered) registered = atexit(close_at_exit) == 0;
  // There is one slot for the exit handler, so only one writer should be open at a time.
  open_writer = this;
  line("karvel-recording " + std::to_string(kKRRecordingVersion));
  line("engine " + krRecordEscape(header.engine));
  line("lua " + krRecordEscape(header.lua));
  line("game " + krRecordEscape(header.game));
  line("seed " + std::to_string(header.seed));
  return true;
}

// Does nothing without an open file, so the other methods may be called after finish(). The text
// must hold no newline; callers escape whatever comes from outside.
void KRRecordWriter::line(const std::string& text) {
  if (!file_) return;
  gzwrite(file_, text.data(), static_cast<unsigned>(text.size()));
  gzputc(file_, '\n');
}

void KRRecordWriter::frame(double seconds) {
  line("frame " + number_text(seconds));
  // Flushes at frames 60, 120 and so on. A sync flush makes all that was written so far readable,
  // but flushing at every frame would cost compression.
  if (file_ && ++frames_ % kFramesPerFlush == 0) gzflush(file_, Z_SYNC_FLUSH);
}

void KRRecordWriter::event(const KREvent& event) { line(event_line(event)); }

void KRRecordWriter::step(double dt) { line("step " + number_text(dt)); }

void KRRecordWriter::value(const char* source, const std::string& text) {
  // The second space is written even when the text is empty; the parser takes a value line without
  // it as damaged.
  line("value " + krRecordEscape(source) + " " + krRecordEscape(text));
}

void KRRecordWriter::digest(int step, uint64_t hash, const std::vector<std::pair<std::string, std::string>>& changed,
                            const std::vector<std::string>& removed) {
  char hex[17];
  // Padded with zeros because the reader wants exactly 16 digits: 255 is written as
  // 00000000000000ff. The 17th byte is the terminator.
  snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  line("digest " + std::to_string(step) + " " + hex);
  for (const auto& entry : changed) line("= " + krRecordEscape(entry.first) + " " + krRecordEscape(entry.second));
  for (const std::string& path : removed) line("- " + krRecordEscape(path));
}

void KRRecordWriter::mode(bool fullscreen) { line(std::string("mode ") + (fullscreen ? "1" : "0")); }

void KRRecordWriter::finish(int steps) {
  line("end " + std::to_string(steps));
  close();
}
