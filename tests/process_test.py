"""The calculator as a process: exit statuses and standard error when its
standard streams are missing, full or closed early."""
import os
import subprocess
import unittest

PROGRAM = os.environ["SIGHTCALC"]
MENU = "\n1:발견거리\n2:수풀위장력\n3=끝내기\n유형선택:".encode("cp949")
ENV = dict(os.environ, LC_ALL="C")


def run(typed, **streams):
    streams.setdefault("stdout", subprocess.PIPE)
    streams.setdefault("stderr", subprocess.PIPE)
    return subprocess.run([PROGRAM], input=typed, env=ENV, timeout=60, **streams)


class FailedOutput(unittest.TestCase):
    def expect_reported_failure(self, result):
        self.assertEqual(result.returncode, 1)
        lines = result.stderr.decode("cp949").splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertTrue(lines[0].startswith("sightcalc: "), lines[0])

    def test_full_disk_is_reported_with_status_1(self):
        for typed in [b"3\n", b"1 400 30\n3\n", b""]:
            with open("/dev/full", "wb") as full:
                self.expect_reported_failure(run(typed, stdout=full))

    def test_closed_standard_output_is_reported_with_status_1(self):
        result = subprocess.run(
            ["sh", "-c", 'exec "$0" >&-', PROGRAM], input=b"3\n", env=ENV,
            stderr=subprocess.PIPE, timeout=60)
        self.expect_reported_failure(result)

    def test_full_disk_stops_a_session_with_endless_input(self):
        # `yes 2` never ends; the program must stop once its output fails.
        with open("/dev/full", "wb") as full:
            result = subprocess.run(
                ["sh", "-c", 'yes 2 | "$0"', PROGRAM], env=ENV, stdout=full,
                stderr=subprocess.PIPE, timeout=60)
        self.expect_reported_failure(result)


class EndedInput(unittest.TestCase):
    def test_closed_standard_input_ends_with_status_0(self):
        result = subprocess.run(["sh", "-c", 'exec "$0" <&-', PROGRAM], env=ENV,
                                capture_output=True, timeout=60)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, MENU, b""))

    def test_empty_input_ends_with_status_0(self):
        with open(os.devnull, "rb") as empty:
            result = run(None, stdin=empty)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, MENU, b""))


if __name__ == "__main__":
    unittest.main()
