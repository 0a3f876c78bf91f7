"""The calculator's texts and its menu's items, each with what it computes,
as the tests expect them.

Every driver, generator and test takes them from here, the C++ tests and the
fuzzer too: the build writes their header from this file (`texts.py
HEADER`). They are written out from what the user must see, never read from
the program's sources: a test that took its expectation from the code under
test would catch nothing.
"""
import codecs
import math
import sys
from collections import namedtuple
from fractions import Fraction

from evaluations import (EVALUATIONS, FORBIDDEN, Formula, derived_impossible, direction, plan,
                         result_digits_max)

# The menu's items, by the number the user types.
DISTANCE_ITEM = 1
BUSH_ITEM = 2
QUIT_ITEM = 3

MENU = "\n1:발견거리\n2:수풀위장력\n3=끝내기\n유형선택:"
SIGHT_PROMPT = "본인시야:"
CAMOUFLAGE_PROMPT = "상대위장:"
DISTANCE_LABEL = "발견거리="
BUSH_LABEL = "수풀하나당 위장력 "
PAUSE_PROMPT = "계속하려면 아무 키나 누르십시오 . . ."
WRITE_FAILED = "sightcalc: 표준 출력에 쓰지 못했습니다: "
READ_FAILED = "sightcalc: 표준 입력을 읽지 못했습니다: "

# For a terminal whose codeset is neither UTF-8 nor Korean's, the texts come
# in Latin letters: each Hangul syllable as the Revised Romanization of Korean
# spells it written alone, its initial, its vowel and its final consonant, as
# the romanization's tables give them (a final as it sounds at the end of a
# word); "_" stands for none.
ROMAN_INITIALS = "g kk n d tt r m b pp s ss _ j jj ch k t p h".split()
ROMAN_VOWELS = "a ae ya yae eo e yeo ye o wa wae oe yo u wo we wi yu eu ui i".split()
ROMAN_FINALS = "_ k k k n n n t l k m l l l p l m p p t t ng t t k t p t".split()


def romanized(text):
    """`text` with each Hangul syllable in Latin letters (발 bal, 력 ryeok,
    끝 kkeut), the rest as it is."""
    def syllable(character):
        index = ord(character) - 0xAC00
        if not 0 <= index < 11172:
            return character
        initial, vowel, final = index // 588, index // 28 % 21, index % 28
        return (ROMAN_INITIALS[initial] + ROMAN_VOWELS[vowel] + ROMAN_FINALS[final]).replace("_", "")
    return "".join(map(syllable, text))


# The codec of the texts in Latin letters, in ASCII bytes, read back as ASCII.
LATIN_CODEC = "sightcalc-latin"


def _latin_codec(name):
    if name != LATIN_CODEC.replace("-", "_"):
        return None
    return codecs.CodecInfo(lambda text, errors="strict": (romanized(text).encode("ascii", errors),
                                                           len(text)),
                            lambda data, errors="strict": codecs.ascii_decode(data, errors),
                            name="sightcalc-latin")


codecs.register(_latin_codec)

# The model's constants, as the tests hold them: the sight floor of each
# formula, what the camouflage is a share of (it is given in percent), and
# what a bush gives for each point of sight above its floor.
DISTANCE_SIGHT_FLOOR = 50
CAMOUFLAGE_DIVISOR = 100.0
BUSH_SIGHT_FLOOR = 50
BUSH_FACTOR = 0.5


# The items' formulas, each once, as its steps in the program's order: a step
# is (name, operation, left, right), an operand an input's name, an earlier
# step's name or a constant. The program rounds each step to binary64; every
# other evaluation that the tests hold it against (evaluations.py: a fused
# multiply-add, wider steps, multiplying first, the divisor's reciprocal) is
# derived from these steps, in Python and in the C++ tests' exact reference.
detection_distance = Formula("detection_distance", ("sight", "camouflage"), (
    ("above", "-", "sight", DISTANCE_SIGHT_FLOOR),
    ("share", "/", "camouflage", CAMOUFLAGE_DIVISOR),
    ("hidden", "*", "share", "above"),
    ("distance", "-", "sight", "hidden"),
))
camouflage_per_bush = Formula("camouflage_per_bush", ("sight",), (
    ("above", "-", "sight", BUSH_SIGHT_FLOOR),
    ("bush", "*", "above", BUSH_FACTOR),
))


# Each calculating item: the prompts it asks, in order, its result's label,
# and its formula, which takes the numbers read at the prompts.
Item = namedtuple("Item", "prompts label formula")
ITEMS = {
    DISTANCE_ITEM: Item((SIGHT_PROMPT, CAMOUFLAGE_PROMPT), DISTANCE_LABEL, detection_distance),
    BUSH_ITEM: Item((SIGHT_PROMPT,), BUSH_LABEL, camouflage_per_bush),
}

