#include "app/krbundle.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <sstream>

#include "app/krcommandline.h"
#include "app/krpack.h"
#include "base/krresource.h"
#include "base/krutil.h"
#include "persist/krreplace.h"

namespace {

// Libraries a Debian 12 or Ubuntu 22.04 desktop always has. The C library
// and the GL and X11 drivers must be the system's own, matching its kernel
// and graphics hardware; the rest come with every desktop.
const char* const kDesktopLibraries[] = {
    "linux-vdso.so.1", "libc.so.6",    "libm.so.6",       "libdl.so.2",    "libpthread.so.0", "librt.so.1",
    "libresolv.so.2",  "libutil.so.1", "libstdc++.so.6",  "libgcc_s.so.1", "libz.so.1",       "libX11.so.6",
    "libxcb.so.1",     "libXau.so.6",  "libXdmcp.so.6",   "libbsd.so.0",   "libmd.so.0",      "libGL.so.1",
    "libGLX.so.0",     "libGLdispatch.so.0", "libasound.so.2",
};

struct Library {
  std::string soname;
  std::string path;
};

// The output of a program run without a shell; false when it cannot run
// or fails.
bool run_and_read(const std::vector<std::string>& argv, std::string* out) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  char buffer[4096];
  ssize_t count;
  while ((count = read(pipe_fds[0], buffer, sizeof buffer)) != 0) {
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) break;
    out->append(buffer, static_cast<size_t>(count));
  }
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The libraries the loader maps for the program, as ldd lists them.
bool loaded_libraries(const std::string& program, std::vector<Library>* libraries, std::string* problem) {
  std::string listing;
  if (!run_and_read({"ldd", program}, &listing)) {
    *problem = "ldd cannot list the libraries of " + program;
    return false;
  }
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string soname, arrow, path;
    words >> soname >> arrow >> path;
    if (arrow != "=>") continue;  // the loader itself, or the vDSO
    if (path == "not") {
      *problem = soname + " is not found";
      return false;
    }
    libraries->push_back({soname, path});
  }
  return true;
}

bool copy_file(const std::string& from, const std::string& to, mode_t mode, std::string* problem) {
  std::string bytes;
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  char buffer[65536];
  ssize_t count = 0;
  while (in >= 0 && (count = read(in, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(count));
  if (in < 0 || count < 0) {
    *problem = "cannot read " + from + ": " + strerror(errno);
    if (in >= 0) close(in);
    return false;
  }
  close(in);
  const KRBytes pieces[] = {{bytes.data(), bytes.size()}};
  int error = 0;
  if (krReplaceFile(to.c_str(), pieces, 1, &error) != KRReplaceResult::kReplaced || chmod(to.c_str(), mode) != 0) {
    *problem = "cannot write " + to + ": " + strerror(error ? error : errno);
    return false;
  }
  return true;
}

// A file name made of the game's folder or archive name, for the launcher.
std::string launcher_name(const std::string& game) {
  std::string name = krDefaultArchiveName(game);
  name = name.substr(0, name.rfind('.'));
  for (const std::string& ending : {std::string(".karvel"), std::string(".zip")}) {
    if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
      name.resize(name.size() - ending.size());
      break;
    }
  }
  for (char& c : name) {
    if (!isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') c = '-';
  }
  return name.empty() || name[0] == '.' ? "play" : name;
}

// The player runs this: the engine with the libraries beside it first on
// the search path, and the packed game; options such as --fullscreen pass on.
const char kLauncher[] =
    "#!/bin/sh\n"
    "# Runs the game packed beside this file with the karvel engine and the\n"
    "# libraries in lib/. Options pass on to karvel: --fullscreen.\n"
    "here=$(dirname \"$(readlink -f \"$0\")\")\n"
    "LD_LIBRARY_PATH=\"$here/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}\" exec \"$here/lib/karvel\" "
    "\"$here/game.karvel\" \"$@\"\n";

int fail(const std::string& message) {
  krLog("karvel: cannot bundle: %s", message.c_str());
  return 1;
}

}  // namespace

bool krDesktopLibrary(const std::string& soname) {
  return soname.rfind("ld-linux", 0) == 0 ||
         std::find(std::begin(kDesktopLibraries), std::end(kDesktopLibraries), soname) != std::end(kDesktopLibraries);
}

int krBundleGame(const std::string& game, const std::string& out) {
  std::string problem = krGameDirectoryProblem(game.c_str());
  if (!problem.empty()) {
    krLog("%s", problem.c_str());
    return 1;
  }
  char engine[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", engine, sizeof engine - 1);
  if (length <= 0) return fail(std::string("cannot find the karvel program: ") + strerror(errno));
  engine[length] = '\0';
  std::vector<Library> libraries;
  if (!loaded_libraries(engine, &libraries, &problem)) return fail(problem);

  if (mkdir(out.c_str(), 0755) != 0) return fail(out + ": " + strerror(errno));
  std::string lib = out + "/lib";
  if (mkdir(lib.c_str(), 0755) != 0) return fail(lib + ": " + strerror(errno));
  if (!copy_file(engine, lib + "/karvel", 0755, &problem)) return fail(problem);
  int bundled = 0;
  for (const Library& library : libraries) {
    if (krDesktopLibrary(library.soname)) continue;
    if (!copy_file(library.path, lib + "/" + library.soname, 0644, &problem)) return fail(problem);
    ++bundled;
  }
  std::string archive = out + "/game.karvel";
  struct stat st;
  if (stat(game.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (!copy_file(game, archive, 0644, &problem)) return fail(problem);
  } else if (krPackGame(game, archive) != 0) {
    return 1;
  }
  std::string launcher = out + "/" + launcher_name(game);
  const KRBytes pieces[] = {{kLauncher, strlen(kLauncher)}};
  int error = 0;
  if (krReplaceFile(launcher.c_str(), pieces, 1, &error) != KRReplaceResult::kReplaced ||
      chmod(launcher.c_str(), 0755) != 0) {
    return fail("cannot write " + launcher + ": " + strerror(error ? error : errno));
  }
  krLog("karvel: bundled %s with the engine and %d libraries into %s; players run %s", game.c_str(), bundled,
        out.c_str(), launcher.c_str());
  return 0;
}
