"""A short seeded run of the script-API fuzzer (fuzz/api_fuzz.py) on this
build, without X input: the fixed seeds make all their calls with no
finding, so the fuzzer keeps working as the API grows."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

from karvel_e2e import BINARY

FUZZER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fuzz", "api_fuzz.py")


class ApiFuzzTest(unittest.TestCase):
    def test_seeded_games_make_all_their_calls_without_a_finding(self):
        with tempfile.TemporaryDirectory(prefix="karvel-apifuzz-findings.") as findings:
            run = subprocess.run([sys.executable, FUZZER, "--karvel", BINARY, "--seeds", "1", "2", "3",
                                  "--calls", "1500", "--no-input", "--findings", findings],
                                 capture_output=True, text=True, timeout=300)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        summary = re.search(r"api fuzz: (\d+) games, (\d+) calls", run.stdout)
        self.assertIsNotNone(summary, run.stdout + run.stderr)
        self.assertEqual(int(summary.group(1)), 3)
        self.assertEqual(int(summary.group(2)), 3 * 1500, run.stdout)


if __name__ == "__main__":
    unittest.main()
