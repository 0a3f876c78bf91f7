"""The C++ tests' header of expected texts follows tests/support/texts.py in
a build folder made before: a text changed there reaches the tests that
include it on the next build, with no new configure by hand. A fresh build,
as CI makes, would hide a lost dependency."""
import re
import shutil
import subprocess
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

    def test_a_constant_that_turns_a_fast_path_on_or_off_is_named_by_the_next_build(self):
        on = "SIGHTCALC_FAST_PATHS:INTERNAL=item 2's digits from twice its value, an integer\n"
        off = "SIGHTCALC_FAST_PATHS:INTERNAL=none\n"
        with tempfile.TemporaryDirectory() as scratch:
            tree = Path(scratch) / "tree"
            shutil.copytree(ROOT / "src", tree / "src")
            # The program's build alone, from its own list.
            (tree / "CMakeLists.txt").write_text(
                (ROOT / "CMakeLists.txt").read_text().split("include(packaging/packaging.cmake)")[0])
            build = tree / "build"
            subprocess.run(["cmake", "-S", tree, "-B", build, "-G", "Ninja"], check=True,
                           capture_output=True)
            cache = build / "CMakeCache.txt"
            constants = tree / "src" / "visibility.hpp"
            factor = re.search(r"^inline constexpr double bush_factor = (.*);$",
                               constants.read_text(), flags=re.M)
            self.assertIsNotNone(factor, "the bush factor's line has moved")
            # Whichever way the constants now go, the other.
            halves_now = on in cache.read_text()
            self.assertTrue(halves_now or off in cache.read_text(), "no fast paths in the cache")
            other = "0.6" if halves_now else "0.5"
            constants.write_text(constants.read_text().replace(factor.group(0),
                                                               factor.group(0).replace(factor.group(1), other)))
            again = built(build, "sightcalc")
            self.assertEqual("Fast path off: item 2 formats its double" in again, halves_now, again)
            self.assertTrue((off if halves_now else on) in cache.read_text(),
                            f"the cache kept its fast paths after bush_factor became {other}")

if __name__ == "__main__":
    unittest.main()
