#!/usr/bin/env python3
"""Breaks the program on purpose, one mutant at a time, and checks that the
test suites notice.

Each mutant below is a plausible fault, a one-line change to the source, the
build, the presets, a script or the packaging. For each, the script applies
it alone to a copy of the tree, builds, and runs the native suite; where that
passes, the Windows suite under wine too, and for a mutant that only another
target can see, that target's suite (arm64 under qemu, for the fused
multiply-add). A fault that no suite can see names instead the command of
what CI runs that must catch it (the release check, say). A mutant that is
not caught is a hole in the tests, unless it is listed as equivalent: a
change that cannot alter what the program does, with the reason why.

    scripts/mutants.py            every mutant
    scripts/mutants.py 3 17       only those (numbers from --list)
    scripts/mutants.py --list

Needs what scripts/check.sh needs; without the Windows tools, mutants that
only the Windows suite can see are reported as not caught. Not part of CI,
which takes only --list, to check that every mutant's line is still there
(each one that is not is named, with its file, in one run): a full run builds
and tests the tree once a mutant (the README gives a run's figures).
"""
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
JOBS = str(os.cpu_count() or 2)


def model():
    """The tests' model (tests/support/texts.py), read when a fault first
    needs it, so that --help and a refused option do no work."""
    sys.path.insert(0, str(ROOT / "tests" / "support"))
    import texts
    return texts


def quit_item_line(number):
    """The enumerator's line of the quit item at `number`."""
    return f"    quit_item = {number},"


def quit_menu_line():
    """The quit item's line in the menu, as the model has it."""
    texts = model()
    return next(line for line in texts.MENU.split("\n") if line.startswith(f"{texts.QUIT_ITEM}="))


class Mutant:
    """`also` names presets beyond the native and Windows suites that can see
    the mutant, run after them: a target that the mutant touches alone.
    `command`, for a fault in a script, a preset or the packaging that the
    suites cannot see, is the shell command of what CI runs that must catch
    it, run in the mutated tree (a git clone with the fault committed)
    instead of the suites."""

    def __init__(self, path, before, after, equivalent=None, also=(), command=None):
        self.path, self._before, self._after, self.equivalent = path, before, after, equivalent
        self.also, self.command = list(also), command

    # A line may be a function of the tests' model, taken when first asked:
    # the faults that follow the quit item wherever it is.
    before = property(lambda self: self._before() if callable(self._before) else self._before)
    after = property(lambda self: self._after() if callable(self._after) else self._after)


# A command that builds the program with the camouflage counted from 0 to
# 100 and divided as a product by the divisor's reciprocal, against a model
# with the same clamp, whose results can then print no other digit, and
# succeeds where the differential check reports a double that differs. It
# works on a clone of the tree's commit, which it leaves as it found it.
CLAMPED_RECIPROCAL = """
clone=$(mktemp -d) && trap 'rm -rf "$clone"' EXIT && git clone -q . "$clone" && cd "$clone" &&
sed -i 's| / camouflage_divisor;| * (1 / camouflage_divisor);|
s|^double detection_distance(std::int32_t sight, std::int32_t camouflage) {$|&\\n    camouflage = \\
camouflage < 0 ? 0 : camouflage > 100 ? 100 : camouflage;|' src/visibility.cpp &&
cat >>tests/support/texts.py <<'MODEL' &&
_formula = ITEMS[DISTANCE_ITEM].formula
_counted = (("floored", "max", _formula.inputs[1], 0), ("counted", "min", "floored", 100))
_formula.__init__(_formula.function, _formula.inputs, _counted + tuple(
    (name, operation, *("counted" if o == _formula.inputs[1] else o for o in operands))
    for name, operation, *operands in _formula.steps))
MODEL
cmake --preset check >/dev/null && cmake --build --preset check >/dev/null &&
  build/check/tests/differential_test | grep -q 'MISMATCH item 1 on .*: returned'
"""

# A command that gives the camouflage per bush a term, (sight - 50) * 0.5 +
# sight / 100, each step rounded, in the program and in the tests' model as
# a change of a formula's shape takes it, brings the transcripts along, and
# runs the native suite (but the README's benchmark, which such a change
# leaves stale by design), a slice of the exhaustive run of item 2, the
# differential check and the fuzzer's corpus: it passes only while no fast
# path prints a digit that the general one would not, whatever the formula.
# It works on a clone of the tree's commit, which it leaves as it found it.
BUSH_TERM = """
clone=$(mktemp -d) && trap 'rm -rf "$clone"' EXIT && git clone -q . "$clone" && cd "$clone" &&
sed -i 's|^    return static_cast<double>(sight_above(sight, bush_sight_floor) \\* bush_factor);$|\
    const Step bush = sight_above(sight, bush_sight_floor) * bush_factor;\\n\
    return static_cast<double>(bush + static_cast<Step>(sight) / camouflage_divisor);|' \
  src/visibility.cpp && grep -q 'bush + static_cast<Step>(sight)' src/visibility.cpp &&
python3 - <<'MODEL' &&
from pathlib import Path
path = Path("tests/support/texts.py")
step = '    ("bush", "*", "above", BUSH_FACTOR),\\n'
text = path.read_text(encoding="utf-8")
assert text.count(step) == 1, "the bush's step has moved"
path.write_text(text.replace(step, step + '    ("term", "/", "sight", CAMOUFLAGE_DIVISOR),\\n'
                             '    ("total", "+", "bush", "term"),\\n'), encoding="utf-8")
MODEL
python3 tests/support/update_transcripts.py >/dev/null &&
cmake --preset check >/dev/null && cmake --build --preset check >/dev/null &&
ctest --preset check -E '^doc_examples$' >/dev/null &&
build/check/tests/every_sight_bush 200000000 && build/check/tests/differential_test 1000000 &&
cmake --workflow --preset fuzz >/dev/null
"""

