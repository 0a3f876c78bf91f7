#!/usr/bin/env python3
"""Writes every tests/sessions/NAME.out from its NAME.in through the tests'
own session model, never through the program: after a deliberate change of a
text or of the dialogue, run it and review the change with git diff.

    tests/support/update_transcripts.py           every transcript
    tests/support/update_transcripts.py --check   only says which differ
"""
import sys
from pathlib import Path

from session_model import expected_output

SESSIONS = Path(__file__).resolve().parent.parent / "sessions"


def main():
    check = sys.argv[1:] == ["--check"]
    differing = []
    for typed in sorted(SESSIONS.glob("*.in")):
        transcript = typed.with_suffix(".out")
        expected = expected_output(typed.read_bytes()).encode("utf-8")
        if transcript.exists() and transcript.read_bytes() == expected:
            continue
        differing.append(transcript.name)
        if not check:
            transcript.write_bytes(expected)
    verb = "differ" if check else "written"
    print(f"{len(differing)} transcripts {verb}" + "".join(f"\n  {n}" for n in differing))
    return 1 if check and differing else 0


if __name__ == "__main__":
    sys.exit(main())