# What the formulas above make impossible, each with the reason, keyed by
# (property, item) or (property, item, evaluation): "tie", a result exactly
# halfway between two six-decimal texts; "digits", a result printed otherwise
# under a forbidden evaluation. A search for such a case then only checks that
# none turns up, and what rested on it (a transcript, a unit case) is retired
# with the reason; a case found after all refutes the reason.
IMPOSSIBLE = {}

PROPERTIES = ("tie", "digits", "double")  # "double": a result of another double


def impossible(property_name, item, evaluation=None):
    """Why `property_name` cannot hold for `item` (under `evaluation`), as
    IMPOSSIBLE says, or as the formula's shape shows for another double or
    other digits (evaluations.derived_impossible); None where nothing rules
    it out."""
    assert property_name in PROPERTIES, property_name
    reason = IMPOSSIBLE.get((property_name, item, evaluation)) or IMPOSSIBLE.get(
        (property_name, item))
    if reason is None and property_name != "tie":
        reason = derived_impossible(ITEMS[item].formula).get(evaluation)
    return reason


def result_line(item, digits):
    """The whole exchange of `item` after its selection, answered at once:
    its prompts back to back, then its result line with `digits`."""
    return "".join(ITEMS[item].prompts) + ITEMS[item].label + digits + "\n"


def failure_line(reason, failed=WRITE_FAILED):
    """The line on standard error when the output could not be written, or
    with `failed` READ_FAILED, when the input could not be read."""
    return failed + reason + "\n"


def line_of(*numbers, end="\n"):
    """The bytes of one line of input that holds `numbers`."""
    return (" ".join(map(str, numbers)) + end).encode()


QUIT_LINE = line_of(QUIT_ITEM)

# Numbers that are neither an item nor the quit item, which the transcripts
# type as "any other number": the first four of these that none takes, so
# that a new item, or the quit item moved, leaves them other by itself (the
# update command then writes the input made from them anew).
_OTHER_CANDIDATES = (0, 4, -1, 1000, 5, 999, -2, 6, 7, 8)
_taken = set(ITEMS) | {QUIT_ITEM}
OTHER_SELECTIONS = tuple(n for n in _OTHER_CANDIDATES if n not in _taken)[:4]


def odd_parts(value):
    """`value`, a double or a whole number, as a sign, an odd whole mantissa
    and a power of two (0 as 0, 0, 0), as the C++ tests' exact reference
    takes it, which has no floating point."""
    numerator, denominator = Fraction(value).as_integer_ratio()
    if numerator == 0:  # -0.0 keeps its sign
        return isinstance(value, float) and math.copysign(1, value) < 0, 0, 0
    exponent = -(denominator.bit_length() - 1)
    magnitude = abs(numerator)
    while magnitude % 2 == 0:
        magnitude //= 2
        exponent += 1
    return numerator < 0, magnitude, exponent


