"""The Linux programs as files, for any target: the Debian package's program
loads libc alone, so that it starts as a C program does; the tarball's needs
no library at all; both carry the hardening of a Debian build for their
architecture, in the program's own code. Run on a build folder's programs by
CTest, and on the programs inside the release packages by
scripts/check_reproducible.sh. A case that cannot apply to a build says why
it is skipped."""
import os
import re
import struct
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

PROGRAM = os.environ["SIGHTCALC"]
STATIC_PROGRAM = os.environ.get("SIGHTCALC_STATIC")  # unset where static PIE does not link
# The same programs before stripping, whose symbols name the program's own
# functions; the programs themselves where they are not stripped.
SYMBOLS = os.environ.get("SIGHTCALC_SYMBOLS", PROGRAM)
STATIC_SYMBOLS = os.environ.get("SIGHTCALC_STATIC_SYMBOLS", STATIC_PROGRAM)
# Set by the test presets of the tested builds and by the release check: the
# hardening is what the packages ship, so it is asserted from the programs,
# not taken from the build's own setting.
HARDENED = os.environ.get("SIGHTCALC_EXPECT_HARDENED") == "ON"
# The build folder's own setting, only to tell a hardened build whose suite
# expects nothing: its test preset lost the expectation, or it was run
# outside the presets, and every hardening case would be skipped.
BUILT_HARDENED = os.environ.get("SIGHTCALC_BUILT_HARDENED") == "ON"
OBJDUMP = os.environ.get("SIGHTCALC_OBJDUMP", "objdump")
BUILD_DIR = os.environ.get("SIGHTCALC_BUILD_DIR")  # unset for the packages' programs

NO_STATIC = "this C library cannot start a static PIE: the build makes no tarball program"
NOT_EXPECTED = "no hardening expected: run through a test preset (ctest --preset NAME)"

# Functions of the program's own that an indirect branch reaches: main from
# the C library's start-up, the stream callbacks from the menu loop.
OWN_INDIRECT_TARGETS = ("main", "refill_from_stdin", "drain_to_stdout")


def readelf(program, *options):
    return subprocess.run(["readelf", "--wide", *options, program], capture_output=True,
                          text=True, check=True).stdout


def needed(program):
    return re.findall(r"\(NEEDED\)\s+Shared library: \[(.*?)\]", readelf(program, "--dynamic"))


def machine(program):
    return re.search(r"Machine:\s+(.*)", readelf(program, "--file-header")).group(1).strip()


def section_bytes(program, name):
    """The bytes of ELF section `name` of `program` (64-bit or 32-bit, either byte order)."""
    data = Path(program).read_bytes()
    wide, order = data[4] == 2, "<" if data[5] == 1 else ">"
    if wide:
        shoff, = struct.unpack_from(order + "Q", data, 0x28)
        shentsize, shnum, shstrndx = struct.unpack_from(order + "HHH", data, 0x3A)
    else:
        shoff, = struct.unpack_from(order + "I", data, 0x20)
        shentsize, shnum, shstrndx = struct.unpack_from(order + "HHH", data, 0x2E)

    def header(index):
        at = shoff + index * shentsize
        if wide:
            name_at, _, _, _, offset, size = struct.unpack_from(order + "IIQQQQ", data, at)
        else:
            name_at, _, _, _, offset, size = struct.unpack_from(order + "IIIIII", data, at)
        return name_at, offset, size

    _, names_offset, _ = header(shstrndx)
    for index in range(shnum):
        name_at, offset, size = header(index)
        end = data.index(b"\0", names_offset + name_at)
        if data[names_offset + name_at:end].decode() == name:
            return data[offset:offset + size]
    raise AssertionError(f"{program} has no {name} section")


