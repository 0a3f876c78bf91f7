"""The examples in the docs that show the calculator at work, found in the
docs themselves, each with what it types and the part of its doc that shows
what the calculator writes: a session at a terminal (a block that begins with
"$ sightcalc", its input in a comment before it), the results of a piped
`printf` command (the man pages' block after it), and the few results that
the prose quotes (PROSE, with their input), and the number before each menu
item that a doc names (as the program's menu gives it). The tests run each through the
program; the update command writes the shown part from the tests' own model,
as it does the transcripts, and `--renumber` types new selection numbers into
the commands and the sessions' comments.
"""
import re
from pathlib import Path

from session_model import Session, renumbered
from texts import DISTANCE_ITEM, ITEMS, MENU, PAUSE_PROMPT, QUIT_LINE, line_of

ROOT = Path(__file__).resolve().parents[2]
# The docs whose examples show results, and those that only type commands.
DOCS = ("README.md", "packaging/README.txt", "packaging/man/sightcalc.1",
        "packaging/man/ko/sightcalc.1")
COMMAND_DOCS = DOCS + ("DEVELOPING.md",)

# The results that the prose quotes: the doc, the text just before the
# result line, the item, and the input that gives it.
PROSE = (
    ("README.md", "`", DISTANCE_ITEM, line_of(DISTANCE_ITEM) + b"1,000\n30\n" + QUIT_LINE),
    ("packaging/README.txt", "-> ", DISTANCE_ITEM, line_of(DISTANCE_ITEM, 400, 30) + QUIT_LINE),
)

PROMPTS = sorted({MENU, *(prompt for item in ITEMS.values() for prompt in item.prompts)},
                 key=len, reverse=True)
NUMBER = r"-?[0-9]+\.[0-9]{6}"


def is_roff(path):
    return path.endswith(".1")


def shown_in(path, text):
    """`text` as `path` writes it: a man page's minus signs escaped, and the
    English page's Hangul as groff's \\[uXXXX], which any terminal can take."""
    if not is_roff(path):
        return text
    text = text.replace("-", "\\-")
    if "/ko/" in path:
        return text
    return "".join(c if ord(c) < 0x80 else f"\\[u{ord(c):04X}]" for c in text)


def printf_escapes(path):
    """How `path` writes a printf command's quote and its newline escape."""
    return (r"\(aq", r"\en") if is_roff(path) else ("'", r"\n")


def plain(path, text):
    """`text` of `path` as the reader sees it: shown_in undone."""
    if not is_roff(path):
        return text
    return re.sub(r"\\\[u([0-9A-F]{4})\]", lambda code: chr(int(code[1], 16)),
                  text.replace("\\-", "-"))


def line_at(text, offset):
    return text.count("\n", 0, offset) + 1


def at_terminal(output, typed):
    """`output`, as the calculator writes it through pipes for `typed`, as a
    terminal shows it: each answer echoed after the prompt it answers, and the
    pause's prompt after the quit item."""
    replies = typed.decode().splitlines()
    pattern = re.compile("|".join(re.escape(prompt) for prompt in PROMPTS))
    screen, last = [], 0
    for match, reply in zip(pattern.finditer(output), replies):
        screen += [output[last:match.end()], reply, "\n"]
        last = match.end()
    screen.append(output[last:])
    if Session(typed).ended == "quit":
        screen.append(PAUSE_PROMPT + "\n")
    return "".join(screen)


def result_lines(output):
    """The result lines in `output`, which through pipes follow the prompts."""
    labels = "|".join(re.escape(item.label) for item in ITEMS.values())
    return "".join(found[0] + "\n" for found in re.finditer(f"(?:{labels}){NUMBER}", output))


class Example:
    """One example: `path`, where its shown part (`start` to `end` of the
    doc's text) begins (`line`), what it types, and `show`, which makes the
    shown part from what the calculator writes through pipes."""

    def __init__(self, path, text, start, end, typed, show):
        self.path, self.start, self.end, self.typed, self.show = path, start, end, typed, show
        self.line = line_at(text, start)

    def where(self, text, shown):
        """The doc and line where `shown` first differs from the doc's `text`."""
        had = text[self.start:self.end].splitlines()
        for index, line in enumerate(shown.splitlines()):
            if index >= len(had) or had[index] != line:
                return f"{self.path}:{self.line + index}"
        return f"{self.path}:{self.line + len(had)}"


