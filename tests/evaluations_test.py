"""tests/support/evaluations.py on small formulas of its own: each evaluation
that the build must keep out derives the plan it names, and every plan gives
what exact arithmetic, rounded as the plan says, gives; the analyses that
rule a property out hold where they say."""
import math
import random
import unittest
from fractions import Fraction

from evaluations import (FORBIDDEN, Formula, derived_impossible, direction, evaluate,
                         exact_in_binary64, plan, result_digits_max, rounded)

# y - x / 10 * z: a quotient by a constant taken up by a product, and that
# product taken up by a difference, as the distance's steps are.
SHAPED = Formula("shaped", ("x", "y", "z"), (
    ("tenth", "/", "x", 10.0),
    ("scaled", "*", "tenth", "z"),
    ("left", "-", "y", "scaled"),
))
CHANCE = random.Random(0x65766c)


def some_inputs(count=3000):
    return [(CHANCE.randint(-10**7, 10**7), CHANCE.randint(-2**31, 2**31 - 1),
             CHANCE.randint(-10**6, 10**6)) for _ in range(count)]


def binary64(value):
    return Fraction(float(value))


class Plans(unittest.TestCase):
    def test_each_evaluation_gives_what_exact_arithmetic_gives_rounded_its_way(self):
        # Each written out here as the build that it stands for computes.
        expected = {
            "strict": lambda x, y, z: float(y - binary64(binary64(Fraction(x) / 10) * z)),
            "fused": lambda x, y, z: float(y - binary64(Fraction(x) / 10) * z),
            "extended": lambda x, y, z: float(rounded(y - rounded(
                rounded(Fraction(x) / 10, 64) * z, 64), 64)),
            "multiplied_first": lambda x, y, z: float(y - binary64(binary64(x * z) / 10)),
            "reciprocal": lambda x, y, z: float(y - binary64(binary64(x * binary64(
                Fraction(1, 10))) * z)),
        }
        for name, exact in expected.items():
            with self.subTest(name):
                planned = plan(SHAPED, name)
                differ = 0
                for inputs in some_inputs():
                    self.assertEqual(evaluate(planned, SHAPED.inputs, inputs), exact(*inputs),
                                     f"{name} on {inputs}")
                    differ += evaluate(planned, SHAPED.inputs, inputs) != SHAPED(*inputs)
                # Each forbidden one is told apart from the program's order.
                self.assertEqual(differ > 0, name != "strict", f"{name}: {differ} differ")

    def test_a_step_that_two_others_take_is_left_as_it_is(self):
        shared = Formula("shared", ("x", "y"), (
            ("tenth", "/", "x", 10.0),
            ("product", "*", "tenth", "y"),
            ("sum", "+", "product", "tenth"),
            ("twice", "+", "sum", "product"),
        ))
        for name in ("fused", "multiplied_first"):
            with self.subTest(name):
                self.assertEqual(plan(shared, name), shared.strict)


