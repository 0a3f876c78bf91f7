#!/usr/bin/env python3
"""Writes tests/sessions/random_requests.{in,out}: about 2,000 requests of every kind
(everyday values, any 32-bit values, results that are exact ties), with the
expected output from the tests' own session model (session_model.py).

    tests/support/make_random_session.py
"""
import random
from pathlib import Path

from session_model import INT32_MAX, INT32_MIN, expected_output
from texts import BUSH_ITEM, DISTANCE_ITEM, QUIT_ITEM, detection_distance


def requests(chooser):
    for _ in range(2000):
        kind = chooser.randrange(5)
        if kind == 0:
            yield BUSH_ITEM, chooser.randint(INT32_MIN, INT32_MAX), None
        elif kind == 1:
            yield DISTANCE_ITEM, chooser.randint(0, 1000), chooser.randint(0, 100)
        elif kind == 2:
            yield DISTANCE_ITEM, chooser.randint(INT32_MIN, INT32_MAX), chooser.randint(INT32_MIN, INT32_MAX)
        else:
            # Aim at results of magnitude 2^44 to 2^46, where exact ties lie.
            sight = chooser.randint(INT32_MIN, INT32_MAX)
            camouflage = int(chooser.uniform(2**44, 2**46) * 100 / (sight - 50))
            if INT32_MIN <= camouflage <= INT32_MAX:
                yield DISTANCE_ITEM, sight, camouflage


def main():
    typed = []
    ties = 0
    for item, sight, camouflage in requests(random.Random(20261222)):
        if item == DISTANCE_ITEM:
            typed.append(f"{item} {sight} {camouflage}\n")
            ties += (detection_distance(sight, camouflage) * 128) % 2 == 1
        else:
            typed.append(f"{item} {sight}\n")
    typed.append(f"{QUIT_ITEM}\n")
    here = Path(__file__).resolve().parent.parent / "sessions"
    typed = "".join(typed).encode()
    (here / "random_requests.in").write_bytes(typed)
    (here / "random_requests.out").write_bytes(expected_output(typed).encode("utf-8"))
    print(f"{len(typed.splitlines()) - 1} requests, {ties} of them exact ties")


if __name__ == "__main__":
    main()