def sessions(path, text):
    """A session at a terminal: a block that begins with "$ sightcalc", after
    a comment that gives what it types as a printf command (invisible in the
    rendered Markdown, and renumbered as any command is)."""
    commands = list(printf_commands(path, text))
    for block in re.finditer(r"^<!-- [^\n]*-->\n```\n\$ sightcalc\n(.*?)^```$", text, re.S | re.M):
        typed = [typed for start, _, typed in commands if block.start() < start < block.start(1)]
        if typed:
            yield Example(path, text, block.start(1), block.end(1), typed[0],
                          lambda output, typed=typed[0]: at_terminal(output, typed))


def printf_commands(path, text):
    """(start, end, typed) of each printf command's argument in `text`."""
    quote, newline = printf_escapes(path)
    pattern = re.escape(f"printf {quote}") + "(.*?)" + re.escape(quote)
    for command in re.finditer(pattern, text):
        yield command.start(1), command.end(1), command[1].replace(newline, "\n").encode()


def piped_results(path, text):
    """A printf command, and after it a block of the result lines it gives."""
    for start, end, typed in printf_commands(path, text):
        block = re.compile(r"^\.nf\n(.*?)^\.fi$", re.S | re.M).search(text, end)
        if is_roff(path) and block and block.start() > text.find(".fi", end):
            yield Example(path, text, block.start(1), block.end(1), typed,
                          lambda output, path=path: shown_in(path, result_lines(output)))


def prose(path, text):
    for doc, before, item, typed in PROSE:
        if doc != path:
            continue
        label = re.escape(ITEMS[item].label)
        for quoted in re.finditer(re.escape(before + shown_in(path, ITEMS[item].label))
                                  + f"({NUMBER})", text):
            yield Example(path, text, quoted.start(1), quoted.end(1), typed,
                          lambda output, label=label: shown_in(
                              path, re.search(f"{label}({NUMBER})", output)[1]))


def menu_labels(menu):
    """The labels of `menu`, the menu's text, by the number typed for each:
    "1:발견거리" and "3=끝내기" alike."""
    return {label: number for number, label in re.findall(r"^([0-9]+)[:=](.+)$", menu, re.M)}


def menu_numbers(path, text):
    """Each menu item that the doc names with its number ("3=끝내기", "**3:
    끝내기**", a man page's ".B 3=..."): the shown part is the number, which
    the program's own menu gives."""
    for label in menu_labels(MENU):
        for named in re.finditer(r"([0-9]+) ?[:=] ?" + re.escape(shown_in(path, label)), text):
            yield Example(path, text, named.start(1), named.end(1), QUIT_LINE,
                          lambda output, label=label: menu_labels(output)[label])


def examples(path, text):
    shown = [*sessions(path, text), *piped_results(path, text), *prose(path, text)]
    # A menu inside a session is the session's to show.
    return shown + [named for named in menu_numbers(path, text)
                    if not any(e.start <= named.start < e.end for e in shown)]


def unexplained_results(path, text):
    """The doc and line of each result line in `text` that no example makes."""
    spans = [(e.start, e.end) for e in examples(path, text)]
    labels = "|".join(re.escape(shown_in(path, item.label)) for item in ITEMS.values())
    number = r"(?:-|\\-)?[0-9]+\.[0-9]{6}"  # a man page's minus is \-
    return [f"{path}:{line_at(text, found.start())}"
            for found in re.finditer(f"(?:{labels})({number})", text)
            if not any(start <= found.start(1) < end for start, end in spans)]


def written_from(path, text, output_for):
    """`text` with each example's shown part made anew from `output_for(typed)`."""
    for example in sorted(examples(path, text), key=lambda e: e.start, reverse=True):
        text = text[:example.start] + example.show(output_for(example.typed)) + text[example.end:]
    return text


def renumbered_doc(path, text, renumberings):
    """`text` with the new numbers typed wherever its commands, and the
    comments that give its sessions' input, type old ones at the selection
    prompt; the update command then shows the sessions anew."""
    newline = printf_escapes(path)[1]
    for start, end, typed in sorted(printf_commands(path, text), reverse=True):
        for old, new in renumberings:
            typed = renumbered(typed, old, new)
        text = text[:start] + typed.decode().replace("\n", newline) + text[end:]
    return text
