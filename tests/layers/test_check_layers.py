"""tools/check-layers.py on small trees made for each case and on a copy of
the real tree with an upward include planted in it; tools/check-registration.py
on copies of the real tree with a class or function left out of its lists;
tools/check-run-state.py on copies of the real tree with run state planted
that no reset names."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = os.environ.get("KARVEL_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
RECORDS = os.environ.get("KARVEL_LAYER_RECORDS", "build/karvel-layers.txt")
CHECKER = os.path.join(SOURCE_DIR, "tools", "check-layers.py")
REGISTRATION_CHECKER = os.path.join(SOURCE_DIR, "tools", "check-registration.py")
RUN_STATE_CHECKER = os.path.join(SOURCE_DIR, "tools", "check-run-state.py")

# Three layers, lowest first.
RECORDS_TEXT = "low|kr_low|karvel_lua\nmid|kr_mid|kr_low\nhigh|kr_high|kr_low,kr_mid,PkgConfig::GLEW,OpenGL::GL\n"
CLEAN_FILES = {
    "low/a.h": "#include <lua.hpp>\n",
    "mid/b.cpp": '#include "mid/b.h"\n#include "low/a.h"\n',
    "mid/b.h": "#pragma once\n",
    "high/c.cpp": '#include <GL/glew.h>\n#include "mid/b.h"\n#include "low/a.h"\n#include <vector>\n',
}


def run_checker(root, records_path, checker=CHECKER):
    result = subprocess.run([sys.executable, checker, root, records_path], capture_output=True, text=True)
    return result.returncode, result.stdout


def copy_real_tree(root):
    """The engine's folders, as the layer records list them."""
    with open(RECORDS) as records:
        folders = [line.split("|")[0] for line in records if line.strip()]
    for folder in folders:
        shutil.copytree(os.path.join(SOURCE_DIR, folder), os.path.join(root, folder))


def append(root, path, text):
    with open(os.path.join(root, path), "a") as out:
        out.write(text)


class CheckerCases(unittest.TestCase):
    def check_tree(self, changes, records=RECORDS_TEXT):
        with tempfile.TemporaryDirectory() as root:
            for path, text in {**CLEAN_FILES, **changes}.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as out:
                    out.write(text)
            records_path = os.path.join(root, "records.txt")
            with open(records_path, "w") as out:
                out.write(records)
            return run_checker(root, records_path)

    def test_a_tree_whose_includes_run_down_passes(self):
        status, output = self.check_tree({})
        self.assertEqual(status, 0, output)
        self.assertIn("3 libraries, every include runs down a layer", output)

    def test_each_breach_fails_with_its_line(self):
        cases = [
            ("upward include", {"low/a.h": '#include <lua.hpp>\n#include "mid/b.h"\n'}, RECORDS_TEXT,
             "low/a.h:2: includes mid/b.h of mid/, a higher layer than low/"),
            ("lower layer not linked", {"mid/b.h": '#include <lua.hpp>\n'}, RECORDS_TEXT,
             "mid/b.h:1: includes <lua.hpp>, but kr_mid does not link karvel_lua"),
            ("outside header not linked", {"mid/b.cpp": '#include "low/a.h"\n#include <AL/al.h>\n'}, RECORDS_TEXT,
             "mid/b.cpp:2: includes <AL/al.h>, but kr_mid does not link PkgConfig::OPENAL"),
            ("engine library not linked", {"mid/d.cpp": '#include "low/a.h"\n'},
             RECORDS_TEXT.replace("mid|kr_mid|kr_low", "mid|kr_mid|"),
             "mid/b.cpp:2: includes low/a.h, but kr_mid does not link kr_low"),
            ("link nothing uses", {"high/c.cpp": '#include <GL/glew.h>\n#include "mid/b.h"\n'}, RECORDS_TEXT,
             "high/CMakeLists.txt: kr_high links kr_low, but no file of high/ includes its headers"),
            ("link to a higher layer", {"low/a.h": "#include <lua.hpp>\n"},
             RECORDS_TEXT.replace("low|kr_low|karvel_lua", "low|kr_low|karvel_lua,kr_high"),
             "low/CMakeLists.txt: kr_low links kr_high, which is not in a lower layer"),
        ]
        for name, changes, records, breach in cases:
            with self.subTest(name):
                status, output = self.check_tree(changes, records)
                self.assertEqual(status, 1, output)
                self.assertIn(breach, output.splitlines())


class RealTree(unittest.TestCase):
    def test_an_upward_include_planted_in_the_scene_fails(self):
        with tempfile.TemporaryDirectory() as root:
            copy_real_tree(root)
            status, output = run_checker(root, RECORDS)
            self.assertEqual(status, 0, output)
            append(root, "scene/krscene.cpp", '#include "app/krclient.h"\n')
            status, output = run_checker(root, RECORDS)
            self.assertEqual(status, 1, output)
            self.assertRegex(output, r"scene/krscene\.cpp:\d+: includes app/krclient\.h of app/, "
                                     r"a higher layer than scene/")