def own_functions(program, symbols):
    """The program's own functions, as (name, is_global, instructions): main
    and the C++ ones (the C library's are C), each disassembled from
    `program`, whose code must be that of `symbols`."""
    if symbols != program:
        assert section_bytes(program, ".text") == section_bytes(symbols, ".text"), \
            f"{program} does not hold the code of {symbols}"
    functions = []
    for line in readelf(symbols, "--syms").splitlines():
        fields = line.split()
        if (len(fields) >= 8 and fields[3] == "FUNC" and fields[6] != "UND"
                and (fields[7] == "main" or fields[7].startswith("_Z")) and int(fields[2]) > 0):
            address, size = int(fields[1], 16), int(fields[2])
            code = subprocess.run([OBJDUMP, "-d", "--no-show-raw-insn",
                                   f"--start-address={address}", f"--stop-address={address + size}",
                                   program], capture_output=True, text=True, check=True).stdout
            instructions = re.findall(r"^\s*[0-9a-f]+:\s+(.*)$", code, re.MULTILINE)
            functions.append((fields[7], fields[4] == "GLOBAL", instructions))
    assert functions, f"{symbols} names none of the program's own functions"
    return functions


def instructions_of(functions, name):
    """The instructions of the function `name` among `functions`, as
    own_functions gives them: main itself, or a C++ name spelt <length><name>,
    at the top (_Z...) or ending a nested name (...E), and no clone of it."""
    spelt = f"{len(name)}{name}"
    found = [instructions for symbol, _, instructions in functions
             if symbol == name or ((symbol.startswith("_Z" + spelt) or f"{spelt}E" in symbol)
                                   and "." not in symbol)]
    assert found, f"the program has no function {name}"
    return found[0]


# arm64's return-address signing: paciasp, or its hint-space encoding.
SIGNS_RETURN_ADDRESS = r"^(paciasp|hint\s+#(0x19|25))\b"
# An instruction that saves the return address, x30, on the stack.
SAVES_RETURN_ADDRESS = r"^(stp\s.*\bx30\b|str\s+x30\b)"


def control_flow_marker(program):
    """What marks a protected function's entry on `program`'s architecture, or
    None where Debian's hardening has no control-flow protection."""
    kind = machine(program)
    if "X86-64" in kind or "80386" in kind:
        return r"^endbr(64|32)\b"  # CET's landing pad for an indirect branch
    if "AArch64" in kind:
        # Branch protection: paciasp signs the return address (GCC writes it
        # as its hint-space encoding, hint #25), bti c lands an indirect call.
        return r"^(paciasp|bti\s+c|hint\s+#(0x19|25|0x22|34))\b"
    return None