M = Mutant
MUTANTS = [
    # The formulas.
    M("src/visibility.cpp", "std::int64_t{sight} - floor", "std::int64_t{sight} - floor + 1"),
    M("src/visibility.cpp", "static_cast<Step>(std::int64_t{sight} - floor)",
      "static_cast<Step>(sight - floor)"),
    M("src/visibility.cpp", " / camouflage_divisor;", " * (1 / camouflage_divisor);"),
    # x86-64 and i686 with SSE2 have no fused multiply-add; arm64 has one.
    M("CMakeLists.txt", "add_compile_options(-ffp-contract=off)",
      "add_compile_options(-ffp-contract=fast)", also=["aarch64"]),
    # Every step in a wider format: long double is the x87's extended one on
    # x86, wider still on arm64.
    M("src/visibility.cpp", "using Step = double;", "using Step = long double;"),
    M("src/visibility.cpp", "static_cast<Step>(std::int64_t{sight} - floor)",
      "static_cast<Step>(sight) - static_cast<Step>(floor)",
      equivalent="every 32-bit sight and floor is a double exactly, and so is their difference, "
                 "below 2^32 in magnitude: the subtraction is exact in either type"),
    M("CMakeLists.txt", "if(SIGHTCALC_TARGET_X86_32)\n  add_compile_options(-msse2",
      "if(FALSE)\n  add_compile_options(-msse2"),
    M("src/visibility.cpp", "return static_cast<double>(static_cast<Step>(sight) - hidden);",
      "return static_cast<double>(static_cast<Step>(sight) + hidden);"),
    M("src/visibility.cpp", "sight_above(sight, bush_sight_floor) * bush_factor",
      "sight_above(sight, bush_sight_floor + 1) * bush_factor"),
    # The quick digits' premise, checked on the value at hand: a whole number
    # of halves, in range, not zero (whose sign only the general digits keep).
    M("src/result_format.hpp", "    return halves.count << shift == mantissa;", "    return true;"),
    M("src/result_format.hpp", "    if (shift > 52) {", "    if (shift > 51) {"),
    M("src/result_format.hpp", "const unsigned shift = 1074u - static_cast<unsigned>(bits >> 52 & 0x7FF);",
      "const unsigned shift = 1073u - static_cast<unsigned>(bits >> 52 & 0x7FF);"),
    # The formatter.
    M("src/result_format.cpp", "biased - 1075};", "biased - 1074};"),
    M("src/result_format.cpp", "char* out = buffer + (bits >> 63);",
      "char* out = buffer + (bits >> 62 & 1);"),
    M("src/result_format.cpp", "+ (bit(scaled, shift - 1) ? 1 : 0);",
      "+ (bit(scaled, shift - 2) ? 1 : 0);"),
    M("src/result_format.cpp", "+ (bit(scaled, shift - 1) ? 1 : 0);",
      "+ (bit(scaled, shift - 1) ? 0 : 0);"),
    M("src/result_format.cpp", "if (millionths == 1000000) {", "if (millionths > 1000000) {",
      equivalent="the everyday path takes 2^-11 <= |value| < 2^43, so the general one sees "
                 "shifts of 64 and more, where millionths <= 488, or of 9 and less, where "
                 "millionths <= 998,047: the carry cannot happen, and stays for a general "
                 "function's sake"),
    M("src/result_format.cpp", "} else if (shift < 74) {", "} else if (shift < 64) {"),
    M("src/result_format.cpp", "whole = shift < 64 ? d.mantissa >> shift : 0;",
      "whole = shift < 63 ? d.mantissa >> shift : 0;",
      equivalent="the mantissa is below 2^53, so shifted by 53 or more it is 0 either way; "
                 "the bound only keeps the shift by 64 and more, undefined in C++, away"),
    M("src/result_format.cpp", "chars[2 * i + 1] = static_cast<char>('0' + i % 10);",
      "chars[2 * i + 1] = static_cast<char>('0' + i % 9);"),
    M("src/result_format.cpp", "for (; small >= 100; small /= 100) {",
      "for (; small > 100; small /= 100) {"),
    M("src/result_format.cpp", "if (small >= 10) {", "if (small > 10) {"),
    M("src/result_format.cpp", "(value >= next_power_of_ten[index] ? 1 : 0)",
      "(value > next_power_of_ten[index] ? 1 : 0)"),
    M("src/result_format.cpp", "carry = doubled >= limb_base ? 1 : 0;",
      "carry = doubled > limb_base ? 1 : 0;"),
    M("src/result_format.cpp", "millionths * (UINT32_MAX / 10000 + 1);",
      "millionths * (UINT32_MAX / 10000);"),
    M("src/result_format.cpp", "d.mantissa == 0 ? append(out, \"inf\", 3)",
      "d.mantissa != 0 ? append(out, \"inf\", 3)"),
    # The 32-bit pieces of the product, which i686 and Windows use, against
    # the 128-bit product in every suite.
    M("src/wide_multiply.hpp", "(middle << 32) | (low_low & 0xFFFFFFFF)};",
      "(middle << 32) | (low_low >> 32)};"),
    M("src/wide_multiply.hpp", "(low_high >> 32) + (middle >> 32),", "(low_high >> 32),"),
    M("src/result_format.cpp", "    write_decimals(out, millionths);\n    return out + 6;",
      "    write_decimals(out, millionths);\n    return out + 5;"),
    # The formatter's everyday path, against the exact reference.
    M("src/result_format.cpp", "product.high + (product.low >> 63);", "product.high;"),
    M("src/result_format.cpp", "    if (b > everyday_scale_max) { // |value| of 2^33 and more",
      "    if (b > everyday_scale_max + 1) { // |value| of 2^33 and more"),
    M("src/result_format.cpp", "constexpr std::uint32_t everyday_biased_max = everyday_exponent_max + 1075;",
      "constexpr std::uint32_t everyday_biased_max = everyday_exponent_max + 1085;"),
    M("src/result_format.cpp", "std::memcpy(out + 4, padded_digits.chars[decimals % 1000], 4);",
      "std::memcpy(out + 4, padded_digits.chars[decimals / 1000], 4);"),
    M("src/result_format.cpp", "chars[i][1] = static_cast<char>('0' + i / 10 % 10);",
      "chars[i][1] = static_cast<char>('0' + i % 10);"),
    M("src/result_format.cpp", "chars[i][3] = static_cast<char>(count);",
      "chars[i][3] = static_cast<char>(count + 1);"),
    M("src/result_format.cpp", "    if (whole >= 1000) {", "    if (whole > 1000) {"),
    # The camouflage per bush from its halves.
    M("src/result_format.cpp", "(halves.negative ? 1 : 0), halves.count >> 1);",
      "(halves.negative ? 1 : 0), halves.count >> 2);"),
    M("src/result_format.cpp", "(halves.count & 1) != 0 ? \".500000\" : \".000000\"",
      "(halves.count & 1) == 0 ? \".500000\" : \".000000\""),
    # The reader.
    M("src/read_number.hpp", "return c == ' ' || (c >= '\\t' && c <= '\\r');",
      "return c == ' ' || (c >= '\\t' && c < '\\r');"),
    M("src/read_number.hpp", "return c == ' ' || (c >= '\\t' && c <= '\\r');",
      "return c >= '\\t' && c <= '\\r';"),
    M("src/read_number.cpp", "const bool negative = c == '-';", "const bool negative = c == '+';"),
    M("src/read_number.cpp", "if (c == '-' || c == '+') {", "if (c == '-') {"),
    M("src/read_number.cpp", "negative ? std::uint64_t{INT32_MAX} + 1 : INT32_MAX;",
      "negative ? std::uint64_t{INT32_MAX} : INT32_MAX;"),
    M("src/read_number.cpp", "std::min(magnitude * 10 + digit, limit + 1);",
      "std::min(magnitude * 10 + digit, limit);"),
    M("src/read_number.cpp", "} while (digit <= 9);", "} while (digit < 9);"),
    M("src/read_number.cpp", "if (magnitude <= limit) {", "if (magnitude < limit) {"),
    M("src/session.cpp", "input.next = line_end + 1;", "input.next = line_end;",
      equivalent="the line end left behind is white space, which the next read skips before "
                 "anything else; no path reads the input other than through that read"),
    M("src/session.cpp", "std::memchr(next, '\\n',", "std::memchr(next, '\\r',"),
    M("src/session.cpp", "static_cast<std::size_t>(input.end - next)));",
      "static_cast<std::size_t>(input.end - next - 1)));"),
    M("src/read_number.cpp", "magnitude = std::min(magnitude * 10 + digit, limit + 1);",
      "magnitude = magnitude * 10 + digit;"),
    # The reader's quick scan, against the general reader.
    M("src/read_number.hpp", "if (*at <= ' ') { // white space is all at or below it",
      "if (*at < ' ') { // white space is all at or below it",
      equivalent="a number after spaces then goes to the general reader, which reads it the same"),
    M("src/read_number.hpp", "        if (digits + 2 == 9) {", "        if (digits + 2 == 11) {"),
    M("src/read_number.hpp", "if (digit_of(*++at) <= 9) {", "if (digit_of(*++at) < 9) {"),
    M("src/read_number.hpp", "sum = sum * 100 + tens * 10 + ones;", "sum = sum * 100 + tens + ones * 10;"),
    M("src/read_number.hpp", "            sum = sum * 10 + tens;\n            at += 2;",
      "            sum = sum * 10 + tens;\n            at += 1;"),
    M("src/read_number.hpp", "    if (at == end) {\n        return false;\n    }\n    value =",
      "    if (at == end && end == nullptr) {\n        return false;\n    }\n    value ="),
    M("src/session.cpp", "in += *in == '\\n';", "in += 1;"),
    # The menu loop.
    M("src/session.cpp", "            if (status != Read_status::not_a_number) {\n                return status",
      "            if (true) {\n                return status"),
    M("src/session.cpp", lambda: quit_item_line(model().QUIT_ITEM),
      lambda: quit_item_line(model().OTHER_SELECTIONS[0])),
    M("src/session.cpp",
      "leave(output.failed ? Session_end::output_failed : Session_end::end_of_input);",
      "leave(Session_end::end_of_input);"),
    M("src/session.cpp", "            if (!put(prompt)) {", "            if (!put(prompt) && false) {"),
    M("src/session.cpp", "const Text_bytes bush_label = text_bytes(Text::bush_label, encoding);",
      "const Text_bytes bush_label = text_bytes(Text::distance_label, encoding);"),
    # The fuzzer alone, whose grammar is the tests' own items.
    M("src/session.cpp", "if (!ask(sight_prompt, sight) || !ask(camouflage_prompt, camouflage)) {",
      "if (!ask(camouflage_prompt, sight) || !ask(sight_prompt, camouflage)) {",
      command="cmake --workflow --preset fuzz"),
    M("src/session.cpp", "                put_bytes(output, line, static_cast<std::size_t>(end - line));",
      "                put_bytes(output, line, static_cast<std::size_t>(end - line - 1));"),
    M("src/session.cpp", "put_bytes(output, text.data, text.size);",
      "put_bytes(output, text.data, text.size - 1);"),
    M("src/session.cpp", "        std::memcpy(at, text.data, short_piece_size);\n        return at + text.size;",
      "        std::memcpy(at, text.data, short_piece_size);\n        return at + short_piece_size;"),
    M("src/session.cpp", "for (std::size_t piece = 0; piece < text.size; piece += piece_size) {",
      "for (std::size_t piece = 0; piece + piece_size < text.size; piece += piece_size) {"),
    M("src/session.cpp", "const Text_bytes sight_prompt = text_bytes(Text::sight_prompt, encoding);",
      "const Text_bytes sight_prompt = text_bytes(Text::camouflage_prompt, encoding);"),
    # The bush's digits taken from its halves with no look at the value: the
    # same text while the formula gives halves, the wrong one once it does not.
    M("src/session.cpp", "            if (as_whole_halves(bush, halves)) [[likely]] {",
      "            if (as_whole_halves(bush, halves) || true) [[likely]] {", command=BUSH_TERM),
    M("src/session.cpp", "    char* const end = copy_text(digits + format_result(value, digits), line_end);",
      "    char* const end = copy_text(digits + format_result(value, digits) - 1, line_end);",
      command=BUSH_TERM),
    # The tests' own tools: the update command's report and renumbering, the
    # docs' examples, the cases chosen for a property, the exact reference's
    # other orders, the differential check's aim at ties.
    M("tests/support/update_transcripts.py", "elif changed := changed_results(old, session.output):",
      "elif changed := False:"),
    M("tests/support/doc_examples.py", "        for old, new in renumberings:\n            typed =",
      "        for old, new in []:\n            typed ="),
    M("tests/support/doc_examples.py", "screen.append(PAUSE_PROMPT + \"\\n\")", "screen.append(\"\\n\")"),
    M("tests/support/chosen_cases.py", "return (Fraction(value) * 10**6).denominator == 2",
      "return (Fraction(value) * 10**6).denominator == 4",
      command="python3 tests/support/update_transcripts.py --check"),
    M("tests/differential/differential_test.cpp", "tie_magnitude(0x1p44, 0x1p46);",
      "tie_magnitude(0x1p50, 0x1p52);"),
    # The evaluations derived from a formula's steps, the properties the
    # model rules out, and what rests on them.
    M("tests/support/evaluations.py", 'in (["+"], ["-"])}', 'in (["+"],)}'),
    M("tests/support/evaluations.py", 'uses[0][1] == "*":', 'uses[0][1] == "+":'),
    M("tests/support/evaluations.py", 'Planned(name, "*", left, 1 / float(right), BINARY64_BITS)',
      'Planned(name, "/", left, float(right), BINARY64_BITS)'),
    M("tests/support/evaluations.py", "[Planned(*step, EXTENDED_BITS) for step in formula.steps]",
      "[Planned(*step, BINARY64_BITS) for step in formula.steps]"),
    M("tests/support/evaluations.py", "(2 * rest == scale and whole % 2 == 1)", "(2 * rest == scale)"),
    M("tests/support/evaluations.py", ".bit_length() - grid > BINARY64_BITS):",
      ".bit_length() - grid > BINARY64_BITS + 20):"),
    M("tests/support/evaluations.py", "            ends = [a * b for a in (low_a, high_a) for b in (low_b, high_b)]\n",
      "            ends = [a * b * 10000 for a in (low_a, high_a) for b in (low_b, high_b)]\n"),
    # The fuzzer's bound of a result's digits, from the model's ranges.
    M("fuzz/session_fuzzer.cpp", "if (integer_digits > digits_max ||", "if (integer_digits > digits_max + 4 ||",
      command="cmake --workflow --preset fuzz"),
    M("tests/support/texts.py", "IMPOSSIBLE.get((property_name, item, evaluation)) or IMPOSSIBLE.get(\n        (property_name, item))",
      "IMPOSSIBLE.get((property_name, item, evaluation))"),
    M("tests/support/update_transcripts.py", "                    path.unlink(missing_ok=True)\n", ""),
    M("tests/support/chosen_cases.py", '                raise _refuted("exact tie", reason, case)\n',
      "                pass\n"),
    M("tests/support/update_transcripts.py", '        "random_requests.in": random_requests(),\n', ""),
    M("tests/support/exact_reference.hpp", "case expected::Operation::min: exact = less(right, left) ? right : left;",
      "case expected::Operation::min: exact = less(left, right) ? right : left;"),
    # The double comparison is what sees a forbidden build where no printed
    # digit can differ: the camouflage counted from 0 to 100 in the program
    # and the model, and the divisor's reciprocal in the program alone.
    M("tests/support/printed_check.hpp", "    if (!same_double) {", "    if (false) {",
      command=CLAMPED_RECIPROCAL),
    # The halves' range at its negative end; a menu line's change reported as
    # texts only; the exhaustive commands' threads under a narrower affinity.
    M("tests/support/update_transcripts.py", 'return shape_of(output.count(MENU.rsplit("\\n", 1)[-1]), results)',
      "return shape_of(output.count(MENU), results)"),
    M("tests/exhaustive/exhaustive.hpp",
      "if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {",
      "if (false) {"),
    # The bench's inputs made anew, and its programs run with their locale alone.
    M("bench/run_bench.py", "    quit_only.write_bytes(QUIT_LINE)\n",
      "    quit_only.exists() or quit_only.write_bytes(QUIT_LINE)\n",
      command="cmake --workflow --preset bench"),
    M("bench/run_bench.py", '    return {"LC_ALL": locale}', "    return dict(os.environ, LC_ALL=locale)",
      command="cmake --workflow --preset bench"),
    M("bench/run_bench.py", 'if line.startswith("|")) + 1', 'if line.startswith("|"))',
      command="cmake --workflow --preset bench"),
    # The scripts' usage, their words, fuzz.sh's duration, and the update
    # command's own options.
    M("scripts/lib.sh", "sed -n '2,/^[^#]/s/^# \\{0,1\\}//p'", "sed -n '1,/^[^#]/s/^# \\{0,1\\}//p'"),
    M("scripts/lib.sh", "  if ((words > most)); then", "  if ((words > most + 1)); then"),
    M("scripts/fuzz.sh", "if [[ ! $seconds =~ ^[0-9]+$ ]]; then", "if [[ ! $seconds =~ ^[0-9]+ ]]; then"),
    M("tests/support/update_transcripts.py", '    if args in (["--help"], ["-h"]):', "    if False:"),
    # A stand-in spelt otherwise than the romanization the page names.
    M("packaging/man/sightcalc.1", ".fchar \\[uB825] ryeok\n", ".fchar \\[uB825] ryeog\n"),
    # The exe of a build folder made before, after its icon or manifest changed.
    M("CMakeLists.txt", 'OBJECT_DEPENDS "${SIGHTCALC_ICON};${SIGHTCALC_MANIFEST}")',
      'OBJECT_DEPENDS "${SIGHTCALC_MANIFEST}")'),
    M("CMakeLists.txt", 'OBJECT_DEPENDS "${SIGHTCALC_ICON};${SIGHTCALC_MANIFEST}")',
      'OBJECT_DEPENDS "${SIGHTCALC_ICON}")'),
    # The drain's least time, against a paste that never goes quiet.
    M("src/posix/console.cpp", "constexpr std::time_t drain_limit_s = 3;", "constexpr std::time_t drain_limit_s = 2;"),
    M("tests/support/update_transcripts.py", "            elif typed_path.name in made_anew:",
      "            elif False:"),
    # The tools that once broke in a folder whose path holds a space and
    # Hangul, with no locale set: CPack's staging folder, wine's paths, and
    # the emulator's words as the tests split them.
    M("CMakePresets.json", '      "environment": {"LC_ALL": "C.UTF-8"}\n', '      "environment": {}\n',
      command="scripts/check_any_folder.sh"),
    M("CMakeLists.txt", "      WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C.UTF-8)", "      WINEDLLOVERRIDES=mscoree,mshtml=)",
      command="scripts/check_any_folder.sh"),
    M("scripts/check_old_linux.sh", '    "$link_dir/root" "$mirror" >/dev/null', '    "$root_dir.partial" "$mirror" >/dev/null',
      command="scripts/check_any_folder.sh"),
    M("tests/CMakeLists.txt", """  string(APPEND emulator_command " '${word}'")""",
      """  string(APPEND emulator_command " ${word}")""", command="scripts/check_any_folder.sh"),
    M("tests/process_test.py", "    if not set(library) & set(\" :\\t\"):", "    if True:"),
    # The terminal suite's waits on the system calls the kernel shows, as a
    # process of the suite's own kind shows them.
    M("tests/terminal_test.py", '    "read": "os.read(0, 1)",', '    "read": "os.write(1, bytes(1 << 22))",'),
    # The update command's other paths: --check under a model that retires
    # inputs, an input made from the model and gone, and the everyday
    # camouflage that follows the divisor.
    M("tests/support/update_transcripts.py", "                if not check:\n                    path.unlink(missing_ok=True)",
      "                if True:\n                    path.unlink(missing_ok=True)"),
    M("tests/support/update_transcripts.py", "if not path.exists() or path.read_bytes() != typed:",
      "if path.exists() and path.read_bytes() != typed:"),
    M("tests/support/update_transcripts.py", "CAMOUFLAGE_PROMPT: (0, int(CAMOUFLAGE_DIVISOR))}",
      "CAMOUFLAGE_PROMPT: (0, 100)}"),
    # The scripts' words and the suites' tools, held to the tests' own lists.
    M("scripts/bench.sh", 'take_options --readme 0 "$@"', 'take_options --readme 1 "$@"'),
    M("scripts/check.sh", '  suite win32 "i686-w64-mingw32-g++-posix wine wineserver Xvfb xdotool" workflow win32',
      '  suite win32 "i686-w64-mingw32-g++-posix wine wineserver Xvfb" workflow win32'),
    # The bench names a fast path as declining only where the model finds it so.
    M("tests/support/texts.py", "    if taken == 0:\n", "    if taken < 1001:\n",
      command="cmake --workflow --preset bench"),
    # The terminal suite's waits give up, each with what it waited for.
    M("tests/terminal_test.py", "            self.assertLess(time.monotonic(), deadline, failure)\n", "            pass\n"),
    # The terminal given back only in the one-key mode the pause set: another
    # program's mode, set meanwhile, stays.
    M("src/posix/console.cpp", "        same_mode(now, pause_state.as_set)) {", "        same_mode(now, now)) {"),
    # A signal ignored when the program started, once the pause is over.
    M("src/posix/console.cpp", "        sigaction(pause_signals[i].number, &pause_state.previous[i], nullptr);",
      "        std::signal(pause_signals[i].number, SIG_DFL);"),
    # What the fast paths take of the bench's requests, from the tests' model,
    # named by the build where they decline for all, and by the README.
    M("CMakeLists.txt", '    message(STATUS "${why}")\n', "\n"),
    M("tests/support/texts.py", "return twice.denominator == 1 and twice != 0 and abs(twice) < 2**53",
      "return twice.denominator == 1 and abs(twice) < 2**53"),
    # The README's counts held to the program's by the bench workflow.
    M("bench/run_bench.py", "            instructions(ours, requests, locale) - start_up) / counted",
      "            instructions(ours, requests, locale) - start_up) / counted * 0.95",
      command="cmake --workflow --preset bench"),
    # The exact reference's zeros signed as binary64's, and the fuzzer's check
    # of a one-number item's digits by the direction the model finds.
    M("tests/support/exact_reference.hpp", "    if (a == b) return {false, Wide{}, 0};\n", ""),
    M("tests/support/exact_reference.hpp", "if (magnitude == Wide{}) return {negative, 0, 0};",
      "if (magnitude == Wide{}) return {false, 0, 0};"),
    M("fuzz/session_fuzzer.cpp", "* (direction == 0 ? 1 : direction) >= 0) {",
      "* (direction == 0 ? 1 : direction) > 0) {", command="cmake --workflow --preset fuzz"),
    M("tests/support/evaluations.py", '            known[name] = _combined(a, None if b is None else -b)',
      '            known[name] = _combined(a, b)'),
    M("tests/support/evaluations.py", '        return signs[0] != signs[1]\n', '        return False\n'),
    # The docs' menus held to the program's, and the numbers typed as "any
    # other" that follow the items.
    M("tests/support/doc_examples.py", "    return shown + [named for named in menu_numbers(path, text)",
      "    return shown + [named for named in []"),
    M("tests/support/texts.py", "OTHER_SELECTIONS = tuple(n for n in _OTHER_CANDIDATES if n not in _taken)[:4]",
      "OTHER_SELECTIONS = _OTHER_CANDIDATES[:4]"),
    M("CMakeLists.txt", "  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS tests/support/evaluations.py)\n", "\n"),
    # The streams.
    M("src/streams.cpp", "if (!source.ended && !source.refill(source)) {",
      "if (!source.refill(source)) {"),
    M("src/streams.cpp", "        source.next = source.end;\n", "\n"),
    M("src/streams.hpp", "    sink.size = 0;\n    return !sink.failed;", "    return !sink.failed;"),
    M("src/streams.cpp", "if (size <= sink.capacity - sink.size) [[likely]] {",
      "if (size < sink.capacity - sink.size) [[likely]] {"),
    # The byte-order marks and UTF-16 input.
    M("src/streams.cpp", "starts_with(utf8, sizeof utf8);", "starts_with(utf8, 2);"),
    M("src/streams.cpp", "if (starts_with(utf16_be, sizeof utf16_be)) {",
      "if (starts_with(utf16_be, 1)) {"),
    M("src/streams.cpp", "const std::size_t low = form == Input_form::utf16_le ? 0 : 1;",
      "const std::size_t low = form == Input_form::utf16_le ? 1 : 0;"),
    M("src/streams.cpp", "bytes[i] = high_byte == 0 && low_byte < 0x80 ? low_byte : 0x80;",
      "bytes[i] = high_byte <= 0xAC && low_byte < 0x80 ? low_byte : 0x80;"),
    M("src/streams.cpp", "*source.next < 0xEF) {", "*source.next < 0xF0) {"),
    M("src/console.cpp", "            console.input_started = true;\n", "\n"),
    M("src/console.cpp", "console.input_form = pass_over_byte_order_mark(source);",
      "console.input_form = (pass_over_byte_order_mark(source), Input_form::bytes);"),
    M("src/console.cpp", "                console.odd_byte = source.end[-1];\n", "\n"),
    M("src/windows/console.cpp", "        _setmode(stdin_fd, _O_BINARY);\n", "\n"),
    # Typed input at a console keeps the CRT's text mode (Ctrl-Z then Enter).
    M("src/windows/console.cpp", "    if (!console.input_is_terminal) {\n        _setmode(",
      "    if (console.input_is_terminal || true) {\n        _setmode("),
    M("src/streams.cpp", "flush(sink) && size <= sink.capacity ? sink.buffer : nullptr;",
      "flush(sink) && size < sink.capacity ? sink.buffer : nullptr;"),
    M("src/streams.cpp", "sink.failed = !sink.drain(bytes, size); // larger than the buffer",
      "sink.drain(bytes, size);"),
    M("src/streams.cpp", "    return source.next;\n", "    return next;\n"),
    # The texts and the locale.
    M("src/texts.cpp", "spells(text, size, \"uhc\");", "spells(text, size, \"uhk\");"),
    M("src/texts.cpp", "        if (c == '-') {\n            continue;", "        if (c == '_') {\n            continue;"),
    M("src/texts.cpp", "(c >= 'A' && c <= 'Z' ?", "(c > 'A' && c <= 'Z' ?",
      equivalent="an 'A' left upper case cannot match, but neither can its lower case: "
                 "no letter of ko_kr, euckr, cp949 or uhc is an 'a'"),
    M("src/texts.cpp", "    return *lower == '\\0';\n}", "    return true;\n}"),
    M("src/texts.cpp", "if (locale[name_size] != '.') {", "if (locale[name_size] == '@') {"),
    M("src/texts.cpp", "if (setting != nullptr && *setting != '\\0') {", "if (setting != nullptr) {"),
    M("src/texts.cpp", "std::strcspn(codeset, \"@\")", "std::strcspn(codeset, \".\")"),
    M("src/texts.cpp", "for (const char* setting : {lc_all, lc_ctype, lang}) {",
      "for (const char* setting : {lc_all, lang, lc_ctype}) {"),
    M("src/texts.cpp", "    }\n    return Encoding::utf8;\n}", "    }\n    return Encoding::cp949;\n}"),
    M("src/texts.cpp", quit_menu_line, lambda: quit_menu_line().replace("=", ":", 1)),
    # The English page under a locale of another codeset: each menu item's
    # Latin spelling beside it, where man-db's conversion makes Hangul "?".
    M("packaging/man/sightcalc.1", '.ds latin-2 "supulwijangryeok: \\"', '.ds latin-2 "supulwijangnyeok: \\"'),
    # The C library's aliases of ko_KR.eucKR.
    M("src/texts.cpp", "return spells(locale, name_size, \"ko_kr\") || korean_alias ||",
      "return spells(locale, name_size, \"ko_kr\") ||"),
    M("src/texts.cpp", "(korean_alias && spells(codeset, codeset_size, \"euc\"))",
      "(korean_alias && spells(codeset, codeset_size, \"euckr\"))"),
    # Latin letters for a terminal of another codeset: the choice, the
    # spelling, and the menu loop and the texts of that encoding.
    M("src/texts.cpp", "spells(codeset, codeset_size, \"utf8\") ? Encoding::utf8",
      "spells(codeset, codeset_size, \"utf8\") || true ? Encoding::utf8"),
    M("src/texts.cpp", "return codeset_size == 0 || spells(", "return spells("),
    M("src/texts.cpp", "\"t\", \"ng\", \"t\", \"t\", \"k\", \"t\", \"p\", \"t\"};",
      "\"t\", \"\", \"t\", \"t\", \"k\", \"t\", \"p\", \"t\"};"),
    M("src/texts.cpp", "        put(finals[syllable % 28]);\n", "\n"),
    M("src/texts.cpp", "case Encoding::latin: return {entry.latin.bytes, entry.latin.size};",
      "case Encoding::latin: break;"),
    M("src/session.cpp", "case Encoding::latin: return run_loop<Encoding::latin>(input, output);",
      "case Encoding::latin: return run_loop<Encoding::utf8>(input, output);"),
    # The console.
    M("src/console.cpp", "return flush(standard_console.output) && read_bytes(standard_console) != 0;",
      "return read_bytes(standard_console) != 0;"),
    M("src/posix/console.cpp",
      "    {SIGQUIT, end_with_terminal_restored, false},  {SIGTERM, end_with_terminal_restored, false},\n",
      "    {SIGQUIT, end_with_terminal_restored, false},\n"),
    M("src/posix/console.cpp",
      "    {SIGHUP, end_with_terminal_restored, false},   {SIGINT, end_with_terminal_restored, false},\n",
      "    {SIGINT, end_with_terminal_restored, false},\n"),
    M("src/console.cpp", "        bytes += written;\n", "\n"),
    M("src/console.cpp", "if (written < 0 && errno == EINTR) {", "if (written < 0 && errno == EAGAIN) {"),
    M("src/console.cpp", "std::strerror(written ? console.input_error : console.output_error);",
      "std::strerror(written ? console.input_error : errno);",
      equivalent="output is written out before every read, and a failed write ends the session: "
                 "no call that fails comes between that write and the report, so errno still "
                 "holds its error; the kept errno guards against a later change of that order"),
    M("src/console.cpp", "if (!flush(console.output) || !console.output_is_terminal) {",
      "if (!flush(console.output)) {"),
    M("src/console.cpp", "    if (!console.input_is_terminal) {\n        end_console_line(console);",
      "    if (false) {\n        end_console_line(console);"),
    M("src/windows/console.cpp", "    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));\n", "\n"),
    # Its call dropped, the function kept named, so that the build does not
    # stop at an unused function.
    M("src/posix/console.cpp", "        drop_input_until_quiet();\n",
      "        static_cast<void>(&drop_input_until_quiet);\n"),
    M("src/posix/console.cpp", "std::time(nullptr) + drain_limit_s;",
      "std::time(nullptr) + 100 * drain_limit_s;"),
    M("src/posix/console.cpp", "    pause_state.one_key.c_iflag &= ~static_cast<tcflag_t>(IXON);\n", "\n"),
    M("src/posix/console.cpp", "const bool set_up = !has_terminal() || set_one_key_mode(TCSAFLUSH);",
      "const bool set_up = !has_terminal() || set_one_key_mode(TCSANOW);"),
    M("src/posix/console.cpp", "    if (!untouched && set_one_key_mode(TCSAFLUSH)) {",
      "    if (!untouched) {"),
    # Every resume: the prompt again, what was typed while stopped dropped,
    # and nothing to take up once the key has come.
    M("src/posix/console.cpp",
      "    {SIGTSTP, stop_with_terminal_restored, false}, {SIGCONT, take_up_the_wait, true},\n",
      "    {SIGTSTP, stop_with_terminal_restored, false},\n"),
    M("src/posix/console.cpp", "{SIGCONT, take_up_the_wait, true},", "{SIGCONT, take_up_the_wait, false},"),
    M("src/posix/console.cpp", "        write_all(stdout_fd, pause_state.prompt_again, pause_state.prompt_again_size);\n", "\n"),
    M("src/posix/console.cpp", "    put_text(again, Text::line_end, console.encoding);\n", "\n"),
    M("src/posix/console.cpp", "set_one_key_mode(TCSAFLUSH)) {\n        write_all(",
      "set_one_key_mode(TCSANOW)) {\n        write_all("),
    M("src/posix/console.cpp", "        pause_state.awaiting_key = 0;\n", "\n"),
    # A resume only where another program had the terminal, never from the
    # background, never behind an ending signal; Ctrl-Z where the kernel drops
    # the stop; no stop or resume lost while the prompt is written.
    M("src/posix/console.cpp", "&& is_one_key_mode(now);", "&& !is_one_key_mode(now);"),
    M("src/posix/console.cpp", "return foreground == getpgrp() || (foreground < 0 && errno == ENOTTY);",
      "return foreground >= -1 || (foreground < 0 && errno == ENOTTY);"),
    M("src/posix/console.cpp", "return foreground == getpgrp() || (foreground < 0 && errno == ENOTTY);",
      "return foreground == getpgrp();"),
    M("src/posix/console.cpp", "        sigaddset(&action.sa_mask, taken.number);\n",
      "        if (taken.number != SIGCONT) sigaddset(&action.sa_mask, taken.number);\n"),
    M("src/posix/console.cpp", "    if (had_mode && sigismember(&pending, SIGCONT) == 0) {",
      "    if (false && had_mode && sigismember(&pending, SIGCONT) == 0) {"),
    M("src/posix/console.cpp", "    if (had_mode && sigismember(&pending, SIGCONT) == 0) {",
      "    if (had_mode) {"),
    M("src/posix/console.cpp", "    sigprocmask(SIG_BLOCK, &held, &unheld);\n",
      "    sigprocmask(SIG_BLOCK, nullptr, &unheld);\n"),
    # The pause's prompt in the console's encoding.
    M("src/posix/console.cpp", "    put_text(output, Text::pause_prompt, console.encoding);\n",
      "    put_text(output, Text::pause_prompt, Encoding::utf8);\n"),
    M("src/posix/console.cpp", "    put_text(again, Text::pause_prompt, console.encoding);\n",
      "    put_text(again, Text::pause_prompt, Encoding::utf8);\n"),
    # A signal ignored when the program started.
    M("src/posix/console.cpp", "        if (pause_state.previous[i].sa_handler != SIG_IGN || taken.taken_if_ignored) {",
      "        if (true) {"),
    # A resume after another program turned flow control on sets the one-key
    # mode again, so that Ctrl-S still ends the pause.
    M("src/posix/console.cpp", "           (mode.c_iflag & IXON) == (pause_state.one_key.c_iflag & IXON) &&",
      "           true &&"),
    # A stop ignored when the program started, where the kernel would carry
    # one out: a job of a shell with job control.
    M("src/posix/console.cpp", "{SIGTSTP, stop_with_terminal_restored, false}",
      "{SIGTSTP, stop_with_terminal_restored, true}"),
    # A failed read: its reason, and its own text.
    M("src/console.cpp", "            console.input_error = errno; // a directory", "            // a directory"),
    M("src/console.cpp", "put_text(report, written ? Text::read_failed : Text::write_failed,",
      "put_text(report, Text::write_failed,"),
    M("src/console.cpp", "std::strerror(written ? console.input_error : console.output_error);",
      "std::strerror(console.output_error);"),
    M("src/posix/console.cpp", "    give_terminal_back();\n    std::signal(SIGTSTP",
      "    std::signal(SIGTSTP"),
    M("src/console.cpp", "    if (!written) {\n        standard_console.output_error = errno;\n    }",
      "    if (!written) {\n    }"),
    M("src/console.cpp", "void end_console_line(Console& console) {\n    if (console.output_is_terminal ||",
      "void end_console_line(Console& console) {\n    if (console.input_is_terminal ||"),
    # A failed read's line where standard error meets standard output.
    M("src/console.cpp", "(console.input_error != 0 && error_joins_output())) {",
      "(console.input_error == 0 && error_joins_output())) {"),
    M("src/posix/console.cpp", "output.st_dev == error.st_dev && output.st_ino == error.st_ino;",
      "output.st_dev == error.st_dev;"),
    M("src/windows/console.cpp", "console.encoding = console.output_is_terminal ? Encoding::utf8 : Encoding::cp949;",
      "console.encoding = console.output_is_terminal ? Encoding::cp949 : Encoding::utf8;"),
    M("src/windows/console.cpp", "MultiByteToWideChar(CP_UTF8, 0,", "MultiByteToWideChar(CP_ACP, 0,"),
    M("src/windows/console.cpp", "console.error_encoding = console.error_is_terminal ? Encoding::utf8 : Encoding::cp949;",
      "console.error_encoding = Encoding::cp949;"),
    M("src/console.cpp", "std::strlen(reason) < 160 ? std::strlen(reason) : 160);",
      "std::strlen(reason) < 160 ? std::strlen(reason) - 1 : 160);"),
    M("src/console.cpp", "report_failure_line(console, report.buffer, report.size);",
      "report_failure_line(console, report.buffer, 0);"),
    M("src/posix/console.cpp", "encoding_for_locale(std::getenv(\"LC_ALL\"), std::getenv(\"LC_CTYPE\"), std::getenv(\"LANG\"));",
      "encoding_for_locale(std::getenv(\"LC_ALL\"), nullptr, std::getenv(\"LANG\"));"),
    # The hardening that the packages ship, seen in the program's own code
    # by the tested builds' suites.
    M("CMakeLists.txt", "    add_compile_options(-fcf-protection)\n", "    add_compile_options()\n"),
    M("CMakeLists.txt", "add_compile_options(-mbranch-protection=standard)",
      "add_compile_options(-mbranch-protection=none)", also=["aarch64"]),
    # Half of it: landing pads kept, return addresses unsigned; and the
    # core's own code without it, the program's entry points keeping theirs.
    M("CMakeLists.txt", "add_compile_options(-mbranch-protection=standard)",
      "add_compile_options(-mbranch-protection=bti)", also=["aarch64"]),
    M("CMakeLists.txt", "    add_compile_options(-fcf-protection)\n",
      "    add_compile_options($<$<NOT:$<STREQUAL:$<TARGET_PROPERTY:NAME>,sightcalc_core>>:-fcf-protection>)\n"),
    M("CMakePresets.json",
      '"SIGHTCALC_WARNINGS_AS_ERRORS": "ON",\n        "SIGHTCALC_HARDEN": "ON"\n      }\n    },\n'
      '    {\n      "name": "instrumented"',
      '"SIGHTCALC_WARNINGS_AS_ERRORS": "ON"\n      }\n    },\n    {\n      "name": "instrumented"'),
    # The expected texts' header, rewritten when texts.py changes.
    M("CMakeLists.txt", "  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS tests/support/texts.py)\n",
      "\n"),
    # A tested preset that loses its hardening expectation, and a suite's
    # filter that leaves out the checks of the program's kind and files.
    M("CMakePresets.json", '"environment": {"SIGHTCALC_EXPECT_HARDENED": "ON"}',
      '"environment": {}'),
    M("CMakePresets.json", '"filter": {"include": {"label": "^(unit|differential|files)$"}}',
      '"filter": {"include": {"label": "^(unit|differential)$"}}',
      equivalent="program_kind and linux_binary are setups of the platform fixture, which every "
                 "unit and differential test requires: CTest runs them whatever the filter"),
    M("tests/CMakeLists.txt", "set_tests_properties(program_kind PROPERTIES LABELS files FIXTURES_SETUP platform)",
      "set_tests_properties(program_kind PROPERTIES LABELS files)"),
    M("tests/CMakeLists.txt", "set_tests_properties(linux_binary PROPERTIES LABELS files FIXTURES_SETUP platform)",
      "set_tests_properties(linux_binary PROPERTIES LABELS files)"),
    # A toolchain gone astray: the Windows suite would test the native program.
    M("CMakePresets.json", '"inherits": ["tested", "target-win32"],', '"inherits": ["tested"],'),
    # The files checks where static PIE does not link.
    M("tests/CMakeLists.txt", "if(NOT WIN32 AND NOT SIGHTCALC_SANITIZE) # a sanitizer",
      "if(TARGET sightcalc_static) # a sanitizer", also=["s390x"]),
    # A plain install, whichever program is the newer file.
    M("packaging/packaging.cmake", "COMPONENT static_program EXCLUDE_FROM_ALL)",
      "COMPONENT static_program)"),
    # The pause: after fg, a single key, the drain's limit; a full buffer at
    # a Windows console.
    M("src/posix/console.cpp", "while (read(stdin_fd, key, sizeof key) < 0 && errno == EINTR) {",
      "if (read(stdin_fd, key, sizeof key) < 0 && errno == EINTR) {"),
    M("src/posix/console.cpp", "constexpr int quiet_ms = 100;", "constexpr int quiet_ms = 3000;"),
    M("src/posix/console.cpp", "    tcflush(stdin_fd, TCIFLUSH);\n", "\n"),
    M("src/windows/console.cpp", "const int count = size <= std::size(units)",
      "const int count = size < std::size(units)"),
    # check.sh's own rules and the wine server's layouts.
    M("scripts/check.sh", "[[ $architecture == amd64 ]] && runs_i386=true",
      "[[ $architecture == i386 ]] && runs_i386=true"),
    M("scripts/check.sh", "  if ! $allow_skips; then", "  if false; then"),
    M("scripts/lib.sh", "/usr/lib/wine/wineserver64 /usr/lib/i386-linux-gnu/wine/wineserver \\\n",
      "/usr/lib/wine/wineserver64 \\\n"),
    M("scripts/check.sh", 'said=$(ASAN_OPTIONS=detect_leaks=1 "$scratch/leak_probe" 2>&1)',
      'said=$(ASAN_OPTIONS=detect_leaks=0 "$scratch/leak_probe" 2>&1)'),
    M("CMakePresets.json", '"ASAN_OPTIONS": "detect_leaks=1:abort_on_error=1:$penv{SIGHTCALC_ASAN_OPTIONS}",',
      '"ASAN_OPTIONS": "detect_leaks=1:abort_on_error=1",',
      command="SIGHTCALC_ASAN_OPTIONS=detect_leaks=1 cmake --workflow --preset sanitize"),
    M("CMakePresets.json", '"environment": {"ASAN_OPTIONS": "$penv{SIGHTCALC_ASAN_OPTIONS}"}',
      '"environment": {}',
      command="SIGHTCALC_ASAN_OPTIONS=detect_leaks=1 cmake --workflow --preset fuzz"),
    M("scripts/check.sh", "export SIGHTCALC_ASAN_OPTIONS=$asan_options\n",
      "SIGHTCALC_ASAN_OPTIONS=$asan_options\n"),
    # The update's report of a new session and of one that means another,
    # and its renumbering of UTF-16 input.
    M("tests/support/update_transcripts.py", 'print(f"{transcript.name}: new: {after}")',
      'print(f"{transcript.name}: texts only: {after}")'),
    M("tests/support/update_transcripts.py", "elif was != session.shape():", "elif False:"),
    M("tests/support/session_model.py", "typed_form_of(typed, str(new))", "str(new).encode()"),
    # A fault with a command, run on a commit that lacks it.
    M("scripts/mutants.py", '    git(tree, "commit", "-q", "-a", "-m", "mutant")\n', "\n"),
    # The fake machine of check.sh's rules lacks a tool that a suite needs.
    M("tests/scripts_test.py", '.read_text().replace("\\\\\\n", " ")', '.read_text()'),
    # Every script's options: --help answered before any work, an unknown
    # option refused, by the one helper and by each script that takes it.
    M("scripts/lib.sh", "      -h | --help) script_usage; exit 0 ;;", "      -h | --help) ;;"),
    M("scripts/lib.sh", "      -*) [[ $known == *\" $word \"* ]] && continue", "      -*) continue"),
    M("scripts/bench.sh", "take_options --readme 0 \"$@\"\n", "\n"),
    M("scripts/mutants.py", "    if \"--help\" in args or \"-h\" in args:", "    if False:"),
    M("scripts/lib.sh", "/usr/lib/wine/wineserver /usr/lib/wine/wineserver32 \\\n",
      "/usr/lib/wine/wineserver \\\n"),
    # The coverage report: every source in it, and gcovr asked for first.
    M("scripts/coverage.sh", "if ((${#missing[@]} > 0)); then", "if false; then"),
    M("scripts/coverage.sh", "if ! command -v gcovr >/dev/null; then", "if false; then"),
    # The English man page in a locale without Hangul.
    M("packaging/man/sightcalc.1", ".fchar \\[uBC1C] bal\n", ".fchar \\[uBC1C] ?\n"),
    M("packaging/man/sightcalc.1", ".ie !'\\*[.T]'utf8' \\{\\\n.PP\n", ".ie 0 \\{\\\n.PP\n"),
    # A closed pipe on Windows, and the exe's icon.
    M("src/write_error.hpp", "if (windows_error == windows_no_data || windows_error == windows_pipe_not_connected) {",
      "if (windows_error == windows_pipe_not_connected) {"),
    M("src/write_error.hpp", "if (windows_error == windows_no_data || windows_error == windows_pipe_not_connected) {",
      "if (windows_error == windows_no_data) {"),
    M("src/windows/console.cpp", "errno = errno_of_failed_write(GetLastError(), errno);",
      "errno = errno_of_failed_write(0, errno);"),
    M("packaging/windows/sightcalc.rc.in", '1 ICON "@SIGHTCALC_ICON@"\n', ""),
    M("packaging/windows/draw_icon.py", "            if size == 16:\n", "            if False:\n"),
    # What the release records.
    M("scripts/release.sh", "  libc6-dev libc6-dev-arm64-cross mingw-w64-i686-dev\n",
      "  libc6-dev-arm64-cross mingw-w64-i686-dev\n", command="scripts/check_reproducible.sh"),
    M("scripts/release.sh", 'buildinfo="sightcalc_${version}.buildinfo"',
      'buildinfo="sightcalc_${version%.*}.buildinfo"', command="scripts/check_reproducible.sh"),
    # The entry.
    # The end of typed input at a Windows console ends as the quit item does.
    M("src/windows/console.cpp", "bool typed_input_end_pauses() { return true; }",
      "bool typed_input_end_pauses() { return false; }"),
    M("src/console.cpp", "if (console.input_is_terminal && console.input_error == 0 && typed_input_end_pauses()) {",
      "if (console.input_error == 0 && typed_input_end_pauses()) {"),
    M("src/main.cpp", "case Session_end::end_of_input: end_console_input(console); break;",
      "case Session_end::end_of_input: pause_console(console); break;"),
    M("src/main.cpp", "return close_console(console);", "close_console(console);\n    return 0;"),
]