class Analyses(unittest.TestCase):
    def test_rounding_agrees_with_binary64_everywhere(self):
        for _ in range(20000):
            value = Fraction(CHANCE.randint(-10**30, 10**30), CHANCE.randint(1, 10**25))
            self.assertEqual(rounded(value, 53), binary64(value), value)
        # Ties go to the even neighbour: 2^53 + 1 and + 3 lie halfway.
        self.assertEqual(rounded(Fraction(2**53 + 1), 53), 2**53)
        self.assertEqual(rounded(Fraction(2**53 + 3), 53), 2**53 + 4)

    def test_what_a_formulas_shape_rules_out_is_told_with_its_reason(self):
        every, unshaped = set(FORBIDDEN), {"fused", "multiplied_first", "reciprocal"}
        cases = [  # inputs, steps, exact in binary64, the evaluations ruled out
            (("sight",), (("above", "-", "sight", 50), ("bush", "*", "above", 0.5)), True, every),
            (("sight",), (("above", "-", "sight", 50), ("bush", "*", "above", 0.6)), False,
             unshaped),
            (("sight",), (("above", "-", "sight", 50), ("bush", "/", "above", 4.0)), True, every),
            (("sight",), (("above", "-", "sight", 50), ("bush", "/", "above", 3.0)), False,
             {"fused", "multiplied_first"}),
            # 2^31 * 2^31 needs 62 bits.
            (("a", "b"), (("product", "*", "a", "b"),), False, unshaped),
            (("a", "b"), (("low", "max", "a", 0), ("sum", "+", "low", "b")), True, every),
        ]
        for inputs, steps, exact, ruled_out in cases:
            with self.subTest(steps=steps):
                formula = Formula("case", inputs, steps)
                self.assertEqual(exact_in_binary64(formula), exact)
                reasons = derived_impossible(formula)
                self.assertEqual(set(reasons), ruled_out)
                self.assertTrue(all("case" in reason for reason in reasons.values()), reasons)

    def test_the_most_digits_of_a_result_follow_its_steps_ranges(self):
        cases = [  # inputs, steps, the most whole digits of a printed result
            (("a", "b"), (("product", "*", "a", "b"),), 19),  # 2^62, 4.6e18
            (("a",), (("above", "-", "a", 50),), 10),  # 2^31 + 50
            (("a",), (("low", "max", "a", 0), ("capped", "min", "low", 100)), 3),
            (("a",), (("low", "max", "a", 0), ("capped", "min", "low", 99.9999996)), 3),  # 100.000000
            (("a",), (("low", "max", "a", 0), ("capped", "min", "low", 99.999999)), 2),
            (("a",), (("share", "/", "a", 100.0), ("half", "*", "share", 0.5)), 8),  # 2^31 / 200
        ]
        for inputs, steps, digits in cases:
            with self.subTest(steps=steps):
                self.assertEqual(result_digits_max(Formula("case", inputs, steps)), digits)

    def test_every_evaluation_signs_a_zero_as_binary64_does(self):
        # A product or quotient of opposite signs, a sum of two -0, -0 less
        # +0, and the first of equal zeros a min or max takes: each plan,
        # exact or not, gives the sign that Python's floats give.
        zero_of = Formula("zeros", ("a",), (
            ("above", "-", "a", 50),
            ("turned", "*", "above", -0.5),    # -0 at 50
            ("twice", "+", "turned", "turned"),  # -0
            ("less", "-", "twice", 0.0),       # -0
            ("fourth", "/", "less", 4.0),      # -0
            ("kept", "max", "fourth", 0.0),    # the first: -0
        ))
        for upto in range(1, len(zero_of.steps) + 1):
            formula = Formula("zeros", ("a",), zero_of.steps[:upto])
            strict = formula(50)
            for evaluation in FORBIDDEN:
                with self.subTest(steps=upto, evaluation=evaluation):
                    given = evaluate(plan(formula, evaluation), formula.inputs, (50,))
                    self.assertEqual((given, math.copysign(1, given)),
                                     (strict, math.copysign(1, strict)))

    def test_the_direction_of_a_result_follows_its_steps(self):
        # Each checked against the formula itself on inputs in order, where
        # it says the result goes one way.
        cases = [  # steps over the one input a, the direction (None: not shown)
            ((("above", "-", "a", 50),), 1),
            ((("below", "-", 50, "a"),), -1),
            ((("above", "-", "a", 50), ("bush", "*", "above", -0.5)), -1),
            ((("half", "*", 0.5, "a"), ("low", "max", "half", 0)), 1),
            ((("fourth", "/", "a", -4.0), ("capped", "min", "fourth", 100)), -1),
            ((("half", "*", "a", 0.5), ("rest", "-", "half", "a")), None),  # two ways, not weighed
            ((("half", "*", "a", 0.5), ("sum", "+", "half", "a")), 1),
            ((("half", "*", "a", 0.5), ("tenth", "/", "a", -10.0), ("sum", "+", "half", "tenth")),
             None),
            ((("square", "*", "a", "a"),), None),
            ((("none", "*", "a", 0.0), ("more", "+", "none", 7)), 0),
        ]
        for steps, expected in cases:
            formula = Formula("case", ("a",), steps)
            with self.subTest(steps=steps):
                self.assertEqual(direction(formula), expected)
                if expected is not None:
                    results = [formula(a) for a in sorted(CHANCE.sample(range(-10**6, 10**6), 500))]
                    self.assertTrue(all(expected * (later - earlier) >= 0 and
                                        (expected != 0 or later == earlier)
                                        for earlier, later in zip(results, results[1:])))
        self.assertIsNone(direction(SHAPED), "a result of three inputs")


if __name__ == "__main__":
    unittest.main()
