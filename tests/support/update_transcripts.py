#!/usr/bin/env python3
"""Writes every tests/sessions/NAME.out from its NAME.in through the tests'
own session model, never through the program: after a deliberate change of a
text, of the dialogue, of the model's constants or of a formula, run it and
review the change with git diff. The inputs that the tests' module makes (the
"any other number" selections, the cases chosen for a property of the
formula, the random requests) are written from it first, and the docs'
examples after the transcripts; an input whose property the model now rules
out is removed with its transcript, and the reason is printed. Each
transcript that changes gets a line of what its session shows, its menus and
results by item, before and after, and how it ends: "texts only" where every
result is what it was, "results changed" with their count by item where some
are not, CHANGED MEANING where the session itself is another, and "of an
input written anew" for a session that the tests' module chose again.

    tests/support/update_transcripts.py                  every transcript and doc example
    tests/support/update_transcripts.py --check          only says which differ
    tests/support/update_transcripts.py --renumber 3=4   only the inputs: types 4
        wherever one types 3 at the selection prompt, in every input form (UTF-16
        too), and in the docs' commands and sessions, as the model now reads them;
        then run it plainly for the transcripts
"""
import random
import re
import sys
from pathlib import Path

import doc_examples
from chosen_cases import Retired, strict_cases, tie_case, tie_cases
from session_model import INT32_MAX, INT32_MIN, Session, expected_output, renumbered, shape_of
from texts import (CAMOUFLAGE_DIVISOR, CAMOUFLAGE_PROMPT, DISTANCE_ITEM, ITEMS, MENU,
                   OTHER_SELECTIONS, QUIT_LINE, SIGHT_PROMPT, line_of)

SESSIONS = Path(__file__).resolve().parent.parent / "sessions"
UPDATE = "tests/support/update_transcripts.py"


def distance_requests(cases):
    """Item 1 for each (sight, camouflage), a number a line, then the quit
    item; Retired as it is, where the model rules the cases out."""
    if isinstance(cases, Retired):
        return cases
    return b"".join(line_of(DISTANCE_ITEM) + line_of(sight) + line_of(camouflage)
                    for sight, camouflage in cases) + QUIT_LINE


# What a number at each prompt is in everyday play; a new prompt's numbers
# are taken from -1000 to 1000.
EVERYDAY = {SIGHT_PROMPT: (0, 1000), CAMOUFLAGE_PROMPT: (0, int(CAMOUFLAGE_DIVISOR))}


