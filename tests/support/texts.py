"""The calculator's texts and the shape of its menu, as the tests expect them.

Every driver, generator and test takes them from here. They are written out
from what the user must see, never read from the program's sources: a test
that took its expectation from the code under test would catch nothing.
"""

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
