// Files pushed over the development link. The data goes to a temporary file
// next to the target and is renamed over it, so a failed write leaves the old
// file whole, and a symbolic link at the target is never followed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/krresource.h"
#include "base/krutil.h"
#include "devlink/krprotocol.h"
#include "persist/krreplace.h"

namespace {
enum class SyncResult { kSynced, kOpenFailed, kWriteFailed };
}  // namespace

// Writes through temp and renames it to path; errno explains a failure.
static SyncResult replace_file(const char* path, const char* temp, const struct stat* existing,
                               const std::vector<uint8_t>& data) {
  int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return SyncResult::kOpenFailed;
  // A replaced file keeps its permissions.
  bool ok = (!existing || fchmod(fd, existing->st_mode & 07777) == 0) &&
            krWriteAll(fd, data.data(), data.size());
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && rename(temp, path) != 0) {
    ok = false;
    saved = errno;
  }
  if (ok) return SyncResult::kSynced;
  unlink(temp);
  errno = saved;
  return SyncResult::kWriteFailed;
}

void KRCommandUpdateFile::do_command() {
  if (!krLinkFileNameAllowed(name)) {
    std::string shown = name.substr(0, 200);
    for (char& c : shown) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    krLog("Refused to sync \"%s\": not a plain file name", shown.c_str());
    return;
  }
  char* path = krResourcePath(name.c_str(), "");
  char* temp = krResourcePath(("." + name + ".sync").c_str(), "");
  struct stat st;
  bool exists = lstat(path, &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    krLog("Refused to sync %s: not a regular file", name.c_str());
  } else {
    switch (replace_file(path, temp, exists ? &st : nullptr, data)) {
      case SyncResult::kSynced:
        krLog("Synced %s", name.c_str());
        if (KRGameControl* control = krGameControl()) control->file_changed();
        break;
      case SyncResult::kOpenFailed:
        krLog("Unable to open %s for writing: %s", name.c_str(), strerror(errno));
        break;
      case SyncResult::kWriteFailed:
        krLog("Unable to write to %s: %s", name.c_str(), strerror(errno));
        break;
    }
  }
  delete[] temp;
  delete[] path;
}
