"""The Linux programs as files, for any target: the Debian package's program
loads libc alone, so that it starts as a C program does; the tarball's needs
no library at all; both carry the hardening of a Debian build for their
architecture."""
import os
import re
import subprocess
import unittest

PROGRAM = os.environ["SIGHTCALC"]
STATIC_PROGRAM = os.environ["SIGHTCALC_STATIC"]
HARDENED = os.environ.get("SIGHTCALC_HARDEN") == "ON"
AARCH64 = os.environ.get("SIGHTCALC_AARCH64") == "1"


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
        self.assertIn("__stack_chk_fail", readelf(STATIC_PROGRAM, "--syms"))

    @unittest.skipUnless(HARDENED and AARCH64, "arm64's branch protection")
    def test_protects_its_branches_on_arm64(self):
        # Pointer authentication of return addresses: paciasp, which GCC
        # writes as its hint-space encoding, hint #25.
        code = subprocess.run(["aarch64-linux-gnu-objdump", "-d", PROGRAM], capture_output=True,
                              text=True, check=True).stdout
        self.assertRegex(code, r"\b(paciasp|hint\s+#0x19|hint\s+#25)\b")


if __name__ == "__main__":
    unittest.main()
