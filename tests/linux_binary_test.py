"""The Linux programs as files, for any target: the Debian package's program
loads libc alone, so that it starts as a C program does; the tarball's needs
no library at all; both carry the hardening of a Debian build for their
architecture. Run on a build folder's programs by CTest, and on the programs
inside the release packages by scripts/check_reproducible.sh."""
import os
import re
import subprocess
import tempfile
import unittest
from pathlib import Path

PROGRAM = os.environ["SIGHTCALC"]
STATIC_PROGRAM = os.environ["SIGHTCALC_STATIC"]
HARDENED = os.environ.get("SIGHTCALC_HARDEN") == "ON"
AARCH64 = os.environ.get("SIGHTCALC_AARCH64") == "1"
OBJDUMP = os.environ.get("SIGHTCALC_OBJDUMP", "objdump")
BUILD_DIR = os.environ.get("SIGHTCALC_BUILD_DIR")  # unset for the packages' programs


def readelf(program, *options):
    return subprocess.run(["readelf", "--wide", *options, program], capture_output=True,
                          text=True, check=True).stdout


def needed(program):
    return re.findall(r"\(NEEDED\)\s+Shared library: \[(.*?)\]", readelf(program, "--dynamic"))


class LinuxPrograms(unittest.TestCase):
    def test_the_package_program_needs_libc_alone(self):
        # Nothing of libstdc++, libm or libgcc_s, whose 64-bit division
        # helpers a 32-bit target would otherwise load. The C library's own
        # loader may be named too: on arm64 it holds the stack guard.
        loader = re.search(r"program interpreter: .*/([^/\]]+)\]",
                           readelf(PROGRAM, "--program-headers")).group(1)
        self.assertEqual([name for name in needed(PROGRAM) if name != loader], ["libc.so.6"])

    def test_the_tarball_program_needs_nothing_and_no_loader(self):
        self.assertEqual(needed(STATIC_PROGRAM), [])
        self.assertNotIn("INTERP", readelf(STATIC_PROGRAM, "--program-headers"))

    @unittest.skipUnless(HARDENED, "built without SIGHTCALC_HARDEN")
    def test_is_position_independent_with_read_only_relocations_bound_at_once(self):
        for program in (PROGRAM, STATIC_PROGRAM):
            with self.subTest(program=program):
                self.assertRegex(readelf(program, "--file-header"), r"Type:\s+DYN")
                self.assertIn("GNU_RELRO", readelf(program, "--program-headers"))
                dynamic = readelf(program, "--dynamic")
                self.assertRegex(dynamic, r"\(FLAGS\)\s+.*BIND_NOW")
                self.assertRegex(dynamic, r"\(FLAGS_1\)\s+.*PIE")

    @unittest.skipUnless(HARDENED, "built without SIGHTCALC_HARDEN")
    def test_checks_its_stack(self):
        self.assertIn("__stack_chk_fail", readelf(PROGRAM, "--dyn-syms"))
        if ".symtab" in readelf(STATIC_PROGRAM, "--section-headers"):  # not once stripped
            self.assertIn("__stack_chk_fail", readelf(STATIC_PROGRAM, "--syms"))

    @unittest.skipUnless(HARDENED, "built without SIGHTCALC_HARDEN")
    def test_protects_its_control_flow(self):
        # x86's CET marks each indirect branch's target with endbr; arm64's
        # branch protection signs return addresses with paciasp, which GCC
        # writes as its hint-space encoding, hint #25.
        marker = (r"\b(paciasp|hint\s+#0x19|hint\s+#25)\b" if AARCH64 else r"\bendbr(64|32)\b")
        for program in (PROGRAM, STATIC_PROGRAM):
            with self.subTest(program=program):
                code = subprocess.run([OBJDUMP, "-d", program], capture_output=True, text=True,
                                      check=True).stdout
                self.assertRegex(code, marker)

    @unittest.skipUnless(BUILD_DIR, "a build folder's install")
    def test_a_plain_install_puts_the_dynamic_program_in_bin(self):
        # The static program shares its file name, and stays out of a plain
        # install whichever of the two was linked last.
        with tempfile.TemporaryDirectory() as prefix:
            subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix],
                           capture_output=True, check=True)
            installed = Path(prefix) / "bin" / "sightcalc"
            self.assertEqual(installed.read_bytes(), Path(PROGRAM).read_bytes())
            self.assertEqual(sorted(p.name for p in installed.parent.iterdir()), ["sightcalc"])


if __name__ == "__main__":
    unittest.main()