class LinuxPrograms(unittest.TestCase):
    def test_the_package_program_needs_libc_alone(self):
        # Nothing of libstdc++, libm or libgcc_s, whose 64-bit division
        # helpers a 32-bit target would otherwise load. The C library's own
        # loader may be named too: on arm64 it holds the stack guard.
        loader = re.search(r"program interpreter: .*/([^/\]]+)\]",
                           readelf(PROGRAM, "--program-headers")).group(1)
        self.assertEqual([name for name in needed(PROGRAM) if name != loader], ["libc.so.6"])

    @unittest.skipUnless(STATIC_PROGRAM, NO_STATIC)
    def test_the_tarball_program_needs_nothing_and_no_loader(self):
        self.assertEqual(needed(STATIC_PROGRAM), [])
        self.assertNotIn("INTERP", readelf(STATIC_PROGRAM, "--program-headers"))

    def programs(self):
        return [(PROGRAM, SYMBOLS)] + ([(STATIC_PROGRAM, STATIC_SYMBOLS)] if STATIC_PROGRAM else [])

    def test_a_hardened_build_is_tested_for_its_hardening(self):
        if BUILT_HARDENED and not HARDENED:
            self.fail("this build is hardened, yet its suite expects no hardening, so every "
                      "hardening case would be skipped: run it through its test preset "
                      "(ctest --preset NAME), whose SIGHTCALC_EXPECT_HARDENED says what to expect")

    @unittest.skipUnless(HARDENED, NOT_EXPECTED)
    def test_is_position_independent_with_read_only_relocations_bound_at_once(self):
        for program, _ in self.programs():
            with self.subTest(program=program):
                self.assertRegex(readelf(program, "--file-header"), r"Type:\s+DYN")
                self.assertIn("GNU_RELRO", readelf(program, "--program-headers"))
                dynamic = readelf(program, "--dynamic")
                self.assertRegex(dynamic, r"\(FLAGS\)\s+.*BIND_NOW")
                self.assertRegex(dynamic, r"\(FLAGS_1\)\s+.*PIE")

    @unittest.skipUnless(HARDENED, NOT_EXPECTED)
    def test_checks_its_stack(self):
        self.assertIn("__stack_chk_fail", readelf(PROGRAM, "--dyn-syms"))
        if STATIC_PROGRAM:
            self.assertIn("__stack_chk_fail", readelf(STATIC_SYMBOLS, "--syms"))

    @unittest.skipUnless(HARDENED, NOT_EXPECTED)
    def test_protects_the_control_flow_of_its_own_code(self):
        # The C library's start-up objects and, in the static program, the C
        # library itself carry markers of their own: only the program's own
        # functions tell whether it was built with the protection.
        marker = control_flow_marker(PROGRAM)
        if marker is None:
            self.skipTest(f"Debian's hardening has no control-flow protection on {machine(PROGRAM)}")
        for program, symbols in self.programs():
            functions = own_functions(program, symbols)
            for function in OWN_INDIRECT_TARGETS:
                with self.subTest(program=program, function=function):
                    self.assertRegex(instructions_of(functions, function)[0], marker)
            # Every function that another unit can call, the menu loop's, the
            # reader's and the formatter's among them, has its landing pad.
            for name, is_global, instructions in functions:
                if is_global:
                    with self.subTest(program=program, function=name):
                        self.assertRegex(instructions[0], marker)

    @unittest.skipUnless(HARDENED, NOT_EXPECTED)
    def test_signs_the_return_address_wherever_it_is_saved_on_arm64(self):
        # Branch protection is both halves: a landing pad alone leaves every
        # saved return address open to being overwritten.
        if "AArch64" not in machine(PROGRAM):
            self.skipTest(f"return-address signing is arm64's; this is {machine(PROGRAM)}")
        for program, symbols in self.programs():
            saving = 0
            for name, _, instructions in own_functions(program, symbols):
                saves = [i for i, text in enumerate(instructions)
                         if re.match(SAVES_RETURN_ADDRESS, text)]
                if saves:
                    saving += 1
                    with self.subTest(program=program, function=name):
                        signed = [i for i, text in enumerate(instructions)
                                  if re.match(SIGNS_RETURN_ADDRESS, text)]
                        self.assertTrue(signed and signed[0] < saves[0],
                                        "saves its return address unsigned")
            self.assertGreater(saving, 0, f"no function of {program} saves its return address")

    @unittest.skipUnless(BUILD_DIR, "a build folder's install, not the packages' programs")
    @unittest.skipUnless(STATIC_PROGRAM, NO_STATIC)
    def test_a_plain_install_puts_the_dynamic_program_in_bin_whichever_is_newer(self):
        # The static program shares its file name, and stays out of a plain
        # install whichever of the two was linked last: an install that took
        # the newer of two files of one name would take it.
        # Not later than need be: a file in the future stays "up to date" for
        # the build tool until then.
        newer = max(time.time(), os.stat(PROGRAM).st_mtime + 2)
        os.utime(STATIC_PROGRAM, (newer, newer))
        with tempfile.TemporaryDirectory() as prefix:
            subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix],
                           capture_output=True, check=True)
            installed = Path(prefix) / "bin" / "sightcalc"
            self.assertEqual(installed.read_bytes(), Path(PROGRAM).read_bytes())
            self.assertEqual(sorted(p.name for p in installed.parent.iterdir()), ["sightcalc"])


if __name__ == "__main__":
    unittest.main()