class Registration(unittest.TestCase):
    def test_the_real_tree_passes(self):
        with tempfile.TemporaryDirectory() as root:
            copy_real_tree(root)
            status, output = run_checker(root, RECORDS, REGISTRATION_CHECKER)
            self.assertEqual(status, 0, output)

    def test_each_omission_fails_with_its_file(self):
        cases = [
            ("function not listed", "scene/krscene.cpp", "KR_FUNCTION(Unlisted) { return 0; }\n",
             "scene/krscene.cpp: kr function Unlisted is not in the list of scene/krscenelib.cpp"),
            ("function not placed", "scene/krscene.cpp", "KR_FUNCTION(Unlisted) { return 0; }\n",
             "scene/krscene.cpp: kr function Unlisted has no place in the kr table of runtime/krlibraries.cpp"),
            ("position in the definition", "audio/krtrack.cpp", "KR_FUNCTION(140, Old) { return 0; }\n",
             "audio/krtrack.cpp: KR_FUNCTION takes the name alone: write KR_FUNCTION(Old) and give its place "
             "in the kr table in runtime/krlibraries.cpp"),
            ("class not listed", "nodes/kr3d.cpp", 'KR_CLASS(KRUnlisted, "kr.Unlisted", "kr.SceneNode");\n',
             "nodes/kr3d.cpp: class KRUnlisted is not in the list of nodes/krnodeslib.cpp"),
            ("listed but not defined", "physics/krphysicslib.cpp", "#define KR_PHYSICS_EXTRA_CLASSES(X) X(KRGone)\n",
             "physics/krphysicslib.cpp: lists class KRGone, which no file of physics/ defines"),
            ("place of nothing", "runtime/krlibraries.cpp", 'const Place kStray[] = {{199, "Gone"}};\n',
             "runtime/krlibraries.cpp: place 199 names Gone, which no library defines"),
        ]
        for name, path, text, breach in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                copy_real_tree(root)
                append(root, path, text)
                status, output = run_checker(root, RECORDS, REGISTRATION_CHECKER)
                self.assertEqual(status, 1, output)
                self.assertIn(breach, output.splitlines())


class RunState(unittest.TestCase):
    def check_planted(self, path, text):
        with tempfile.TemporaryDirectory() as root:
            copy_real_tree(root)
            append(root, path, text)
            return run_checker(root, RECORDS, RUN_STATE_CHECKER)

    def test_the_real_tree_passes(self):
        with tempfile.TemporaryDirectory() as root:
            copy_real_tree(root)
            status, output = run_checker(root, RECORDS, RUN_STATE_CHECKER)
            self.assertEqual(status, 0, output)
            self.assertRegex(output, r"^\d+ variables with static storage, each reset by one of \d+ run-state resets")

    def test_each_unowned_variable_or_unlisted_reset_fails_with_its_line(self):
        unowned = "lives as long as the process: name it in a run-state reset, or say \"Per process:\" and why"
        cases = [
            ("file-scope static", "scene/krscene.cpp", "\nstatic bool left_on = false;\n",
             r"scene/krscene\.cpp:\d+: left_on " + unowned),
            ("global", "nodes/kr3d.cpp", "\nint kr_planted_count = 0;\n",
             r"nodes/kr3d\.cpp:\d+: kr_planted_count " + unowned),
            ("second of two declared together", "nodes/kr3d.cpp",
             "\nstatic int planted_first = 0, planted_second = 0;\n",
             r"nodes/kr3d\.cpp:\d+: planted_second " + unowned),
            ("anonymous struct", "audio/kraudio.cpp", "\nstatic struct {\n  int plays = 0;\n} PLANTED;\n",
             r"audio/kraudio\.cpp:\d+: PLANTED " + unowned),
            ("in a namespace", "gfx/krgraphics.cpp", "\nnamespace {\nstd::vector<int> planted_list;\n}  // namespace\n",
             r"gfx/krgraphics\.cpp:\d+: planted_list " + unowned),
            ("static inside a function", "physics/krqueries.cpp",
             "\nint planted_counter() {\n  static int calls = 0;\n  return ++calls;\n}\n",
             r"physics/krqueries\.cpp:\d+: calls " + unowned),
            ("reset in no list", "scene/krscene.cpp", "\nvoid krResetPlantedRunState() {}\n",
             r"scene/krscene\.cpp: krResetPlantedRunState is in no library's run-state list, so it never runs"),
            ("listed reset missing", "services/krserviceslib.cpp", "\n#define KR_EXTRA_RUN_STATE(X) X(krResetGoneRunState)\n",
             r"services/krserviceslib\.cpp: lists the run-state reset krResetGoneRunState, which no library defines"),
        ]
        for name, path, text, breach in cases:
            with self.subTest(name):
                status, output = self.check_planted(path, text)
                self.assertEqual(status, 1, output)
                self.assertRegex(output, breach)

    def test_a_variable_a_reset_names_or_a_comment_gives_to_the_process_passes(self):
        atlas_reset = "void krResetAtlasRunState() { ATLAS.atlases_made = 0; }"
        cases = [
            ("named by a listed reset", "static int planted_made = 0;\n",
             "void krResetAtlasRunState() { ATLAS.atlases_made = planted_made = 0; }"),
            ("named by a function a listed reset calls",
             "static int planted_made = 0;\nvoid krForgetPlanted() { planted_made = 0; }\n",
             "void krResetAtlasRunState() { krForgetPlanted(); ATLAS.atlases_made = 0; }"),
            ("marked", "// Per process: scratch.\nstatic int planted_made = 0;\n", atlas_reset),
        ]
        for name, planted, reset in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                copy_real_tree(root)
                path = os.path.join(root, "nodes", "kratlas.cpp")
                with open(path) as source:
                    text = source.read()
                self.assertIn(atlas_reset, text)
                with open(path, "w") as out:
                    out.write(text.replace(atlas_reset, planted + reset))
                status, output = run_checker(root, RECORDS, RUN_STATE_CHECKER)
                self.assertEqual(status, 0, output)

if __name__ == "__main__":
    unittest.main()
