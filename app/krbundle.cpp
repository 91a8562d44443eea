#include "app/krbundle.h"

#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <sstream>

#include "app/krcommandline.h"
#include "app/krpack.h"
#include "base/krresource.h"
#include "base/krutil.h"
#include "formats/krsha1.h"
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

// Runs a program without a shell, keeping its output when out is given;
// false when it cannot run or fails.
bool run_program(const std::vector<std::string>& argv, std::string* out) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (out) dup2(pipe_fds[1], STDOUT_FILENO);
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
    if (out) out->append(buffer, static_cast<size_t>(count));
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
  if (!run_program({"ldd", program}, &listing)) {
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

bool read_file(const std::string& path, std::string* bytes, std::string* problem) {
  int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  char buffer[65536];
  ssize_t count = 0;
  while (in >= 0 && (count = read(in, buffer, sizeof buffer)) > 0) bytes->append(buffer, static_cast<size_t>(count));
  if (in < 0 || count < 0) {
    *problem = "cannot read " + path + ": " + strerror(errno);
    if (in >= 0) close(in);
    return false;
  }
  close(in);
  return true;
}

bool write_file(const std::string& path, const std::string& bytes, mode_t mode, std::string* problem) {
  const KRBytes pieces[] = {{bytes.data(), bytes.size()}};
  int error = 0;
  if (krReplaceFile(path.c_str(), pieces, 1, &error) != KRReplaceResult::kReplaced || chmod(path.c_str(), mode) != 0) {
    *problem = "cannot write " + path + ": " + strerror(error ? error : errno);
    return false;
  }
  return true;
}

bool copy_file(const std::string& from, const std::string& to, mode_t mode, std::string* problem) {
  std::string bytes;
  return read_file(from, &bytes, problem) && write_file(to, bytes, mode, problem);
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

// Logs why the bundle cannot be made; false, for the caller to return.
bool fail(const std::string& message) {
  krLog("karvel: cannot bundle: %s", message.c_str());
  return false;
}

}  // namespace

bool krDesktopLibrary(const std::string& soname) {
  return soname.rfind("ld-linux", 0) == 0 ||
         std::find(std::begin(kDesktopLibraries), std::end(kDesktopLibraries), soname) != std::end(kDesktopLibraries);
}

// --- the folder ---

// Fills the new folder out; *launcher is the launcher's name in it and
// *bundled the number of libraries. False after logging why not.
static bool make_folder(const std::string& game, const std::string& out, std::string* launcher, int* bundled) {
  std::string problem = krGameDirectoryProblem(game.c_str());
  if (!problem.empty()) {
    krLog("%s", problem.c_str());
    return false;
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
  // Players need no debugging information: a karvel built from source
  // carries it, and its builder has binutils' objcopy to leave it out.
  std::string copy = lib + "/karvel";
  if (!run_program({"objcopy", "--strip-debug", engine, copy}, nullptr) && !copy_file(engine, copy, 0755, &problem)) {
    return fail(problem);
  }
  *bundled = 0;
  for (const Library& library : libraries) {
    if (krDesktopLibrary(library.soname)) continue;
    if (!copy_file(library.path, lib + "/" + library.soname, 0644, &problem)) return fail(problem);
    ++*bundled;
  }
  std::string archive = out + "/game.karvel";
  struct stat st;
  if (stat(game.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (!copy_file(game, archive, 0644, &problem)) return fail(problem);
  } else if (krPackGame(game, archive) != 0) {
    return false;
  }
  *launcher = launcher_name(game);
  if (!write_file(out + "/" + *launcher, kLauncher, 0755, &problem)) return fail(problem);
  return true;
}

// --- one file ---

// A shell script followed by the folder as a gzip'ed tar. The first run
// unpacks it into the player's cache, under a name made of its digest, and
// moves it in place only once whole; later runs start it from there.
static std::string one_file_script(const std::string& folder, const std::string& launcher, size_t offset) {
  char start[32];
  snprintf(start, sizeof start, "%010zu", offset);
  return "#!/bin/sh\n"
         "# A karvel game in one file. The first run unpacks it into the folder\n"
         "# named below; later runs start it from there. Options pass on to karvel.\n"
         "set -e\n"
         "cache=\"${XDG_CACHE_HOME:-$HOME/.cache}/karvel-bundles\"\n"
         "dir=\"$cache/" + folder + "\"\n"
         "if [ ! -d \"$dir\" ]; then\n"
         "  mkdir -p \"$cache\"\n"
         "  tmp=$(mktemp -d \"$cache/.unpacking.XXXXXX\")\n"
         "  trap 'rm -rf \"$tmp\"' EXIT\n"
         "  tail -c +" + start + " \"$0\" | tar -xzf - -C \"$tmp\"\n"
         "  # Another run may have unpacked it meanwhile: then this copy goes.\n"
         "  mv -T \"$tmp\" \"$dir\" 2>/dev/null || true\n"
         "  rm -rf \"$tmp\"\n"
         "  trap - EXIT\n"
         "fi\n"
         "exec \"$dir/" + launcher + "\" \"$@\"\n"
         "exit 1\n";
}

static int remove_entry(const char* path, const struct stat*, int, FTW*) { return remove(path); }

static int make_one_file(const std::string& game, const std::string& out) {
  if (access(out.c_str(), F_OK) == 0) {
    fail(out + ": " + strerror(EEXIST));
    return 1;
  }
  std::string work = out + ".XXXXXX";
  if (!mkdtemp(&work[0])) {
    fail(out + ": " + strerror(errno));
    return 1;
  }
  std::string folder = work + "/bundle", payload = work + "/bundle.tar.gz", launcher, bytes, problem;
  int bundled = 0;
  bool made = make_folder(game, folder, &launcher, &bundled);
  if (made && !run_program({"tar", "-czf", payload, "-C", folder, "."}, nullptr)) {
    made = fail("tar cannot pack " + folder);
  }
  if (made && !read_file(payload, &bytes, &problem)) made = fail(problem);
  nftw(work.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  if (!made) return 1;
  KRSHA1 sha;
  sha.update(bytes.data(), bytes.size());
  KRSHA1Digest digest;
  sha.finish(&digest);
  std::unique_ptr<char[]> hex(digest.tostr());
  std::string name = launcher + "-" + std::string(hex.get()).substr(0, 16);
  std::string script = one_file_script(name, launcher, 0);
  script = one_file_script(name, launcher, script.size() + 1);
  if (!write_file(out, script + bytes, 0755, &problem)) {
    fail(problem);
    return 1;
  }
  krLog("karvel: bundled %s with the engine and %d libraries into the one file %s; players run it", game.c_str(),
        bundled, out.c_str());
  return 0;
}

int krBundleGame(const std::string& game, const std::string& out) {
  const std::string one_file = ".run";
  if (out.size() > one_file.size() && out.compare(out.size() - one_file.size(), one_file.size(), one_file) == 0) {
    return make_one_file(game, out);
  }
  std::string launcher;
  int bundled = 0;
  if (!make_folder(game, out, &launcher, &bundled)) return 1;
  krLog("karvel: bundled %s with the engine and %d libraries into %s; players run %s/%s", game.c_str(), bundled,
        out.c_str(), out.c_str(), launcher.c_str());
  return 0;
}
