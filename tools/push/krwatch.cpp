/*
 * Gathers the names of files written in or moved into one directory through an inotify descriptor
 * that the object owns. The caller polls the descriptor, then drains it with changes().
 */
#include "tools/push/krwatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/krgamefilter.h"

KRDirectoryWatch::KRDirectoryWatch(const std::string& dir) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // Editors that save through a new file and a rename show up as moved in.
  if (fd_ < 0 || inotify_add_watch(fd_, dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
    error_ = "cannot watch " + dir + ": " + strerror(errno);
  }
}

KRDirectoryWatch::~KRDirectoryWatch() {
  if (fd_ >= 0) close(fd_);
}

std::vector<std::string> KRDirectoryWatch::changes() {
  std::vector<std::string> names;
  alignas(inotify_event) char buffer[64 * 1024];
  ssize_t n;
  // The descriptor is non-blocking, so read returns -1 once the queue is empty and the loop ends
  // instead of waiting.
  while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
    for (char* at = buffer; at < buffer + n;) {
      const inotify_event* event = reinterpret_cast<const inotify_event*>(at);
      // Events vary in size: len counts the name with its padding.
      at += sizeof(inotify_event) + event->len;
      if (event->len == 0 || (event->mask & IN_ISDIR)) continue;
      std::string name = event->name;
      if (!krIgnoredGameFile(name) && std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
      }
    }
  }
  return names;
}
