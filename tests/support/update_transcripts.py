#!/usr/bin/env python3
"""Writes every tests/sessions/NAME.out from its NAME.in through the tests'
own session model, never through the program: after a deliberate change of a
text or of the dialogue, run it and review the change with git diff. The
inputs that the tests' module makes (the "any other number" selections) are
written from it first. Each transcript that changes gets a line of what its
session shows, its menus and results by item, before and after, and how it
ends: a change of meaning, not of texts alone, stands out as CHANGED MEANING.

    tests/support/update_transcripts.py                  every transcript
    tests/support/update_transcripts.py --check          only says which differ
    tests/support/update_transcripts.py --renumber 3=4   only the inputs: types 4
        wherever one types 3 at the selection prompt, in every input form (UTF-16
        too), as the model now reads them; then run it plainly for the transcripts
"""
import sys
from pathlib import Path

from session_model import Session, shape_of, typed_form_of, typed_offset
from texts import ITEMS, MENU, OTHER_SELECTIONS, QUIT_LINE, line_of

SESSIONS = Path(__file__).resolve().parent.parent / "sessions"
UPDATE = "tests/support/update_transcripts.py"

# Inputs written from the tests' module rather than by hand.
GENERATED_INPUTS = {
    # Every number that is neither an item nor the quit item shows the menu again.
    "other_selections.in": b"".join(line_of(n) for n in OTHER_SELECTIONS) + QUIT_LINE,
}


def renumbered(typed, old, new):
    """`typed` with `new` typed wherever it types `old` at the selection prompt."""
    out, last = [], 0
    for start, end, value in Session(typed).selections:
        if value == old:
            begin = typed_offset(typed, start)
            out += [typed[last:begin], typed_form_of(typed, str(new))]
            last = typed_offset(typed, end)
    return b"".join(out) + typed[last:]


def main():
    args = sys.argv[1:]
    check = args == ["--check"]
    renumberings = []
    if len(args) >= 2 and args[0] == "--renumber":
        renumberings = [tuple(map(int, pair.split("="))) for pair in args[1:]]
    elif args and not check:
        sys.exit(__doc__)

    stale = []
    for name, typed in GENERATED_INPUTS.items():
        path = SESSIONS / name
        if path.read_bytes() != typed:
            stale.append(f"{path.relative_to(SESSIONS.parent.parent)}: not what the tests' module "
                         f"makes of it")
            if not check:
                path.write_bytes(typed)
                print(f"{name}: written from the tests' module")
    if renumberings:
        for path in sorted(SESSIONS.glob("*.in")):
            typed = before = path.read_bytes()
            for old, new in renumberings:
                typed = renumbered(typed, old, new)
            if typed != before:
                path.write_bytes(typed)
                print(f"{path.name}: selections renumbered")
        print(f"now run {UPDATE} for the transcripts, and review git diff tests/sessions")
        return 0

    for typed_path in sorted(SESSIONS.glob("*.in")):
        transcript = typed_path.with_suffix(".out")
        session = Session(typed_path.read_bytes())
        expected = session.output.encode("utf-8")
        if transcript.exists() and transcript.read_bytes() == expected:
            continue
        stale.append(f"{transcript.relative_to(SESSIONS.parent.parent)}: not what the model writes "
                     f"for its input")
        if not check:
            after = f"{session.shape()}, ended by {session.ended}"
            was = shape_shown(transcript.read_text(encoding="utf-8")) if transcript.exists() else None
            if was is None:
                print(f"{transcript.name}: new: {after}")
            elif was == session.shape():
                print(f"{transcript.name}: texts only: {after}")
            else:
                print(f"{transcript.name}: CHANGED MEANING: was {was}, now {after}")
            transcript.write_bytes(expected)
    if check:
        for line in stale:
            print(f"{line}: run {UPDATE} and review git diff tests/sessions")
        print(f"{len(stale)} transcripts or inputs differ")
        return 1 if stale else 0
    print(f"{len(stale)} transcripts or inputs written")
    return 0


def shape_shown(output):
    """The shape of an old transcript, read from its text alone: its menus
    counted by their last line, the selection prompt, so that a menu whose
    item lines changed still counts."""
    results = {number: output.count(item.label) for number, item in ITEMS.items()
               if item.label in output}
    return shape_of(output.count(MENU.rsplit("\n", 1)[-1]), results)


if __name__ == "__main__":
    sys.exit(main())
