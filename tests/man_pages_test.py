"""The man pages, English and Korean, render through man -l without a
single warning from groff (-ww), say what the program is, and name the
version once installed."""
import gzip
import os
import re
import subprocess
import tempfile
import unittest

import doc_examples
from session_model import expected_output
from texts import MENU, romanized

MAN_DIR = os.environ["SIGHTCALC_MAN_DIR"]
BUILD_DIR = os.environ["SIGHTCALC_BUILD_DIR"]
VERSION = os.environ["SIGHTCALC_VERSION"]
ENGLISH = os.path.join(MAN_DIR, "sightcalc.1")
KOREAN = os.path.join(MAN_DIR, "ko", "sightcalc.1")


def render(page, locale):
    return subprocess.run(
        ["man", "--warnings=w", "-l", page], capture_output=True,
        env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="", LC_ALL=locale), timeout=60)


def example_results(page):
    """The digits of the results that `page`'s examples show, from the model."""
    with open(page, encoding="utf-8") as source:
        text = source.read()
    return [digits for example in doc_examples.examples(page, text)
            for digits in re.findall(r"[0-9]+\.[0-9]{6}", expected_output(example.typed))]


class ManPages(unittest.TestCase):
    def test_each_stand_in_spells_its_syllable_by_the_revised_romanization(self):
        with open(ENGLISH, encoding="utf-8") as page:
            lines = re.findall(r"^\.fchar \\\[u([0-9A-F]{4})\] (\S+)$", page.read(), re.MULTILINE)
        self.assertTrue(lines)
        for code, spelling in lines:
            syllable = chr(int(code, 16))
            with self.subTest(syllable):
                self.assertEqual(spelling, romanized(syllable),
                                 f"packaging/man/sightcalc.1: .fchar \\[u{code}] spells {syllable}")


    def test_the_english_page_has_a_stand_in_for_each_hangul_syllable(self):
        # Where the output device has no Hangul, each syllable shows in Latin
        # letters through its .fchar line; one without a line is a groff
        # warning, and a "?" says nothing.
        with open(ENGLISH, encoding="utf-8") as page:
            source = page.read()
        used = set(re.findall(r"\\\[u([0-9A-F]{4})\]", source))
        stood_in = set(re.findall(r"^\.fchar \\\[u([0-9A-F]{4})\] [a-z]+$", source, re.MULTILINE))
        missing = sorted(code for code in used - stood_in if 0xAC00 <= int(code, 16) <= 0xD7A3)
        self.assertFalse(missing, "packaging/man/sightcalc.1 needs a line beside its other .fchar "
                         "lines for each of these syllables, with its Latin spelling:\n"
                         + "\n".join(f".fchar \\[u{code}] SPELLING of {chr(int(code, 16))}"
                                     for code in missing))

    def test_render_without_warnings(self):
        # The English page also where the terminal shows no Hangul: its
        # English words say what each Korean text is.
        for page, locale in [(ENGLISH, "C.UTF-8"), (ENGLISH, "C"), (KOREAN, "C.UTF-8")]:
            with self.subTest(page=page, locale=locale):
                shown = render(page, locale)
                self.assertEqual(shown.returncode, 0, shown.stderr)
                self.assertEqual(shown.stderr.decode(), "")
                text = shown.stdout.decode("utf-8" if locale != "C" else "ascii")
                self.assertIn("sightcalc", text)
                for heading in (["NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS",
                                 "ENVIRONMENT", "EXAMPLES"] if page == ENGLISH else
                                ["이름", "사용법", "설명", "종료 상태", "환경 변수", "예"]):
                    self.assertIn(heading, text)
                for expected in ("LC_CTYPE", "949", "EUC-KR", *example_results(page)):
                    self.assertIn(expected, text)
                if page == ENGLISH:
                    for words in ("detection distance", "camouflage per bush", "quit"):
                        self.assertIn(words, " ".join(text.split()))
                if locale == "C":  # every Korean text readable, and said to be spelt
                    self.assertNotIn("?", text)
                    self.assertIn("spells each Korean syllable in Latin letters", " ".join(text.split()))

    def test_the_english_page_reads_under_a_locale_of_another_codeset(self):
        # man-db formats for UTF-8 there and converts afterwards, where each
        # Hangul syllable becomes "?": each menu item's Latin spelling, as
        # the program writes it there, stands beside it, and the page says so.
        with tempfile.TemporaryDirectory() as locales:
            made = subprocess.run(["localedef", "-i", "en_US", "-f", "ISO-8859-1",
                                   os.path.join(locales, "en_US.ISO-8859-1")],
                                  capture_output=True, timeout=120)
            self.assertEqual(made.returncode, 0, made.stderr)
            shown = subprocess.run(
                ["man", "--warnings=w", "-l", ENGLISH], capture_output=True, timeout=60,
                env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="", LOCPATH=locales,
                         LC_ALL="en_US.ISO-8859-1"))
        self.assertEqual((shown.returncode, shown.stderr.decode()), (0, ""))
        text = " ".join(shown.stdout.decode("iso-8859-1").split())
        self.assertIn("this page may show each Hangul syllable as a question mark", text)
        for line in MENU.split("\n")[1:-1]:
            number, label = line[0], line[2:]
            with self.subTest(line=line):
                self.assertRegex(text, rf"{number}[:=]\?+ \({re.escape(romanized(label))}: ",
                                 "packaging/man/sightcalc.1: the menu item's Latin spelling, "
                                 "in its latin-N string, is the program's")

    def test_installed_pages_name_the_version(self):
        with tempfile.TemporaryDirectory() as prefix:
            subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix,
                            "--component", "docs"], check=True, capture_output=True)
            for page in ("share/man/man1/sightcalc.1.gz", "share/man/ko/man1/sightcalc.1.gz"):
                with self.subTest(page=page), gzip.open(os.path.join(prefix, page), "rt") as f:
                    title = f.readline().split('"')
                    self.assertEqual(title[1], f"sightcalc {VERSION}")


if __name__ == "__main__":
    unittest.main()
