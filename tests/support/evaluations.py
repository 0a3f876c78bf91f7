"""The ways a formula written as its steps can be evaluated: the program's,
each step rounded to binary64 in its order, and those that the program's
build must keep out, each derived from the same steps, so that a change of a
formula reaches every one of them.

A formula's steps (texts.py) are (name, operation, left, right): an operation
is one of OPERATIONS, an operand an input's name, an earlier step's name or a
constant (an int or a float). An evaluation derives from them a plan: the
same shape of steps, each with the precision it is rounded to (53 bits for
binary64, 64 for the x87's extended format, None for a step kept exact), and
the plan's result is rounded to binary64 at the end. The C++ tests' exact
reference interprets the same plans (texts.py writes them into its header).
"""
import math
from fractions import Fraction
from collections import namedtuple

OPERATIONS = {
    "+": lambda a, b: a + b,
    "-": lambda a, b: a - b,
    "*": lambda a, b: a * b,
    "/": lambda a, b: a / b,
    "min": min,
    "max": max,
}
BINARY64_BITS = 53
EXTENDED_BITS = 64

# One step of a plan: `bits` is the precision its exact result is rounded to,
# or None where it is kept exact for the step that uses it.
Planned = namedtuple("Planned", "name operation left right bits")


class Formula:
    """A calculating item's formula: the names of the numbers it takes, in
    the order its prompts ask them, its steps, and the name of the program's
    function that computes it. Called, it gives the program's result."""

    def __init__(self, function, inputs, steps):
        self.function, self.inputs, self.steps = function, tuple(inputs), tuple(steps)
        known = set(self.inputs)
        for name, operation, *operands in self.steps:
            assert operation in OPERATIONS, f"{function}: step {name}: no operation {operation!r}"
            for operand in operands:
                assert not isinstance(operand, str) or operand in known, (
                    f"{function}: step {name} uses {operand!r} before it is made")
            known.add(name)
        self.strict = plan(self, "strict")

    def __call__(self, *values):
        return evaluate(self.strict, self.inputs, values)

    def uses(self, name):
        """The steps that take `name` as an operand."""
        return [step for step in self.steps if name in step[2:]]


def _fused(formula):
    """A product whose one use is a sum or a difference is kept exact and
    rounded with it, as one fused multiply-add (-ffp-contract=fast)."""
    kept = {step[0] for step in formula.steps if step[1] == "*"
            and [use[1] for use in formula.uses(step[0])] in (["+"], ["-"])}
    return [Planned(*step, None if step[0] in kept else BINARY64_BITS) for step in formula.steps]


def _extended(formula):
    """Every step in the x87's extended format, the result then rounded to
    binary64 (a double rounding)."""
    return [Planned(*step, EXTENDED_BITS) for step in formula.steps]


def _multiplied_first(formula):
    """A quotient by a constant whose one use is a product is taken after
    that product instead: (a / c) * b as (a * b) / c, each rounded."""
    planned, moved = [], {}
    for name, operation, left, right in formula.steps:
        uses = formula.uses(name)
        if operation == "/" and not isinstance(right, str) and len(uses) == 1 and uses[0][1] == "*":
            moved[name] = (left, right)  # taken up at its product
            continue
        quotient = left if left in moved else right if right in moved else None
        if operation == "*" and quotient is not None:
            dividend, divisor = moved.pop(quotient)
            factor = right if quotient == left else left
            planned.append(Planned(quotient, "*", dividend, factor, BINARY64_BITS))
            planned.append(Planned(name, "/", quotient, divisor, BINARY64_BITS))
        else:
            planned.append(Planned(name, operation, left, right, BINARY64_BITS))
    return planned


def _reciprocal(formula):
    """A quotient by a constant as a product by the constant's reciprocal,
    rounded to binary64 (-freciprocal-math)."""
    return [Planned(name, "*", left, 1 / float(right), BINARY64_BITS)
            if operation == "/" and not isinstance(right, str)
            else Planned(name, operation, left, right, BINARY64_BITS)
            for name, operation, left, right in formula.steps]


# The evaluations by name, the program's first, then those the build must
# keep out, each with what it is called in a message.
EVALUATIONS = {
    "strict": ("the program's order, each step rounded to binary64",
               lambda formula: [Planned(*step, BINARY64_BITS) for step in formula.steps]),
    "fused": ("a fused multiply-add", _fused),
    "extended": ("the x87's extended intermediates", _extended),
    "multiplied_first": ("multiplying first", _multiplied_first),
    "reciprocal": ("multiplying by the divisor's reciprocal", _reciprocal),
}
FORBIDDEN = [name for name in EVALUATIONS if name != "strict"]