def random_requests(count=2000, seed=20261222):
    """`count` requests, a line each, of every calculating item alike: everyday
    numbers, any 32-bit numbers, and for the distance exact ties, where the
    model allows them (any numbers where it does not); then the quit item."""
    chance = random.Random(seed)
    ties = iter(tie_cases(count // 3))
    typed = []
    for _ in range(count):
        item = chance.choice(sorted(ITEMS))
        prompts = ITEMS[item].prompts
        kind = chance.randrange(3)
        numbers = next(ties, None) if kind == 2 and item == DISTANCE_ITEM else None
        if kind == 0:
            numbers = [chance.randint(*EVERYDAY.get(prompt, (-1000, 1000))) for prompt in prompts]
        elif numbers is None:
            numbers = [chance.randint(INT32_MIN, INT32_MAX) for _ in prompts]
        typed.append(line_of(item, *numbers))
    return b"".join(typed) + QUIT_LINE


def generated_inputs():
    """The inputs written from the tests' model rather than by hand, by
    name: their bytes, or Retired where the model rules out what they show."""
    return {
        # Every number that is neither an item nor the quit item shows the menu again.
        "other_selections.in": b"".join(line_of(n) for n in OTHER_SELECTIONS) + QUIT_LINE,
        # A distance that is an exact tie at six decimals, rounded away from zero.
        "distance_tie.in": distance_requests(tie_case()),
        # Distances whose digits only each step rounded to binary64 in its order gives.
        "distance_strict_binary64.in": distance_requests(strict_cases()),
        # About 2,000 requests of every item, aimed where the model is.
        "random_requests.in": random_requests(),
    }


def main():
    args = sys.argv[1:]
    if args in (["--help"], ["-h"]):
        print(__doc__.strip())
        return 0
    check = args == ["--check"]
    renumberings = []
    if len(args) >= 2 and args[0] == "--renumber" and all(
            re.fullmatch(r"-?\d+=-?\d+", pair) for pair in args[1:]):
        renumberings = [tuple(map(int, pair.split("="))) for pair in args[1:]]
    elif args and not check:
        # Refused before any work, as the scripts refuse what they do not take.
        print(f"update_transcripts.py: no option {' '.join(args)}\n\n{__doc__.strip()}",
              file=sys.stderr)
        return 2

    stale = []
    made_anew = set()  # inputs the model wrote anew, whose sessions it chose
    for name, typed in generated_inputs().items():
        path = SESSIONS / name
        if isinstance(typed, Retired):
            transcript = path.with_suffix(".out")
            if path.exists() or transcript.exists():
                stale.append(f"{path.relative_to(SESSIONS.parent.parent)}: retired by the tests' "
                             f"model, which rules out what it shows ({typed.reason})")
                if not check:
                    path.unlink(missing_ok=True)
                    transcript.unlink(missing_ok=True)
                    print(f"{name}: retired with its transcript: {typed.reason}")
            continue
        if not path.exists() or path.read_bytes() != typed:
            stale.append(f"{path.relative_to(SESSIONS.parent.parent)}: not what the tests' module "
                         f"makes of it")
            if not check:
                path.write_bytes(typed)
                made_anew.add(name)
                print(f"{name}: written from the tests' module")
    if renumberings:
        for path in sorted(SESSIONS.glob("*.in")):
            typed = before = path.read_bytes()
            for old, new in renumberings:
                typed = renumbered(typed, old, new)
            if typed != before:
                path.write_bytes(typed)
                print(f"{path.name}: selections renumbered")
        for name in doc_examples.COMMAND_DOCS:
            path = doc_examples.ROOT / name
            text = path.read_text(encoding="utf-8")
            renumbered_text = doc_examples.renumbered_doc(name, text, renumberings)
            if renumbered_text != text:
                path.write_text(renumbered_text, encoding="utf-8")
                print(f"{name}: selections renumbered in its commands")
        print(f"now run {UPDATE} for the transcripts, and review git diff tests/sessions and "
              "the docs")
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
            old = transcript.read_text(encoding="utf-8") if transcript.exists() else None
            was = shape_shown(old) if old is not None else None
            if was is None:
                print(f"{transcript.name}: new: {after}")
            elif typed_path.name in made_anew:
                print(f"{transcript.name}: of an input written anew: was {was}, now {after}")
            elif was != session.shape():
                print(f"{transcript.name}: CHANGED MEANING: was {was}, now {after}")
            elif changed := changed_results(old, session.output):
                print(f"{transcript.name}: results changed: {changed}: {after}")
            else:
                print(f"{transcript.name}: texts only: {after}")
            transcript.write_bytes(expected)
    for name in doc_examples.DOCS:
        path = doc_examples.ROOT / name
        text = path.read_text(encoding="utf-8")
        written = doc_examples.written_from(name, text, expected_output)
        if written != text:
            stale.append(f"{name}: its examples are not what the model writes for them")
            if not check:
                path.write_text(written, encoding="utf-8")
                changed = changed_results(doc_examples.plain(name, text),
                                          doc_examples.plain(name, written))
                print(f"{name}: examples written from the model: results changed: "
                      f"{changed or 'none'}")
    if check:
        for line in stale:
            print(f"{line}: run {UPDATE} and review git diff tests/sessions and the docs")
        print(f"{len(stale)} transcripts, inputs or docs differ")
        return 1 if stale else 0
    print(f"{len(stale)} transcripts, inputs or docs written")
    return 0


def results_by_item(output):
    """The digits of each item's results in `output`, in order, by item."""
    return {number: re.findall(re.escape(item.label) + f"({doc_examples.NUMBER})", output)
            for number, item in ITEMS.items()}


def changed_results(before, after):
    """How many results of each item differ between two outputs of the same
    shape, as "8 of item 2", or "" where none does."""
    was, now = results_by_item(before), results_by_item(after)
    counts = {item: sum(a != b for a, b in zip(was[item], now[item])) for item in ITEMS}
    return ", ".join(f"{count} of item {item}" for item, count in counts.items() if count)


def shape_shown(output):
    """The shape of an old transcript, read from its text alone: its menus
    counted by their last line, the selection prompt, so that a menu whose
    item lines changed still counts."""
    results = {number: output.count(item.label) for number, item in ITEMS.items()
               if item.label in output}
    return shape_of(output.count(MENU.rsplit("\n", 1)[-1]), results)


if __name__ == "__main__":
    sys.exit(main())
