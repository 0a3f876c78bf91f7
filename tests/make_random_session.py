#!/usr/bin/env python3
"""Writes tests/sessions/random_requests.{in,out}: about 2,000 requests of every kind
(everyday values, any 32-bit values, results that are exact ties), with the
expected output worked out independently of the program: Python's floats are
binary64 and round each operation on its own, and Decimal rounds their exact
values to six decimals, halfway cases away from zero (ROUND_HALF_UP).

    tests/make_random_session.py
"""
import random
from decimal import ROUND_HALF_UP, Decimal
from pathlib import Path

MENU = "\n1:발견거리\n2:수풀위장력\n3=끝내기\n유형선택:"
INT32_MIN, INT32_MAX = -2**31, 2**31 - 1


def six_decimals(value):
    return format(Decimal(value).quantize(Decimal("0.000001"), rounding=ROUND_HALF_UP), "f")


def detection_distance(sight, camouflage):
    return float(sight) - (float(camouflage) / 100.0) * float(sight - 50)


def requests(chooser):
    for _ in range(2000):
        kind = chooser.randrange(5)
        if kind == 0:
            yield 2, chooser.randint(INT32_MIN, INT32_MAX), None
        elif kind == 1:
            yield 1, chooser.randint(0, 1000), chooser.randint(0, 100)
        elif kind == 2:
            yield 1, chooser.randint(INT32_MIN, INT32_MAX), chooser.randint(INT32_MIN, INT32_MAX)
        else:
            # Aim at results of magnitude 2^44 to 2^46, where exact ties lie.
            sight = chooser.randint(INT32_MIN, INT32_MAX)
            camouflage = int(chooser.uniform(2**44, 2**46) * 100 / (sight - 50))
            if INT32_MIN <= camouflage <= INT32_MAX:
                yield 1, sight, camouflage


def main():
    typed, expected = [], [MENU]
    ties = 0
    for item, sight, camouflage in requests(random.Random(20261222)):
        if item == 1:
            typed.append(f"1 {sight} {camouflage}\n")
            result = detection_distance(sight, camouflage)
            ties += (result * 128) % 2 == 1
            expected.append(f"본인시야:상대위장:발견거리={six_decimals(result)}\n")
        else:
            typed.append(f"2 {sight}\n")
            expected.append(f"본인시야:수풀하나당 위장력 {six_decimals((sight - 50) * 0.5)}\n")
        expected.append(MENU)
    typed.append("3\n")
    here = Path(__file__).parent / "sessions"
    (here / "random_requests.in").write_text("".join(typed))
    (here / "random_requests.out").write_text("".join(expected), encoding="utf-8")
    print(f"{len(typed) - 1} requests, {ties} of them exact ties")


if __name__ == "__main__":
    main()
