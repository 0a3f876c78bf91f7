"""The C++ tests' header of expected texts follows tests/support/texts.py in
a build folder made before: a text changed there reaches the tests that
include it on the next build, with no new configure by hand. A fresh build,
as CI makes, would hide a lost dependency."""
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from build_made_before import built, configured_copy

ROOT = Path(__file__).resolve().parent.parent
TEST_OBJECT = "tests/CMakeFiles/unit_tests.dir/unit/texts_test.cpp.o"


class GeneratedHeader(unittest.TestCase):
    def test_a_changed_text_reaches_the_tests_on_the_next_build(self):
        with tempfile.TemporaryDirectory() as scratch:
            tree, build = configured_copy(scratch, "-DCMAKE_BUILD_TYPE=Release")
            built(build, TEST_OBJECT)

            texts = tree / "tests" / "support" / "texts.py"
            old = 'PAUSE_PROMPT = "계속하려면 아무 키나 누르십시오 . . ."'
            self.assertIn(old, texts.read_text(encoding="utf-8"), "the case's text has moved")
            texts.write_text(texts.read_text(encoding="utf-8").replace(old, 'PAUSE_PROMPT = "다음"'),
                             encoding="utf-8")
            again = built(build, TEST_OBJECT)
            header = (build / "expected" / "support" / "texts.hpp").read_text(encoding="utf-8")
            self.assertIn('pause_prompt[] = "다음";', header, "the header kept the old text")
            self.assertIn(TEST_OBJECT, again, "the test that includes the header was not rebuilt")

            # The evaluations' module is the header's source too.
            evaluations = tree / "tests" / "support" / "evaluations.py"
            old = '"fused": ("a fused multiply-add",'
            self.assertIn(old, evaluations.read_text(), "the case's text has moved")
            evaluations.write_text(evaluations.read_text().replace(old, '"fused": ("an FMA",'))
            built(build, TEST_OBJECT)
            header = (build / "expected" / "support" / "texts.hpp").read_text(encoding="utf-8")
            self.assertIn('"an FMA"', header, "the header kept the old plans")

    def test_a_formula_that_the_fast_path_declines_for_is_named_by_the_next_build(self):
        # The bush's digits come from its halves only where a result is a
        # whole number of them. A term that moves every result off the
        # halves, which the tests' model finds for the formula as it now is,
        # makes the path decline for each, and the next build names it; the
        # term taken off again, the build says what the model says of
        # today's formula.
        declines = "Fast path declines for every value: item 2's digits"
        with tempfile.TemporaryDirectory() as scratch:
            tree, build = configured_copy(scratch, "-DCMAKE_BUILD_TYPE=Release",
                                          "-DSIGHTCALC_TESTS=ON")
            texts = tree / "tests" / "support" / "texts.py"
            today = texts.read_text(encoding="utf-8")
            for term in ("0.25", "0.1", "0.3141", "1 / 3"):
                texts.write_text(with_bush_term(today, term), encoding="utf-8")
                if declines in reasons_of(texts):
                    break
            else:
                self.fail("choose a new case: no term in this test moves every result of "
                          "item 2's formula off the halves; add one that does")
            again = built(build, "sightcalc")
            self.assertIn(declines, again, f"the build with item 2's term + {term}")
            texts.write_text(today, encoding="utf-8")
            again = built(build, "sightcalc")
            self.assertEqual(declines in again, declines in reasons_of(texts), again)


def with_bush_term(text, term):
    """`text`, texts.py's, with `term` added to item 2's result as a last
    step, made before the module writes its headers."""
    extended = ("_formula = ITEMS[BUSH_ITEM].formula\n"
                "_formula.__init__(_formula.function, _formula.inputs, _formula.steps + (\n"
                f"    (\"termed\", \"+\", _formula.steps[-1][0], {term}),))\n\n\n")
    main = 'if __name__ == "__main__":'
    assert text.count(main) == 1, "texts.py's main block has moved"
    return text.replace(main, extended + main)


def reasons_of(texts):
    """What the tests' model as `texts`, a copy of texts.py, now says of the
    fast paths that decline."""
    return subprocess.run([sys.executable, texts, "--fast-paths"], capture_output=True,
                          text=True, check=True).stdout.split("\n", 1)[-1]


if __name__ == "__main__":
    unittest.main()