def plain_literal(text):
    """`text` as a plain C++ string literal."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def cpp_literal(data):
    """`data`, bytes, as a C++ string literal of hex escapes, in pieces so that
    no escape swallows the next byte."""
    return " ".join(f'"\\x{byte:02x}"' for byte in data) if data else '""'


def cpp_header():
    """The C++ tests' header: the item numbers, and the same texts as literals
    in each encoding, their bytes worked out here by Python's own codecs, never
    by the compiler whose conversion the tests check; then the calculating
    items in each encoding. Every text, number and constant above is in it by
    its name, lower-cased."""
    names = {name: value for name, value in globals().items() if name.isupper()}
    texts = {name.lower(): value for name, value in names.items() if isinstance(value, str)}
    numbers = {name.lower(): value for name, value in names.items() if type(value) is int}
    doubles = {name.lower(): value for name, value in names.items() if type(value) is float}
    name_of = {text: name for name, text in texts.items()}
    lines = ["// Written by tests/support/texts.py, from its texts: edit them there.",
             "#pragma once", "", "#include <cstddef>", "#include <cstdint>",
             "#include <string_view>", "", "namespace expected {", ""]
    lines += [f"inline constexpr int {name} = {number};" for name, number in numbers.items()]
    lines += ["", "// Each double constant, and its exact parts: an odd mantissa times a power",
              "// of two, for the exact reference, which has no floating point."]
    for name, value in doubles.items():
        _, mantissa, exponent = odd_parts(value)
        lines += [f"inline constexpr double {name} = {value.hex()}; // {value!r}",
                  f"inline constexpr std::uint64_t {name}_mantissa = {mantissa};",
                  f"inline constexpr int {name}_exponent = {exponent};"]
    lines += ["inline constexpr int other_selections[] = {"
              + ", ".join(map(str, OTHER_SELECTIONS)) + "};", ""]
    lines.append("// Plain literals: a unit compiled with -fexec-charset=CP949 gets them in")
    lines.append("// code page 949, any other in UTF-8.")
    for name, text in texts.items():
        lines.append(f'inline constexpr char {name}[] = {plain_literal(text)};')
    lines += ["", "// Their bytes in each encoding, byte for byte."]
    for name, text in texts.items():
        for suffix, encoding in ENCODINGS:
            lines.append(f"inline constexpr char {name}_{suffix}[] = "
                         f"{cpp_literal(text.encode(encoding))};")
    most_prompts = max(len(item.prompts) for item in ITEMS.values())
    lines += ["", "// A calculating item in one encoding: the number that selects it, the",
              "// prompts it asks in order, and its result's label.",
              "struct Item {", "    int number;", "    std::size_t prompt_count;",
              f"    std::string_view prompts[{most_prompts}]; // the first prompt_count of them",
              "    std::string_view label;", "};"]

    def view(name):
        return f"std::string_view({name}, sizeof {name} - 1)"

    for suffix, _ in ENCODINGS:
        lines.append(f"inline constexpr Item items_{suffix}[] = {{")
        for number, item in ITEMS.items():
            prompts = ", ".join(view(f"{name_of[prompt]}_{suffix}") for prompt in item.prompts)
            lines.append(f"    {{{number}, {len(item.prompts)}, {{{prompts}}}, "
                         f"{view(f'{name_of[item.label]}_{suffix}')}}},")
        lines.append("};")
    lines += plans_header()
    lines += ["", "} // namespace expected", ""]
    return "\n".join(lines)


OPERATION_NAMES = {"+": "add", "-": "subtract", "*": "multiply", "/": "divide", "min": "min",
                   "max": "max"}


def plans_header():
    """The C++ lines of every item's formula as each evaluation plans it, and
    of what IMPOSSIBLE says, for the exact reference to interpret."""
    # Room for eight steps at least: the exact reference's own unit test
    # takes a plan of every operation.
    most_steps = max(8, *(len(item.formula.steps) for item in ITEMS.values()))
    lines = ["", "// Every item's formula as each evaluation takes its steps",
             "// (tests/support/evaluations.py): the exact reference interprets them.",
             "enum class Evaluation { " + ", ".join(EVALUATIONS) + " };",
             f"inline constexpr int evaluation_count = {len(EVALUATIONS)};",
             "inline constexpr const char* evaluation_names[] = {"
             + ", ".join(f'"{description}"' for description, _ in EVALUATIONS.values()) + "};",
             "enum class Operation { " + ", ".join(OPERATION_NAMES.values()) + " };",
             "// An input by its index, an earlier step by its index, or a constant,",
             "// +-mantissa * 2^exponent with an odd mantissa (0 as 0).",
             "struct Operand {", "    enum Kind { input, step, constant } kind;", "    int index;",
             "    bool negative;", "    std::uint64_t mantissa;", "    int exponent;", "};",
             "// A step's exact result rounded to `bits` bits, or kept exact where 0.",
             "struct Step {", "    Operation operation;", "    Operand left, right;",
             "    int bits;", "};",
             f"inline constexpr int steps_max = {most_steps};",
             "struct Plan {", "    int item;", "    Evaluation evaluation;", "    int input_count;",
             "    int step_count;", "    Step steps[steps_max];", "};",
             "inline constexpr Plan plans[] = {"]
    for number, item in ITEMS.items():
        formula = item.formula
        for evaluation in EVALUATIONS:
            planned = plan(formula, evaluation)
            made = {step.name: index for index, step in enumerate(planned)}

            def operand(value):
                if isinstance(value, str):
                    if value in formula.inputs:
                        return f"{{Operand::input, {formula.inputs.index(value)}, false, 0, 0}}"
                    return f"{{Operand::step, {made[value]}, false, 0, 0}}"
                negative, mantissa, exponent = odd_parts(value)
                return (f"{{Operand::constant, 0, {str(negative).lower()}, {mantissa}u, "
                        f"{exponent}}} /* {value!r} */")

            steps = ", ".join(
                f"{{Operation::{OPERATION_NAMES[step.operation]}, {operand(step.left)}, "
                f"{operand(step.right)}, {step.bits or 0}}}" for step in planned)
            lines.append(f"    {{{number}, Evaluation::{evaluation}, {len(formula.inputs)}, "
                         f"{len(planned)}, {{{steps}}}}},")
    lines += ["};", "", "// The most whole digits each item's printed result can have, from its",
              "// steps' ranges (evaluations.result_digits_max).",
              "inline constexpr std::size_t result_digits_max(int item) {", "    switch (item) {"]
    lines += [f"    case {number}: return {result_digits_max(item.formula)};"
              for number, item in ITEMS.items()]
    lines += ["    }", "    return 0;", "}", "",
              "// Which way each item's result goes as its one input grows, from its",
              "// steps (evaluations.direction): 1 never down, -1 never up, 0 never",
              "// moves, 2 where the steps do not show it.",
              "inline constexpr int result_direction(int item) {", "    switch (item) {"]
    lines += [f"    case {number}: return {2 if direction(item.formula) is None else direction(item.formula)};"
              for number, item in ITEMS.items()]
    lines += ["    }", "    return 2;", "}", "", "inline constexpr int inputs_max = "
              f"{max(len(item.formula.inputs) for item in ITEMS.values())};", "",
              "// What the formulas make impossible, with the reason: the property",
              "// (\"tie\", \"digits\" or \"double\"), the item, and the evaluation, or -1 for",
              "// the result itself; from IMPOSSIBLE, and from the formulas' shapes.",
              "struct Impossible {", "    const char* property;", "    int item;",
              "    int evaluation;", "    const char* reason;", "};",
              "inline constexpr Impossible impossible[] = {"]
    evaluation_index = {name: index for index, name in enumerate(EVALUATIONS)}
    for number in ITEMS:
        for property_name in PROPERTIES:
            for evaluation in [None] if property_name == "tie" else FORBIDDEN:
                reason = impossible(property_name, number, evaluation)
                if reason is not None:
                    index = -1 if evaluation is None else evaluation_index[evaluation]
                    lines.append(f'    {{"{property_name}", {number}, {index}, '
                                 f'{plain_literal(reason)}}},')
    lines += ['    {"", 0, 0, ""}, // none', "};"]
    return lines


def program_header():
    """The C++ tests' call of the program's function of each calculating
    item, by the item's number, with the numbers read at its prompts."""
    lines = ["// Written by tests/support/texts.py, from its items: edit them there.",
             "#pragma once", "", "#include <cstdint>", "#include <cstdlib>", "",
             "#include \"visibility.hpp\"", "", "namespace expected {", "",
             "inline double program_result(int item, const std::int32_t* inputs) {",
             "    switch (item) {"]
    for number, item in ITEMS.items():
        arguments = ", ".join(f"inputs[{i}]" for i in range(len(item.formula.inputs)))
        lines.append(f"    case {number}: return {item.formula.function}({arguments});")
    lines += ["    }", "    std::abort();", "}", "", "} // namespace expected", ""]
    return "\n".join(lines)


