"""Fresh roots made of this machine's own Debian packages, for running karvel where only
chosen packages exist: a minimal Debian plus what a .deb declares, or a desktop's base
without the engine's libraries. The files are hard links (or copies) of the installed
packages' files, so what runs in a root only adds files and never writes into those;
programs run through chroot in a private mount namespace that sees the test's X display.
Needs root; tests skip with the reason otherwise."""
import os
import re
import shutil
import subprocess

# Debian 12 is merged-/usr: packages name /lib/... and the files live in /usr/lib/...
MERGED = ["bin", "sbin", "lib", "lib64"]


def unavailable():
    """Why fresh roots cannot be made here, or None."""
    if os.geteuid() != 0:
        return "fresh roots need root (chroot and mount namespaces)"
    for tool in ("unshare", "chroot", "dpkg-query", "ldconfig"):
        if not shutil.which(tool) and not os.path.exists("/usr/sbin/" + tool):
            return "fresh roots need %s" % tool
    probe = subprocess.run(["unshare", "--mount", "true"], capture_output=True, text=True)
    if probe.returncode != 0:
        return "mount namespaces are not available here (unshare --mount: %s)" % probe.stderr.strip()
    return None


def _query(fields, packages=()):
    out = subprocess.run(["dpkg-query", "-W", "-f", fields] + list(packages), capture_output=True, text=True)
    return out.stdout


def _installed():
    """{name: (status, depends + pre-depends, recommends, provides)} of the installed packages."""
    table = {}
    text = _query("${Package}\t${db:Status-Abbrev}\t${Pre-Depends}, ${Depends}\t${Recommends}\t${Provides}\n")
    for line in text.splitlines():
        name, status, depends, recommends, provides = line.split("\t")
        if status.startswith("ii"):
            table[name] = (depends, recommends, provides)
    return table


def alternatives(field):
    """Each dependency of a field as its list of alternative package names."""
    groups = []
    for item in field.split(","):
        names = [re.split(r"[\s(:]", alt.strip())[0] for alt in item.split("|")]
        names = [n for n in names if n]
        if names:
            groups.append(names)
    return groups


def closure(packages, recommends_of=()):
    """The installed packages needed by packages, following Depends and Pre-Depends (and
    the Recommends of the packages in recommends_of, as apt installs them)."""
    installed = _installed()
    providers = {}
    for name, (_, _, provides) in installed.items():
        for virtual in alternatives(provides):
            providers.setdefault(virtual[0], []).append(name)
    wanted, queue = set(), list(packages)
    while queue:
        name = queue.pop()
        if name in wanted:
            continue
        wanted.add(name)
        depends, recommends, _ = installed[name]
        fields = depends + ("," + recommends if name in recommends_of else "")
        for group in alternatives(fields):
            choice = next((n for n in group if n in installed), None)
            if choice is None:
                choice = next((p for n in group for p in providers.get(n, [])), None)
            if choice is None:
                raise AssertionError("%s needs one of %s, none of which is installed" % (name, group))
            queue.append(choice)
    return wanted


def required_packages():
    """The packages of priority required: what a minimal Debian (debootstrap minbase) has."""
    return [line.split()[0] for line in _query("${Package} ${Priority} ${db:Status-Abbrev}\n").splitlines()
            if line.split()[1:3] == ["required", "ii"]]


def _link_or_copy(source, target):
    os.makedirs(os.path.dirname(target), exist_ok=True)
    if os.path.lexists(target):
        return
    if os.path.islink(source):
        os.symlink(os.readlink(source), target)
        return
    try:
        os.link(source, target)
    except OSError:
        shutil.copy2(source, target)


def build_root(root, packages):
    """A root holding exactly the files of packages, with their dpkg records."""
    for name in MERGED:
        os.makedirs(os.path.join(root, "usr", name), exist_ok=True)
        os.symlink(os.path.join("usr", name), os.path.join(root, name))
    for directory in ("tmp", "etc", "var/lib/dpkg/info", "var/lib/dpkg/updates", "dev", "proc"):
        os.makedirs(os.path.join(root, directory), exist_ok=True)
    os.chmod(os.path.join(root, "tmp"), 0o1777)
    listing = subprocess.run(["dpkg-query", "-L"] + sorted(packages), capture_output=True, text=True).stdout
    for path in listing.splitlines():
        if path.startswith("/") and (os.path.isfile(path) or os.path.islink(path)) and not os.path.isdir(path):
            _link_or_copy(path, root + path)
    with open("/var/lib/dpkg/status") as f:
        stanzas = f.read().split("\n\n")
    names = [re.match(r"Package: (\S+)", s) for s in stanzas]
    kept = [s for s, name in zip(stanzas, names) if name and name.group(1) in packages]
    with open(os.path.join(root, "var/lib/dpkg/status"), "w") as f:
        f.write("\n\n".join(kept) + "\n")
    open(os.path.join(root, "var/lib/dpkg/available"), "w").close()
    for name in ("passwd", "group"):
        shutil.copy("/etc/" + name, os.path.join(root, "etc", name))
    subprocess.run(["ldconfig", "-r", root], check=True)
    return root


def run_in_root(root, command, env, timeout=60, background=False, stderr=None):
    """Runs command (a list) inside root, seeing the test's X display; returns the
    CompletedProcess, or the Popen with background."""
    display = env.get("DISPLAY", "")
    script = ("mount -t tmpfs tmpfs \"$1/tmp\" && mkdir -p \"$1/tmp/.X11-unix\" \"$1/tmp/home\" && "
              "mount --bind /tmp/.X11-unix \"$1/tmp/.X11-unix\" && mount --bind /dev \"$1/dev\" && "
              "root=\"$1\" && shift && exec chroot \"$root\" \"$@\"")
    inner_env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": "/tmp/home", "DISPLAY": display, "LD_LIBRARY_PATH": "",
                 "ALSOFT_DRIVERS": "null"}
    inner_env.update({k: v for k, v in env.items() if k.startswith("KARVEL_") or k == "XDG_CACHE_HOME"})
    args = ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh", root] + command
    if background:
        return subprocess.Popen(args, env=inner_env, stdout=subprocess.DEVNULL, stderr=stderr)
    return subprocess.run(args, env=inner_env, capture_output=True, text=True, timeout=timeout)
