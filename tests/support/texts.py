"""The calculator's texts and its menu's items, each with what it computes,
as the tests expect them.

Every driver, generator and test takes them from here, the C++ tests and the
fuzzer too: the build writes their header from this file (`texts.py
HEADER`). They are written out from what the user must see, never read from
the program's sources: a test that took its expectation from the code under
test would catch nothing.
"""
import sys
from collections import namedtuple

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

# The model's constants, as the tests hold them: the sight floor of each
# formula, what the camouflage is a share of (it is given in percent), and
# what a bush gives for each point of sight above its floor.
DISTANCE_SIGHT_FLOOR = 50
CAMOUFLAGE_DIVISOR = 100.0
BUSH_SIGHT_FLOOR = 50
BUSH_FACTOR = 0.5

# Numbers that are neither an item nor the quit item, which the transcripts
# type as "any other number": a new item must not take one over.
OTHER_SELECTIONS = (0, 4, -1, 1000)


# The items' formulas as binary64 operations in the program's order, Python's
# floats being binary64; the numbers read are whole 32-bit numbers.
def detection_distance(sight, camouflage):
    return float(sight) - (float(camouflage) / CAMOUFLAGE_DIVISOR) * float(
        sight - DISTANCE_SIGHT_FLOOR)


def camouflage_per_bush(sight):
    return float(sight - BUSH_SIGHT_FLOOR) * BUSH_FACTOR


# Each calculating item: the prompts it asks, in order, its result's label,
# and its formula, which takes the numbers read at the prompts.
Item = namedtuple("Item", "prompts label formula")
ITEMS = {
    DISTANCE_ITEM: Item((SIGHT_PROMPT, CAMOUFLAGE_PROMPT), DISTANCE_LABEL, detection_distance),
    BUSH_ITEM: Item((SIGHT_PROMPT,), BUSH_LABEL, camouflage_per_bush),
}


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

_taken = set(ITEMS) | {QUIT_ITEM}
assert not _taken & set(OTHER_SELECTIONS), (
    f"tests/support/texts.py: OTHER_SELECTIONS holds {sorted(_taken & set(OTHER_SELECTIONS))}, "
    "now an item or the quit item: replace it there with a number that is neither, then run "
    "tests/support/update_transcripts.py")


def odd_parts(value, name):
    """`value`, a positive double, as an odd whole mantissa and a power of two,
    as the C++ tests' exact reference takes it, which has no floating point."""
    numerator, denominator = value.as_integer_ratio()
    assert numerator > 0, (f"tests/support/texts.py: {name} = {value!r}: the exact reference "
                           "(tests/support/exact_reference.hpp) takes positive constants only")
    exponent = -(denominator.bit_length() - 1)
    while numerator % 2 == 0:
        numerator //= 2
        exponent += 1
    return numerator, exponent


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
        mantissa, exponent = odd_parts(value, name.upper())
        lines += [f"inline constexpr double {name} = {value.hex()}; // {value!r}",
                  f"inline constexpr std::uint64_t {name}_mantissa = {mantissa};",
                  f"inline constexpr int {name}_exponent = {exponent};"]
    lines += ["inline constexpr int other_selections[] = {"
              + ", ".join(map(str, OTHER_SELECTIONS)) + "};", ""]
    lines.append("// Plain literals: a unit compiled with -fexec-charset=CP949 gets them in")
    lines.append("// code page 949, any other in UTF-8.")
    for name, text in texts.items():
        literal = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
        lines.append(f'inline constexpr char {name}[] = "{literal}";')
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
    lines += ["", "} // namespace expected", ""]
    return "\n".join(lines)


ENCODINGS = (("utf8", "utf-8"), ("cp949", "cp949"))


if __name__ == "__main__":
    header = cpp_header()
    try:
        with open(sys.argv[1]) as existing:
            unchanged = existing.read() == header
    except OSError:
        unchanged = False
    if not unchanged:  # an unchanged header rebuilds nothing
        with open(sys.argv[1], "w") as out:
            out.write(header)
