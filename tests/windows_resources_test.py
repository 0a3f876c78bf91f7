"""The exe's resources: the icon that Explorer shows, the version resource
that its Properties page shows, in Korean and in English, and the
application manifest."""
import os
import re
import struct
import sys
import tempfile
import unittest
from pathlib import Path

from build_made_before import built, configured_copy

PROGRAM = os.environ["SIGHTCALC"]
VERSION = os.environ["SIGHTCALC_VERSION"]
ICON_SCRIPT = Path(os.environ["SIGHTCALC_ICON_SCRIPT"])
TOOLCHAIN = os.environ["SIGHTCALC_TOOLCHAIN"]


def utf16(text):
    return text.encode("utf-16-le")


class Resources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(PROGRAM, "rb") as exe:
            cls.exe = exe.read()

    def test_a_build_made_before_takes_up_a_new_icon_and_manifest(self):
        # windres names none of the files it reads: a fresh build, as CI
        # makes, would hide a lost dependency.
        with tempfile.TemporaryDirectory() as scratch:
            tree, build = configured_copy(scratch, f"-DCMAKE_TOOLCHAIN_FILE={TOOLCHAIN}",
                                          "-DSIGHTCALC_TESTS=OFF")
            built(build, "sightcalc")
            windows = tree / "packaging" / "windows"
            # Each alone, since a rebuild that either brings reads both.
            icon = windows / "sightcalc.ico"
            # The last image's last bytes, of its mask, which windres takes
            # in as they are.
            drawn = b"the icon as redrawn in a build folder made before"
            icon.write_bytes(icon.read_bytes()[:-len(drawn)] + drawn)
            built(build, "sightcalc")
            exe = (build / "sightcalc.exe").read_bytes()
            self.assertTrue(drawn in exe, "the exe kept the old icon")
            manifest = windows / "sightcalc.manifest"
            marked = "<!-- a manifest changed in this build folder -->"
            manifest.write_text(manifest.read_text().replace("?>", "?>" + marked, 1))
            built(build, "sightcalc")
            exe = (build / "sightcalc.exe").read_bytes()
            self.assertTrue(marked.encode() in exe, "the exe kept the old manifest")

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

    def test_every_size_keeps_its_outline_on_light_and_dark_backgrounds(self):
        # Explorer's list and a light taskbar are white, a dark taskbar near
        # black: each image's outer edge must stand apart from both, and
        # somewhere within a pixel of it the other contrast must show. Read
        # from the icon file itself, as Windows reads it.
        icon = ICON_SCRIPT.with_name("sightcalc.ico").read_bytes()
        _, _, count = struct.unpack_from("<HHH", icon)
        for index in range(count):
            width, = struct.unpack_from("<B", icon, 6 + 16 * index)
            size = width or 256
            _, offset = struct.unpack_from("<II", icon, 6 + 16 * index + 8)
            header_size, = struct.unpack_from("<I", icon, offset)
            data = icon[offset + header_size:offset + header_size + size * size * 4]
            alpha = [[data[(size - 1 - y) * size * 4 + x * 4 + 3] for x in range(size)]
                     for y in range(size)]

            def lightness(x, y, background):
                # The pixel over `background`, 0 black to 1 white, as an eye sees it.
                b, g, r, a = data[(size - 1 - y) * size * 4 + x * 4:][:4]
                shown = [(c * a + background * (255 - a)) / 255 for c in (r, g, b)]
                return (0.2126 * shown[0] + 0.7152 * shown[1] + 0.0722 * shown[2]) / 255

            def is_edge(x, y):
                return alpha[y][x] >= 128 and any(
                    not (0 <= x + dx < size and 0 <= y + dy < size) or alpha[y + dy][x + dx] < 128
                    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))

            edge = [(x, y) for y in range(size) for x in range(size) if is_edge(x, y)]
            with self.subTest(size=size):
                self.assertTrue(edge)
                on_white = sum(lightness(x, y, 255) for x, y in edge) / len(edge)
                self.assertLess(on_white, 0.4, "the edge merges with a white background")
                inner = [(x + dx, y + dy) for x, y in edge for dx in (-2, -1, 0, 1, 2)
                         for dy in (-2, -1, 0, 1, 2)
                         if 0 <= x + dx < size and 0 <= y + dy < size and alpha[y + dy][x + dx] == 255]
                self.assertGreater(max(lightness(x, y, 32) for x, y in inner), 0.8,
                                   "no light ring beside the edge: it merges with a dark background")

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
