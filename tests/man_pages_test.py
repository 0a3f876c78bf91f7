"""The man pages, English and Korean, render through man -l without a
single warning from groff (-ww), and say what the program is."""
import os
import subprocess
import unittest

MAN_DIR = os.environ["SIGHTCALC_MAN_DIR"]
PAGES = [os.path.join(MAN_DIR, "sightcalc.1"), os.path.join(MAN_DIR, "ko", "sightcalc.1")]


class ManPages(unittest.TestCase):
    def test_render_without_warnings(self):
        for page in PAGES:
            with self.subTest(page=page):
                shown = subprocess.run(
                    ["man", "--warnings=w", "-l", page], capture_output=True,
                    env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="", LC_ALL="C.UTF-8"),
                    timeout=60)
                self.assertEqual(shown.returncode, 0, shown.stderr)
                self.assertEqual(shown.stderr.decode(), "")
                text = shown.stdout.decode()
                self.assertIn("sightcalc", text)
                for heading in (["NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS",
                                 "ENVIRONMENT", "EXAMPLES"] if "/ko/" not in page else
                                ["이름", "사용법", "설명", "종료 상태", "환경 변수", "예"]):
                    self.assertIn(heading, text)
                for expected in ("295.000000", "175.000000", "LC_CTYPE", "949"):
                    self.assertIn(expected, text)


if __name__ == "__main__":
    unittest.main()
