"""Inputs chosen for a property of the detection distance under the tests'
own model, searched for rather than typed, so that a change of the model's
constants or formulas chooses them anew: an exact tie at six decimals, and
results whose digits the program's order of evaluation alone gives, checked
against every evaluation that evaluations.py derives from the formula's
steps. A case that held before is kept while it still holds. Where the model
says a property cannot hold (texts.impossible), a search only checks that
none turns up, and returns Retired with the reason; a search that finds
nothing the model rules out stops with "choose a new case", and says both
ways on: where to widen it, or where to say why the formula cannot.
"""
import itertools
import random
from collections import namedtuple
from fractions import Fraction

from evaluations import EVALUATIONS, FORBIDDEN, evaluate, plan
from session_model import six_decimals
from texts import (CAMOUFLAGE_DIVISOR, DISTANCE_ITEM, DISTANCE_SIGHT_FLOOR, ITEMS,
                   detection_distance, impossible)

INT32_MIN, INT32_MAX = -2**31, 2**31 - 1
SEARCH = "tests/support/chosen_cases.py"
MODEL = "tests/support/texts.py"

# What a search returns where the model rules its property out.
Retired = namedtuple("Retired", "reason")


def six_decimal_tie(value):
    """Whether `value` lies exactly halfway between two six-decimal values."""
    return (Fraction(value) * 10**6).denominator == 2


def evaluated(evaluation, case, item=DISTANCE_ITEM):
    """`item`'s result on `case` as `evaluation` takes its formula's steps."""
    formula = ITEMS[item].formula
    return evaluate(plan(formula, evaluation), formula.inputs, case)


def _refuted(property_name, reason, case, item=DISTANCE_ITEM):
    return AssertionError(
        f"{MODEL}'s IMPOSSIBLE says item {item} gives no {property_name} ({reason}), yet "
        f"{case} does: mend or remove that reason")


def aimed_at_ties(chance):
    """A (sight, camouflage) whose distance is aimed at magnitudes of 2^44 to
    2^46, where a quarter to a half of all results are ties (while the
    formula allows them), or None where the aim leaves the 32-bit range."""
    sight = chance.randint(INT32_MIN, INT32_MAX)
    above = sight - DISTANCE_SIGHT_FLOOR
    camouflage = int(chance.uniform(2**44, 2**46) * CAMOUFLAGE_DIVISOR / above) if above else 0
    return (sight, camouflage) if INT32_MIN <= camouflage <= INT32_MAX else None


def tie_cases(count, seed=0x7469, tries=100000):
    """Up to `count` (sight, camouflage) whose distances are exact ties, from
    `tries` aimed ones; none where the model rules ties out, and then it
    checks that none turns up."""
    reason = impossible("tie", DISTANCE_ITEM)
    chance = random.Random(seed)
    found = []
    for _ in range(tries):
        case = aimed_at_ties(chance)
        if case and six_decimal_tie(detection_distance(*case)):
            if reason:
                raise _refuted("exact tie", reason, case)
            found.append(case)
            if len(found) == count:
                break
    return found


def tie_case(kept=(-15749779, 402088779)):
    """[(sight, camouflage)], one case whose distance is an exact tie: `kept`
    while it is one, else a searched one; Retired where the model rules ties
    out."""
    reason = impossible("tie", DISTANCE_ITEM)
    if reason is None and six_decimal_tie(detection_distance(*kept)):
        return [kept]
    found = tie_cases(1)
    if reason:
        return Retired(reason)
    if found:
        return found
    raise AssertionError(
        f"choose a new case: no exact tie found among 100000 aimed cases; widen tie_case in "
        f"{SEARCH}, or, where the formula cannot give one, say why in IMPOSSIBLE in {MODEL}")


def strict_cases(kept=((981391, 875357),)):
    """(sight, camouflage) pairs that, together, print other digits under
    each forbidden evaluation than in the program's order: those of `kept`
    that still do, then found ones, until every evaluation the model does not
    rule out is told apart; Retired where it rules out every one."""
    reasons = {name: impossible("digits", DISTANCE_ITEM, name) for name in FORBIDDEN}
    possible = {name for name, reason in reasons.items() if reason is None}

    def told_apart(case, names):
        strict = six_decimals(detection_distance(*case))
        return {name for name in names if six_decimals(evaluated(name, case)) != strict}

    cases, untold = [], set(possible)
    chance = random.Random(0x6f72646572)
    searched = ((chance.randint(100000, 10**7), chance.randint(100000, 10**7))
                for _ in range(100000 if untold else 2000))
    for case in itertools.chain(kept, searched):
        if not untold and possible:
            break
        # Each ruled-out evaluation is checked on the first cases: none may print otherwise.
        if refuted := told_apart(case, set(FORBIDDEN) - possible):
            name = sorted(refuted)[0]
            raise _refuted(f"other digits under {EVALUATIONS[name][0]}", reasons[name], case)
        if told := told_apart(case, untold):
            cases.append(case)
            untold -= told
    if not possible:
        return Retired("; ".join(sorted(set(reasons.values()))))
    if not untold:
        return cases
    names = ", ".join(EVALUATIONS[name][0] for name in sorted(untold))
    raise AssertionError(f"choose a new case: no pair found that prints other digits under "
                         f"{names}; widen strict_cases in {SEARCH}, or, where the formula cannot "
                         f"print other digits that way, say why in IMPOSSIBLE in {MODEL}")