def plan(formula, evaluation):
    """The steps of `formula` as `evaluation` takes them."""
    return tuple(EVALUATIONS[evaluation][1](formula))


def same_as_strict(formula, evaluation):
    """Whether `evaluation` derives the program's own plan from `formula`, so
    that it cannot give another result."""
    return plan(formula, evaluation) == formula.strict


def rounded(value, bits):
    """`value`, a Fraction, rounded to `bits` significant bits, ties to even."""
    if value == 0:
        return value
    numerator, denominator = abs(value.numerator), value.denominator
    exponent = numerator.bit_length() - denominator.bit_length()
    if numerator << max(0, -exponent) < denominator << max(0, exponent):
        exponent -= 1  # now 2^exponent <= |value| < 2^(exponent + 1)
    shift = bits - 1 - exponent  # |value| * 2^shift has `bits` bits before the point
    scaled, scale = (numerator << shift, denominator) if shift >= 0 else (
        numerator, denominator << -shift)
    whole, rest = divmod(scaled, scale)
    if 2 * rest > scale or (2 * rest == scale and whole % 2 == 1):
        whole += 1
    magnitude = Fraction(whole, 1 << shift) if shift >= 0 else Fraction(whole << -shift)
    return magnitude if value > 0 else -magnitude


def evaluate(planned, inputs, values):
    """The binary64 result of `planned` on `values`, the numbers read for
    `inputs`. A plan all in binary64 runs on Python's floats, which are
    binary64 and round every operation once; any other, exactly."""
    if all(step.bits == BINARY64_BITS for step in planned):
        known = dict(zip(inputs, map(float, values)))
        for name, operation, left, right, _ in planned:
            known[name] = OPERATIONS[operation](
                *(known[o] if isinstance(o, str) else float(o) for o in (left, right)))
        return known[planned[-1].name]
    known = dict(zip(inputs, map(Fraction, values)))
    negative_zeros = set()  # the names whose value is -0, which a Fraction cannot hold
    for name, operation, left, right, bits in planned:
        operands = [known[o] if isinstance(o, str) else Fraction(o) for o in (left, right)]
        exact = OPERATIONS[operation](*operands)
        known[name] = exact if bits is None else rounded(exact, bits)
        if known[name] == 0:
            signs = [operand < 0 if operand != 0 else o in negative_zeros if isinstance(o, str)
                     else math.copysign(1, o) < 0 for o, operand in zip((left, right), operands)]
            if _zero_is_negative(operation, operands, signs):
                negative_zeros.add(name)
    result = float(known[planned[-1].name])
    return -result if planned[-1].name in negative_zeros else result


def _zero_is_negative(operation, operands, signs):
    """Whether binary64 gives -0 for `operation` on `operands` (Fractions)
    whose signs, a zero's included, are `signs`, where the result is zero: a
    product or quotient of opposite signs, a sum of two -0, a difference of
    -0 and +0, and a min or max the zero it takes (the first of equals)."""
    if operation in ("*", "/"):
        return signs[0] != signs[1]
    if operation == "+":
        return operands[0] == operands[1] == 0 and signs[0] and signs[1]
    if operation == "-":
        return operands[0] == operands[1] == 0 and signs[0] and not signs[1]
    pick = min if operation == "min" else max
    return signs[0] if pick(*operands) == operands[0] else signs[1]


INT32_MIN, INT32_MAX = -2**31, 2**31 - 1


def _lowest_bit(value):
    """The exponent of the lowest set bit of `value`, a nonzero Fraction that
    is a dyadic rational."""
    numerator, denominator = value.numerator, value.denominator
    return (abs(numerator) & -abs(numerator)).bit_length() - denominator.bit_length()


