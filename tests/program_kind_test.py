"""What a build made is the program of the target it was made for: an ELF
program of the expected machine for a Linux target, a 32-bit Windows console
program run under wine for the Windows one; and a Linux build without
sanitizers checks its program's files too. The expectation comes from the
test preset (SIGHTCALC_EXPECT_PROGRAM), never from the build itself: a
toolchain gone astray makes a build whose own settings agree with it."""
import os
import platform
import shlex
import struct
import subprocess
import unittest
from pathlib import Path

PROGRAM = os.environ["SIGHTCALC"]
EXPECTED = os.environ.get("SIGHTCALC_EXPECT_PROGRAM")
EMULATOR = shlex.split(os.environ.get("SIGHTCALC_EMULATOR", ""))
BUILD_DIR = os.environ["SIGHTCALC_BUILD_DIR"]
SANITIZED = os.environ.get("SIGHTCALC_SANITIZE") == "ON"

# ELF's e_machine numbers, by the name the presets give them.
ELF_MACHINES = {"x86_64": 62, "i386": 3, "aarch64": 183, "s390x": 22, "riscv64": 243,
                "ppc64le": 21}
# What platform.machine() says on each, and on Debian's names for them.
NATIVE = {"x86_64": "x86_64", "amd64": "x86_64", "aarch64": "aarch64", "arm64": "aarch64",
          "s390x": "s390x", "i686": "i386", "i386": "i386", "riscv64": "riscv64",
          "ppc64le": "ppc64le"}


def kind_of(path):
    """"elf-MACHINE" for an ELF program, "pe32-i386-console" or the like for a
    PE one, from the file's own headers."""
    data = Path(path).read_bytes()
    if data[:4] == b"\x7fELF":
        order = "<" if data[5] == 1 else ">"
        number, = struct.unpack_from(order + "H", data, 18)
        names = [name for name, value in ELF_MACHINES.items() if value == number]
        return "elf-" + (names[0] if names else str(number))
    if data[:2] == b"MZ":
        header, = struct.unpack_from("<I", data, 0x3C)
        if data[header:header + 4] != b"PE\0\0":
            return "not a PE file"
        cpu, = struct.unpack_from("<H", data, header + 4)
        magic, = struct.unpack_from("<H", data, header + 24)
        subsystem, = struct.unpack_from("<H", data, header + 24 + 68)
        return "-".join([{0x10B: "pe32", 0x20B: "pe32+"}.get(magic, hex(magic)),
                         {0x14C: "i386", 0x8664: "amd64"}.get(cpu, hex(cpu)),
                         {3: "console", 2: "gui"}.get(subsystem, str(subsystem))])
    return "neither ELF nor PE"


@unittest.skipUnless(EXPECTED, "no expectation: run through a test preset (ctest --preset NAME)")
class ProgramKind(unittest.TestCase):
    def expected(self):
        if EXPECTED == "native":
            return "elf-" + NATIVE.get(platform.machine(), platform.machine())
        return EXPECTED

    def test_the_program_is_the_targets(self):
        self.assertEqual(kind_of(PROGRAM), self.expected(), PROGRAM)

    def test_a_windows_program_runs_under_wine(self):
        if not self.expected().startswith("pe"):
            self.skipTest("not a Windows target")
        self.assertTrue(EMULATOR and Path(EMULATOR[-1]).name == "wine", EMULATOR)

    def test_no_filter_of_the_program_s_tests_leaves_this_check_out(self):
        # A suite that selects only the differential test (as a label filter
        # may) runs this test too, and on Linux the files test: they are
        # setups of the tests that run the program.
        listed = subprocess.run(["ctest", "--test-dir", BUILD_DIR, "-N", "-L", "^differential$"],
                                capture_output=True, text=True, check=True).stdout
        self.assertRegex(listed, r"Test +#\d+: program_kind\n")
        if self.expected().startswith("elf") and not SANITIZED:
            self.assertRegex(listed, r"Test +#\d+: linux_binary\n")

    def test_a_linux_build_checks_its_programs_files(self):
        if not self.expected().startswith("elf") or SANITIZED:
            self.skipTest("a Windows program, or a sanitizer's build, which brings its own libraries")
        listed = subprocess.run(["ctest", "--test-dir", BUILD_DIR, "-N", "-R", "^linux_binary$"],
                                capture_output=True, text=True, check=True).stdout
        self.assertIn("linux_binary", listed, "the build registers no linux_binary test")


if __name__ == "__main__":
    unittest.main()