ENCODINGS = (("utf8", "utf-8"), ("cp949", "cp949"), ("latin", LATIN_CODEC))

# The sights that the bench types for item 2, from the first to the last.
BENCH_BUSH_SIGHTS = (0, 1000)


def whole_halves(value):
    """Whether the menu loop takes `value`'s digits from its halves: a whole
    number of halves, not zero, below 2^53 halves in magnitude (zero of
    either sign goes to the general digits, which keep -0.0's sign)."""
    twice = Fraction(value) * 2
    return twice.denominator == 1 and twice != 0 and abs(twice) < 2**53


def fast_paths():
    """What the program's fast paths take of the bench's requests, as this
    model finds it from the formulas: the line that the README's benchmark
    carries after "Fast paths: ", then a line for each fast path that
    declines for some of them, with the reason."""
    first, last = BENCH_BUSH_SIGHTS
    sights = range(first, last + 1)
    bush = ITEMS[BUSH_ITEM].formula
    taken = sum(whole_halves(bush(sight)) for sight in sights)
    span = f"{len(sights):,} sights ({first:,} to {last:,})"
    if taken == 0:
        return [f"none: item 2's declines for all of the bench's {span}, at the cost of its "
                "check"], [
            "Fast path declines for every value: item 2's digits come from twice its value "
            "only where that is a whole number other than 0 (as_whole_halves, "
            f"src/result_format.hpp), and {bush.function} gives one for none of "
            f"the bench's {span}"]
    return [f"item 2's digits from twice its value, an integer, for {taken:,} of the bench's "
            f"{span}"], []


def write_header(path, header):
    try:
        with open(path) as existing:
            unchanged = existing.read() == header
    except OSError:
        unchanged = False
    if not unchanged:  # an unchanged header rebuilds nothing
        with open(path, "w") as out:
            out.write(header)


if __name__ == "__main__":
    # texts.py HEADER [PROGRAM_HEADER] | texts.py --fast-paths
    if sys.argv[1:] == ["--fast-paths"]:
        line, reasons = fast_paths()
        print("\n".join(line + reasons))
        sys.exit()
    write_header(sys.argv[1], cpp_header())
    if len(sys.argv) > 2:
        write_header(sys.argv[2], program_header())