def value_ranges(formula):
    """Each value of `formula`, its inputs any 32-bit numbers, as a range and
    a grid, by name: (low, high, grid), its exact value within [low, high]
    and a whole multiple of 2^grid (grid None where no power of two is
    known: a quotient by other than a power of two). Ranges of the exact
    steps, before any rounding."""
    known = {name: (Fraction(INT32_MIN), Fraction(INT32_MAX), 0) for name in formula.inputs}
    for name, operation, *operands in formula.steps:
        values = []
        for operand in operands:
            if isinstance(operand, str):
                values.append(known[operand])
            else:
                constant = Fraction(operand)
                values.append((constant, constant, _lowest_bit(constant) if constant else 999))
        (low_a, high_a, grid_a), (low_b, high_b, grid_b) = values
        grids = (grid_a, grid_b)
        if operation in ("+", "-"):
            sign = 1 if operation == "+" else -1
            ends = [a + sign * b for a in (low_a, high_a) for b in (low_b, high_b)]
            grid = None if None in grids else min(grids)
        elif operation == "*":
            ends = [a * b for a in (low_a, high_a) for b in (low_b, high_b)]
            grid = None if None in grids else grid_a + grid_b
        elif operation in ("min", "max"):
            pick = min if operation == "min" else max
            ends = [pick(low_a, low_b), pick(high_a, high_b)]
            grid = None if None in grids else min(grids)
        else:
            assert low_b == high_b != 0, f"{formula.function}: step {name} divides by other than a constant"
            ends = [low_a / low_b, high_a / low_b]
            power_of_two = abs(low_b.numerator) & (abs(low_b.numerator) - 1) == 0 and (
                low_b.denominator & (low_b.denominator - 1) == 0)
            grid = grid_a - _lowest_bit(low_b) if power_of_two and grid_a is not None else None
        known[name] = (min(ends), max(ends), grid)
    return known


def exact_in_binary64(formula):
    """Whether every step of `formula` is exact in binary64 for every 32-bit
    input, so that no evaluation can round it otherwise: each value, followed
    as a range and a grid (value_ranges), must need no more than 53 bits."""
    for low, high, grid in list(value_ranges(formula).values())[len(formula.inputs):]:
        largest = max(abs(low), abs(high))
        if grid is None or (largest and largest.__ceil__().bit_length() - grid > BINARY64_BITS):
            return False
    return True


def result_digits_max(formula):
    """The most whole digits that `formula`'s printed result can have: those
    of its range's largest magnitude, with room for the roundings of its
    steps and of the six decimals."""
    low, high, _ = value_ranges(formula)[formula.steps[-1][0]]
    largest = max(abs(low), abs(high)) * (1 + Fraction(1, 2**40)) + Fraction(1, 2 * 10**6)
    return len(str(int(largest)))


def _combined(a, b):
    """The direction of a sum of two values that go `a` and `b` ways with
    the input (1 up, -1 down, 0 not at all, None unknown); a min or a max
    combines the same way."""
    if a is None or b is None:
        return None
    if a == 0 or a == b:
        return b
    return a if b == 0 else None


def direction(formula):
    """Which way `formula`'s result goes as its one input grows, for every
    32-bit input: 1 never down, -1 never up, 0 never moves, None where its
    steps do not show it (two inputs, or a product of two values that both
    move). Each step is rounded to nearest, which keeps the order of its
    exact values, so the steps' directions follow from their operations."""
    if len(formula.inputs) != 1:
        return None
    known = {formula.inputs[0]: 1}
    for name, operation, left, right in formula.steps:
        a, b = (known[o] if isinstance(o, str) else 0 for o in (left, right))
        if operation in ("+", "min", "max"):
            known[name] = _combined(a, b)
        elif operation == "-":
            known[name] = _combined(a, None if b is None else -b)
        else:  # "*" or "/": by a constant, its sign; of two moving values, unknown
            if operation == "/" or not isinstance(right, str):
                factor, moving = right, a
            elif not isinstance(left, str):
                factor, moving = left, b
            else:
                factor, moving = None, None
            known[name] = None if moving is None else moving * ((factor > 0) - (factor < 0))
    return known[formula.steps[-1][0]]


def derived_impossible(formula):
    """What the shape of `formula` alone rules out under each forbidden
    evaluation, with the reason: {evaluation: reason}."""
    reasons = {}
    for evaluation in FORBIDDEN:
        description = EVALUATIONS[evaluation][0]
        if same_as_strict(formula, evaluation):
            reasons[evaluation] = (f"{description} takes {formula.function}'s steps as the "
                                   "program does")
        elif exact_in_binary64(formula):
            reasons[evaluation] = (f"every step of {formula.function} is exact in binary64 for "
                                   "every 32-bit input, so no evaluation rounds one otherwise")
    return reasons