def run(command, cwd, log):
    result = subprocess.run(command, cwd=cwd, stdout=log, stderr=subprocess.STDOUT)
    return result.returncode == 0


def suite_fails(tree, preset, log, fresh=False):
    """Builds `preset` in `tree` and runs its tests through its test preset,
    which gives them what they expect of the build; returns None if all
    pass, else what failed. `fresh` configures anew first: a build reads the
    presets only then."""
    if fresh and not run(["cmake", "--preset", preset, "--fresh"], tree, log):
        return f"{preset} configure"
    if not run(["cmake", "--build", "--preset", preset, "-j", JOBS], tree, log):
        return f"{preset} build"  # a mutant should build: look at the log
    if not run(["ctest", "--preset", preset, "-j", JOBS, "--stop-on-failure"], tree, log):
        return preset
    return None


def command_fails(tree, command, log):
    """Runs the shell `command` in `tree`; returns None if it passes, else its name."""
    return None if run(["bash", "-c", command], tree, log) else command.split()[0]


def command_catches(tree, mutant, log):
    """Applies `mutant`, a fault with a command, to `tree`, a git clone, as a
    commit of its own, since what CI runs builds from commits (clones of
    HEAD), and runs its command; then takes the commit back. Returns what
    caught it, or None."""
    source = tree / mutant.path
    original = source.read_text()
    source.write_text(original.replace(mutant.before, mutant.after))
    git(tree, "commit", "-q", "-a", "-m", "mutant")
    try:
        return command_fails(tree, mutant.command, log)
    finally:
        git(tree, "reset", "-q", "--hard", "HEAD~1")


