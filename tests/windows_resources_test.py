"""The exe's resources: the icon that Explorer shows, the version resource
that its Properties page shows, in Korean and in English, and the
application manifest."""
import os
import re
import struct
import sys
import unittest
from pathlib import Path

PROGRAM = os.environ["SIGHTCALC"]
VERSION = os.environ["SIGHTCALC_VERSION"]
ICON_SCRIPT = Path(os.environ["SIGHTCALC_ICON_SCRIPT"])


def utf16(text):
    return text.encode("utf-16-le")


class Resources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(PROGRAM, "rb") as exe:
            cls.exe = exe.read()

    def test_version_resource_in_korean_and_english(self):
        self.assertIn(utf16("VS_VERSION_INFO"), self.exe)
        for block in ("041204B0", "040904B0"):
            self.assertIn(utf16(block), self.exe)
        # Translation: Korean and US English, both UTF-16 (1200).
        self.assertIn(bytes.fromhex("1204 b004 0904 b004"), self.exe)
        for key, value in [("FileDescription", "시야/위장력 계산기"),
                           ("FileDescription", "Sight and camouflage calculator"),
                           ("ProductName", "sightcalc"),
                           ("FileVersion", VERSION),
                           ("ProductVersion", VERSION),
                           ("OriginalFilename", "sightcalc.exe")]:
            with self.subTest(key=key, value=value):
                found = re.search(re.escape(utf16(key)) + rb"(?:\0\0)+" + re.escape(utf16(value)),
                                  self.exe)
                self.assertIsNotNone(found)
        self.assertIn(utf16("Copyright (c) the sightcalc authors"), self.exe)

    def test_carries_the_icon_that_its_script_draws(self):
        sys.path.insert(0, str(ICON_SCRIPT.parent))
        import draw_icon
        icon = ICON_SCRIPT.with_name("sightcalc.ico").read_bytes()
        self.assertEqual(icon, draw_icon.icon_file(),
                         f"the icon file is not what its script draws: run {ICON_SCRIPT}")
        _, _, count = struct.unpack_from("<HHH", icon)
        self.assertEqual(count, len(draw_icon.SIZES))
        for index in range(count):  # each image goes into the exe as it is
            size, offset = struct.unpack_from("<II", icon, 6 + 16 * index + 8)
            with self.subTest(image=index):
                self.assertIn(icon[offset:offset + size], self.exe)

    def test_manifest_runs_as_invoker_on_windows_7_to_11(self):
        manifest = re.search(rb"<assembly .*?</assembly>", self.exe, re.S)
        self.assertIsNotNone(manifest)
        text = manifest.group(0).decode()
        self.assertIn('level="asInvoker"', text)
        for windows in ("35138b9a-5d96-4fbd-8e2d-a2440225f93a", "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
                        "1f676c76-80e1-4239-95bb-83d0f6d0da78", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"):
            self.assertIn(windows, text)
        self.assertNotIn("dpiAware", text)
        self.assertNotIn("activeCodePage", text)


if __name__ == "__main__":
    unittest.main()
