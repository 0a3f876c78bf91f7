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
        # whole number of them: a factor that gives none for the bench's
        # sights, short of an integer 10^4 apart, makes the path decline for
        # each, which the tests' model finds from the formula and the build
        # then names; the factor back makes it quiet again.
        declines = "Fast path declines for every value: item 2's digits"
        with tempfile.TemporaryDirectory() as scratch:
            tree, build = configured_copy(scratch, "-DCMAKE_BUILD_TYPE=Release",
                                          "-DSIGHTCALC_TESTS=ON")
            texts = tree / "tests" / "support" / "texts.py"
            factor = re.search(r"^BUSH_FACTOR = (.*)$", texts.read_text(encoding="utf-8"),
                               flags=re.M)
            self.assertIsNotNone(factor, "the bush factor's line has moved")
            self.assertNotIn(declines, reasons_of(texts),
                             "choose a new case: the bush's formula gives no whole halves today")
            for other, named in (("0.3141", True), (factor.group(1), False)):
                texts.write_text(re.sub(r"^BUSH_FACTOR = .*$", f"BUSH_FACTOR = {other}",
                                        texts.read_text(encoding="utf-8"), flags=re.M),
                                 encoding="utf-8")
                self.assertEqual(declines in reasons_of(texts), named,
                                 f"the model's reasons with BUSH_FACTOR = {other}")
                again = built(build, "sightcalc")
                self.assertEqual(declines in again, named, again)


def reasons_of(texts):
    """What the tests' model as `texts`, a copy of texts.py, now says of the
    fast paths that decline."""
    return subprocess.run([sys.executable, texts, "--fast-paths"], capture_output=True,
                          text=True, check=True).stdout.split("\n", 1)[-1]


if __name__ == "__main__":
    unittest.main()
