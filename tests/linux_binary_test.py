"""The Linux program as a file: it loads libc alone, so that it starts as a
C program does, and it carries the hardening of a Debian build."""
import os
import re
import subprocess
import unittest

PROGRAM = os.environ["SIGHTCALC"]
HARDENED = os.environ.get("SIGHTCALC_HARDEN") == "ON"


def readelf(*options):
    return subprocess.run(["readelf", "--wide", *options, PROGRAM], capture_output=True,
                          text=True, check=True).stdout


class LinuxProgram(unittest.TestCase):
    def test_needs_libc_alone(self):
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.*?)\]", readelf("--dynamic"))
        self.assertEqual(needed, ["libc.so.6"])

    @unittest.skipUnless(HARDENED, "built without SIGHTCALC_HARDEN")
    def test_is_position_independent_with_read_only_relocations_bound_at_once(self):
        self.assertRegex(readelf("--file-header"), r"Type:\s+DYN")
        self.assertIn("GNU_RELRO", readelf("--program-headers"))
        dynamic = readelf("--dynamic")
        self.assertRegex(dynamic, r"\(FLAGS\)\s+.*BIND_NOW")
        self.assertRegex(dynamic, r"\(FLAGS_1\)\s+.*PIE")

    @unittest.skipUnless(HARDENED, "built without SIGHTCALC_HARDEN")
    def test_checks_its_stack(self):
        self.assertIn("__stack_chk_fail", readelf("--dyn-syms"))


if __name__ == "__main__":
    unittest.main()
