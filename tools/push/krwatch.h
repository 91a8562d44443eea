// The files directly inside one directory that are written, or moved in,
// seen through inotify.
#pragma once

#include <string>
#include <vector>

class KRDirectoryWatch {
 public:
  explicit KRDirectoryWatch(const std::string& dir);
  ~KRDirectoryWatch();
  KRDirectoryWatch(const KRDirectoryWatch&) = delete;
  KRDirectoryWatch& operator=(const KRDirectoryWatch&) = delete;

  // Empty once watching, otherwise why not.
  const std::string& error() const { return error_; }
  // Readable when changes wait; for poll().
  int fd() const { return fd_; }
  // The names changed since the last call, each once, in the order first
  // seen, leaving out the files krIgnoredGameFile names.
  std::vector<std::string> changes();

 private:
  int fd_ = -1;
  std::string error_;
};
