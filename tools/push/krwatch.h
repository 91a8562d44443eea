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
  // seen, leaving out the files krPushIgnores.
  std::vector<std::string> changes();

 private:
  int fd_ = -1;
  std::string error_;
};

// Hidden files and the temporary and backup files of editors (vim, Emacs,
// gedit, JetBrains and others): never pushed.
bool krPushIgnores(const std::string& name);
