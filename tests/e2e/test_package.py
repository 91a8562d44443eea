"""make deb's package: karvel_<version>_<arch>.deb made by CPack from the build, its file
list (programs, docs, examples), its declared dependencies, the installed docs naming the
installed commands and examples, and the package installed with dpkg into a fresh root
holding only a minimal Debian and what the package declares, where karvel runs a game."""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import fresh_root
from karvel_e2e import BINARY

BUILD_DIR = os.environ.get("KARVEL_BUILD_DIR", "build")
EXAMPLES = "/usr/share/karvel/examples"


def field(info, name):
    m = re.search(r"^ %s: (.*)$" % name, info, re.M)
    return m.group(1) if m else ""


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="karvel-deb.")
        subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"),
                        "-B", cls.scratch], check=True, capture_output=True, timeout=300)
        debs = [n for n in os.listdir(cls.scratch) if n.endswith(".deb")]
        cls.deb = os.path.join(cls.scratch, debs[0]) if len(debs) == 1 else None
        cls.names = debs

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def info(self):
        return subprocess.run(["dpkg-deb", "--info", self.deb], capture_output=True, text=True, check=True).stdout

    def test_the_package_is_named_after_the_version_and_architecture(self):
        version = subprocess.run([BINARY, "--version"], capture_output=True, text=True).stdout.split()[1]
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
        self.assertEqual(self.names, ["karvel_%s_%s.deb" % (version, arch)])
        info = self.info()
        self.assertEqual((field(info, "Package"), field(info, "Version"), field(info, "Architecture")),
                         ("karvel", version, arch))

    def test_it_holds_the_programs_the_docs_and_the_examples(self):
        listing = subprocess.run(["dpkg-deb", "--contents", self.deb], capture_output=True, text=True,
                                 check=True).stdout
        files = {line.split()[-1].lstrip(".") for line in listing.splitlines()}
        expected = ["/usr/bin/karvel", "/usr/bin/karvel-push", "/usr/share/doc/karvel/README.md",
                    "/usr/share/doc/karvel/guide.md", "/usr/share/doc/karvel/reference/files.md",
                    "/usr/share/doc/karvel/guide/assets/font-layout.png"]
        expected += ["%s/%s/config.lua" % (EXAMPLES, game) for game in ("arcade", "ui", "showcase", "demo")]
        for path in expected:
            self.assertIn(path, files)
        self.assertFalse([f for f in files if f.startswith("/usr/local")], "nothing under /usr/local")

    def test_it_declares_the_libraries_the_engine_links(self):
        depends = field(self.info(), "Depends")
        for package in ("libglfw3", "libglew2.2", "libpng16-16", "libopenal1", "libbox2d2", "libcurl4", "libzip4",
                        "libvorbisfile3", "libc6"):
            self.assertRegex(depends, r"(^|, )%s( |,|$)" % re.escape(package))

    def test_the_installed_docs_name_the_installed_commands_and_examples(self):
        root = os.path.join(self.scratch, "extracted")
        subprocess.run(["dpkg-deb", "-x", self.deb, root], check=True)
        for page in ("guide.md", "README.md"):
            with open(os.path.join(root, "usr/share/doc/karvel", page)) as f:
                text = f.read()
            self.assertNotIn("build/karvel", text, page)
            self.assertIn("karvel-push", text, page)
            named = set(re.findall(re.escape(EXAMPLES) + r"/([a-z]\w*)", text))
            self.assertTrue(named, page)
            for game in named:
                self.assertTrue(os.path.exists(os.path.join(root, EXAMPLES.lstrip("/"), game, "config.lua")),
                                "%s names %s/%s" % (page, EXAMPLES, game))
        with open(os.path.join(root, "usr/share/doc/karvel/guide.md")) as f:
            self.assertRegex(f.read(), r"(?m)^karvel catch +# windowed$")


class FreshRootTest(unittest.TestCase):
    """dpkg installs the package into a root of a minimal Debian plus the packages it
    declares (and recommends, as apt installs them), and karvel runs there."""

    def setUp(self):
        reason = fresh_root.unavailable()
        if reason:
            self.skipTest(reason)
        self.scratch = tempfile.mkdtemp(prefix="karvel-fresh.")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"),
                        "-B", os.path.join(self.scratch, "deb")], check=True, capture_output=True, timeout=300)
        deb_dir = os.path.join(self.scratch, "deb")
        self.deb = os.path.join(deb_dir, next(n for n in os.listdir(deb_dir) if n.endswith(".deb")))

    def test_declared_dependencies_are_enough_to_install_and_run(self):
        info = subprocess.run(["dpkg-deb", "--info", self.deb], capture_output=True, text=True, check=True).stdout
        declared = [alt[0] for alt in fresh_root.alternatives(field(info, "Depends") + ", " +
                                                                field(info, "Recommends"))]
        packages = fresh_root.closure(fresh_root.required_packages() + declared)
        root = fresh_root.build_root(os.path.join(self.scratch, "root"), packages)
        self.assertFalse(os.path.exists(os.path.join(root, "usr/bin/karvel")))
        installed = subprocess.run(["dpkg", "--root", root, "--force-script-chrootless", "-i", self.deb],
                                   capture_output=True, text=True, timeout=120)
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)

        version = fresh_root.run_in_root(root, ["/usr/bin/karvel", "--version"], os.environ)
        self.assertEqual(version.returncode, 0, version.stderr)
        self.assertTrue(version.stdout.startswith("karvel "), version.stdout)

        log = open(os.path.join(self.scratch, "game.log"), "wb")
        game = fresh_root.run_in_root(root, ["/usr/bin/karvel", EXAMPLES + "/arcade"], os.environ,
                                      background=True, stderr=log)
        try:
            shown = None
            deadline = time.time() + 30
            while time.time() < deadline and game.poll() is None:
                out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Daubery$"],
                                     capture_output=True, text=True).stdout.split()
                if out and b"title, best 0" in open(os.path.join(self.scratch, "game.log"), "rb").read():
                    shown = out[-1]
                    break
                time.sleep(0.1)
            with open(os.path.join(self.scratch, "game.log"), "rb") as f:
                self.assertIsNotNone(shown, f.read().decode("utf-8", "replace"))
        finally:
            game.kill()
            game.wait()
            log.close()


if __name__ == "__main__":
    unittest.main()
