"""Inputs chosen for a property of the detection distance under the tests'
own formula, searched for rather than typed, so that a change of the model's
constants chooses them anew: an exact tie at six decimals, and results whose
digits the program's order of evaluation alone gives. A case that held before
is kept while it still holds; a search that finds none stops with "choose a
new case", and says where to widen it.
"""
import itertools
import random
from fractions import Fraction

from session_model import six_decimals
from texts import CAMOUFLAGE_DIVISOR, DISTANCE_SIGHT_FLOOR, detection_distance

INT32_MIN, INT32_MAX = -2**31, 2**31 - 1
SEARCH = "tests/support/chosen_cases.py"


def six_decimal_tie(value):
    """Whether `value` lies exactly halfway between two six-decimal values."""
    return (Fraction(value) * 10**6).denominator == 2


def rounded(value, bits):
    """`value`, a Fraction, rounded to `bits` significant bits, ties to even."""
    if value == 0:
        return value
    magnitude = abs(value)
    exponent = magnitude.numerator.bit_length() - magnitude.denominator.bit_length()
    if Fraction(2)**exponent > magnitude:
        exponent -= 1
    unit = Fraction(2)**(exponent - bits + 1)
    whole, rest = divmod(magnitude, unit)
    if rest > unit / 2 or (rest == unit / 2 and whole % 2 == 1):
        whole += 1
    return (whole * unit) if value > 0 else -(whole * unit)


def fused(sight, camouflage):
    """The product and the subtraction as one fused multiply-add."""
    share = float(camouflage) / CAMOUFLAGE_DIVISOR
    return float(Fraction(sight) - Fraction(share) * (sight - DISTANCE_SIGHT_FLOOR))


def extended(sight, camouflage):
    """Every step in the x87's extended format (64 bits), then binary64."""
    share = rounded(Fraction(camouflage) / Fraction(CAMOUFLAGE_DIVISOR), 64)
    hidden = rounded(share * (sight - DISTANCE_SIGHT_FLOOR), 64)
    return float(rounded(Fraction(sight) - hidden, 64))


def multiplied_first(sight, camouflage):
    return float(sight) - float(camouflage) * float(sight - DISTANCE_SIGHT_FLOOR) / CAMOUFLAGE_DIVISOR


ALTERNATIVES = {"a fused multiply-add": fused, "extended intermediates": extended,
                "multiplying first": multiplied_first}


def tie_case(kept=(-15749779, 402088779)):
    """A (sight, camouflage) whose distance is an exact tie: `kept` while it
    is one, else one aimed at magnitudes of 2^44 to 2^46, where a quarter to
    a half of all results are ties."""
    if six_decimal_tie(detection_distance(*kept)):
        return kept
    chance = random.Random(0x7469)
    for _ in range(100000):
        sight = chance.randint(INT32_MIN, INT32_MAX)
        above = sight - DISTANCE_SIGHT_FLOOR
        camouflage = int(chance.uniform(2**44, 2**46) * CAMOUFLAGE_DIVISOR / above) if above else 0
        if INT32_MIN <= camouflage <= INT32_MAX and six_decimal_tie(
                detection_distance(sight, camouflage)):
            return sight, camouflage
    raise AssertionError(f"choose a new case: no exact tie found; widen tie_case in {SEARCH}")


def strict_cases(kept=((981391, 875357),)):
    """(sight, camouflage) pairs that, together, print other digits under each
    alternative than in the program's order: those of `kept` that still do,
    then found ones, until every alternative is told apart."""
    def told_apart(case):
        strict = six_decimals(detection_distance(*case))
        return {name for name, evaluate in ALTERNATIVES.items()
                if six_decimals(evaluate(*case)) != strict}

    cases, untold = [], set(ALTERNATIVES)
    chance = random.Random(0x6f72646572)
    searched = ((chance.randint(100000, 10**7), chance.randint(100000, 10**7))
                for _ in range(100000))
    for case in itertools.chain(kept, searched):
        if not untold:
            return cases
        if told := told_apart(case) & untold:
            cases.append(case)
            untold -= told
    if not untold:
        return cases
    raise AssertionError(f"choose a new case: no pair found that prints other digits under "
                         f"{', '.join(sorted(untold))}; widen strict_cases in {SEARCH}")