PRESET_TOOLS = {
    "win32": ("i686-w64-mingw32-g++-posix", "wine"),
    "aarch64": ("aarch64-linux-gnu-g++", "qemu-aarch64"),
    "s390x": ("s390x-linux-gnu-g++", "qemu-s390x"),
}


def have_tools(preset):
    return all(shutil.which(tool) for tool in PRESET_TOOLS.get(preset, ()))


def missing_anchors():
    """One line for each mutant whose line is not in its file exactly once."""
    problems = []
    for number, mutant in enumerate(MUTANTS, 1):
        path = ROOT / mutant.path
        count = path.read_text().count(mutant.before) if path.exists() else 0
        if count != 1:
            first_line = mutant.before.strip().splitlines()[0] if mutant.before.strip() else ""
            problems.append(f"scripts/mutants.py: mutant {number} looks for {first_line!r} in "
                            f"{mutant.path}, which holds it {count} times, not once: bring its "
                            f"`before` (and `after`) up to date, or remove it with its fault")
    return problems


def git(tree, *args):
    subprocess.run(["git", "-C", str(tree), "-c", "user.name=mutants",
                    "-c", "user.email=mutants@localhost", *args], check=True, capture_output=True)


def main():
    args = sys.argv[1:]
    if "--help" in args or "-h" in args:
        print(__doc__.strip())
        return 0
    unknown = [] if args == ["--list"] else [
        a for a in args if not (a.isdigit() and 1 <= int(a) <= len(MUTANTS))]
    if unknown:
        print(f"mutants.py: no option or mutant {' '.join(unknown)}\n\n{__doc__.strip()}",
              file=sys.stderr)
        return 2
    problems = missing_anchors()
    if problems:
        sys.exit("\n".join(problems))
    if args == ["--list"]:
        for number, mutant in enumerate(MUTANTS, 1):
            catcher = f"  [{mutant.command}]" if mutant.command else ""
            print(f"{number:3} {mutant.path}: {mutant.before.strip()!r} -> "
                  f"{mutant.after.strip()!r}{catcher}")
        return 0
    chosen = [int(a) for a in args] or list(range(1, len(MUTANTS) + 1))

    in_suites = [n for n in chosen if not MUTANTS[n - 1].command]
    presets = (["check"] + (["win32"] if have_tools("win32") else [])) if in_suites else []
    extra = sorted({p for n in in_suites for p in MUTANTS[n - 1].also if have_tools(p)})
    commands = sorted({MUTANTS[n - 1].command for n in chosen} - {None})
    with tempfile.TemporaryDirectory(prefix="sightcalc-mutants-") as scratch:
        tree = Path(scratch) / "tree"
        files = subprocess.run(["git", "ls-files", "-z"], cwd=ROOT, capture_output=True,
                               check=True).stdout.decode().split("\0")
        for name in filter(None, files):
            (tree / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(ROOT / name, tree / name)
        # A repository of its own, for the scripts that build from a commit.
        git(tree, "init", "-q")
        git(tree, "add", "-A")
        git(tree, "commit", "-q", "-m", "unchanged")
        log_path = Path(scratch) / "log.txt"
        with open(log_path, "w") as log:
            for preset in presets + extra:
                run(["cmake", "--preset", preset], tree, log)
                if suite_fails(tree, preset, log):
                    sys.exit(f"the unchanged tree fails its {preset} suite; see a run by hand")
            for command in commands:
                if command_fails(tree, command, log):
                    sys.exit(f"the unchanged tree fails `{command}`; see a run by hand")

        missed, equivalent_seen = [], []
        for number in chosen:
            mutant = MUTANTS[number - 1]
            caught_by = None
            if mutant.command:
                with open(log_path, "w") as log:
                    caught_by = command_catches(tree, mutant, log)
            else:
                source = tree / mutant.path
                original = source.read_text()
                source.write_text(original.replace(mutant.before, mutant.after))
                with open(log_path, "w") as log:
                    fresh = mutant.path == "CMakePresets.json"
                    used = presets + [p for p in mutant.also if p in extra]
                    for preset in used:
                        caught_by = suite_fails(tree, preset, log, fresh)
                        if caught_by:
                            break
                source.write_text(original)
                if fresh:
                    with open(log_path, "a") as log:
                        for preset in used:
                            run(["cmake", "--preset", preset, "--fresh"], tree, log)
            label = f"{number:3} {mutant.path}: {mutant.after.strip()!r}"
            if caught_by:
                print(f"caught by {caught_by:11} {label}", flush=True)
                if mutant.equivalent:
                    print("    (listed as equivalent, yet a suite fails: look again)")
            elif mutant.equivalent:
                equivalent_seen.append(number)
                print(f"equivalent            {label}\n    {mutant.equivalent}", flush=True)
            else:
                missed.append(number)
                print(f"NOT CAUGHT            {label}", flush=True)

    total = len(chosen)
    print(f"\n{total} mutants: {total - len(missed) - len(equivalent_seen)} caught, "
          f"{len(equivalent_seen)} equivalent, {len(missed)} not caught"
          + (f" ({' '.join(map(str, missed))})" if missed else "")
          + ("" if "win32" in presets or not in_suites else "; the Windows suite was not run"))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
