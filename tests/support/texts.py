"""The calculator's texts and the shape of its menu, as the tests expect them.

Every driver, generator and test takes them from here, the C++ tests too:
the build writes their header from this file (`texts.py HEADER`). They are
written out from what the user must see, never read from the program's
sources: a test that took its expectation from the code under test would
catch nothing.
"""
import sys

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

# Numbers that are neither an item nor the quit item, which the transcripts
# type as "any other number": a new item must not take one over.
OTHER_SELECTIONS = (0, 4, -1, 1000)

# Each calculating item: the prompts it asks, in order, and its result's label.
ITEMS = {
    DISTANCE_ITEM: ((SIGHT_PROMPT, CAMOUFLAGE_PROMPT), DISTANCE_LABEL),
    BUSH_ITEM: ((SIGHT_PROMPT,), BUSH_LABEL),
}


def result_line(item, digits):
    """The whole exchange of `item` after its selection, answered at once:
    its prompts back to back, then its result line with `digits`."""
    prompts, label = ITEMS[item]
    return "".join(prompts) + label + digits + "\n"


def failure_line(reason):
    """The line on standard error when the output could not be written."""
    return WRITE_FAILED + reason + "\n"


def line_of(*numbers, end="\n"):
    """The bytes of one line of input that holds `numbers`."""
    return (" ".join(map(str, numbers)) + end).encode()


QUIT_LINE = line_of(QUIT_ITEM)

_taken = set(ITEMS) | {QUIT_ITEM}
assert not _taken & set(OTHER_SELECTIONS), (
    f"tests/support/texts.py: OTHER_SELECTIONS holds {sorted(_taken & set(OTHER_SELECTIONS))}, "
    "now an item or the quit item: replace it there with a number that is neither, then run "
    "tests/support/update_transcripts.py")


def cpp_literal(data):
    """`data`, bytes, as a C++ string literal of hex escapes, in pieces so that
    no escape swallows the next byte."""
    return " ".join(f'"\\x{byte:02x}"' for byte in data) if data else '""'


def cpp_header():
    """The C++ tests' header: the same texts as literals in each encoding,
    their bytes worked out here by Python's own codecs, never by the compiler
    whose conversion the tests check."""
    texts = {"menu": MENU, "sight_prompt": SIGHT_PROMPT, "camouflage_prompt": CAMOUFLAGE_PROMPT,
             "distance_label": DISTANCE_LABEL, "bush_label": BUSH_LABEL,
             "pause_prompt": PAUSE_PROMPT, "write_failed": WRITE_FAILED}
    lines = ["// Written by tests/support/texts.py, from its texts: edit them there.",
             "#pragma once", "", "namespace expected {", "",
             f"inline constexpr int distance_item = {DISTANCE_ITEM};",
             f"inline constexpr int bush_item = {BUSH_ITEM};",
             f"inline constexpr int quit_item = {QUIT_ITEM};",
             "inline constexpr int other_selections[] = {"
             + ", ".join(map(str, OTHER_SELECTIONS)) + "};", ""]
    lines.append("// Plain literals: a unit compiled with -fexec-charset=CP949 gets them in")
    lines.append("// code page 949, any other in UTF-8.")
    for name, text in texts.items():
        literal = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
        lines.append(f'inline constexpr char {name}[] = "{literal}";')
    lines += ["", "// Their bytes in each encoding, byte for byte."]
    for name, text in texts.items():
        for suffix, encoding in (("utf8", "utf-8"), ("cp949", "cp949")):
            lines.append(f"inline constexpr char {name}_{suffix}[] = "
                         f"{cpp_literal(text.encode(encoding))};")
    lines += ["", "} // namespace expected", ""]
    return "\n".join(lines)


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
