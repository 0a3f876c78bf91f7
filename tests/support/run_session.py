#!/usr/bin/env python3
"""Runs one recorded session through pipes and compares the output byte for byte.

A session is a pair of files: NAME.in, the bytes typed, and NAME.out, the
expected output written as UTF-8 text. The expected bytes are that text in the
encoding under test (code page 949 under LC_ALL=ko_KR.EUC-KR, UTF-8 under
LC_ALL=C.UTF-8, Latin letters under LC_ALL=en_US.ISO-8859-1), with CR LF line ends for the Windows build, which writes code
page 949 to anything but a console. Output through a pipe reaches no one who
could answer a pause, so a session's output is its transcript and nothing else.
A failure names the input line whose answer went astray (its bytes, where
the input is UTF-16 or not text) and prints a unified diff of the lines and
whatever the program wrote to standard error.
"""
import argparse
import difflib
import os
import shlex
import subprocess
import sys
from pathlib import Path

from session_model import answered_line, input_form
from texts import LATIN_CODEC

# Each encoding under test: the locale that asks for it, and its codec.
LOCALES = {"cp949": ("ko_KR.EUC-KR", "cp949"), "utf8": ("C.UTF-8", "utf-8"),
           "latin": ("en_US.ISO-8859-1", LATIN_CODEC)}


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
    locale, codec = LOCALES[args.encoding]
    expected = expected_text.encode(codec)

    env = dict(os.environ, LC_ALL=locale)
    command = shlex.split(args.emulator) + [args.program]
    result = subprocess.run(command, input=typed, capture_output=True, env=env, timeout=120)

    failures = []
    if result.stdout != expected:
        failures.append("output differs from the transcript")
    if result.returncode != 0:
        failures.append(f"exit status {result.returncode}, expected 0")
    if result.stderr and not windows:  # wine may speak there
        failures.append("unexpected standard error")
    if not failures:
        return 0

    print(f"{session.name} ({args.encoding}): " + "; ".join(failures))
    if result.stdout != expected:
        actual_text = result.stdout.decode(codec, "backslashreplace")
        model_text = expected_text.replace("\r\n", "\n")
        shown = actual_text.replace("\r\n", "\n")
        differs_at = next((i for i, (a, b) in enumerate(zip(model_text, shown)) if a != b),
                          min(len(model_text), len(shown)))
        number, line = answered_line(typed, differs_at)
        readable = input_form(typed) == "bytes" and line.isascii() and line.decode().isprintable()
        print(f"the output goes astray answering input line {number}: "
              + repr(line.decode() if readable else line))
        sys.stdout.writelines(difflib.unified_diff(
            expected_text.splitlines(keepends=True), actual_text.splitlines(keepends=True),
            f"{session.name}.out (expected)", f"{Path(args.program).name} (actual)", n=2))
        print()
    if result.stderr:
        print("--- standard error\n" + result.stderr.decode("utf-8", "backslashreplace"))
    return 1


if __name__ == "__main__":
    sys.exit(main())
