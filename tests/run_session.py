#!/usr/bin/env python3
"""Runs one recorded session through pipes and compares the output byte for byte.

A session is a pair of files: NAME.in, the bytes typed, and NAME.out, the
expected output written as UTF-8 text. The expected bytes are that text in the
encoding under test (code page 949 under LC_ALL=C, UTF-8 under LC_ALL=C.UTF-8),
with CR LF line ends for the Windows build. Sessions whose name starts with
end_of_input end when the input does; all others end with item 3, after which
the Windows build runs the command processor's pause, whose own text may follow.
"""
import argparse
import os
import shlex
import subprocess
import sys
from pathlib import Path

LOCALES = {"cp949": "C", "utf8": "C.UTF-8"}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--encoding", choices=LOCALES, required=True)
    parser.add_argument("--emulator", default="", help="runs the program, e.g. wine")
    parser.add_argument("program")
    parser.add_argument("session", help="path of the session without .in/.out")
    args = parser.parse_args()

    session = Path(args.session)
    typed = session.with_suffix(".in").read_bytes()
    expected_text = session.with_suffix(".out").read_text(encoding="utf-8")
    windows = args.program.endswith(".exe")
    if windows:
        expected_text = expected_text.replace("\n", "\r\n")
    expected = expected_text.encode(args.encoding)

    env = dict(os.environ, LC_ALL=LOCALES[args.encoding])
    command = shlex.split(args.emulator) + [args.program]
    result = subprocess.run(command, input=typed, capture_output=True, env=env, timeout=120)

    output = result.stdout
    failures = []
    if windows and not session.name.startswith("end_of_input"):
        # The pause is the command processor's: see that it ran, not what it says.
        if not output.startswith(expected) or len(output) == len(expected):
            failures.append("expected the session's output followed by the pause's text")
        output = output[: len(expected)]
    if output != expected:
        failures.append("output differs from the transcript")
    if result.returncode != 0:
        failures.append(f"exit status {result.returncode}, expected 0")
    if result.stderr and not windows:
        failures.append(f"unexpected standard error: {result.stderr!r}")

    if failures:
        print(f"{session.name} ({args.encoding}): " + "; ".join(failures))
        print("--- expected\n" + expected.decode(args.encoding, "replace"))
        print("--- actual\n" + result.stdout.decode(args.encoding, "replace"))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
