"""The calculator as a process: exit statuses and standard error when its
standard streams are missing, full or closed early."""
import atexit
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from session_model import expected_output, result_digits
from texts import (BUSH_ITEM, BUSH_LABEL, CAMOUFLAGE_PROMPT, DISTANCE_ITEM, DISTANCE_LABEL,
                   LATIN_CODEC, MENU,
                   QUIT_LINE, READ_FAILED, SIGHT_PROMPT, failure_line, line_of, result_line)

PROGRAM = os.environ["SIGHTCALC"]
SANITIZED = os.environ.get("SIGHTCALC_SANITIZE") == "ON"
MENU_CP949 = MENU.encode("cp949")
ENV = dict(os.environ, LC_ALL="ko_KR.EUC-KR")


def run(typed, env=ENV, **streams):
    streams.setdefault("stdout", subprocess.PIPE)
    streams.setdefault("stderr", subprocess.PIPE)
    return subprocess.run([PROGRAM], input=typed, env=env, timeout=120, **streams)


class FailedOutput(unittest.TestCase):
    def expect_reported_failure(self, result, reason):
        # One line, in the texts' encoding, naming the reason of the write
        # that failed.
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode("cp949"), failure_line(reason))

    def test_full_disk_is_reported_with_status_1(self):
        for typed in [QUIT_LINE, line_of(DISTANCE_ITEM, 400, 30) + QUIT_LINE, b""]:
            with open("/dev/full", "wb") as full:
                self.expect_reported_failure(run(typed, stdout=full), "No space left on device")

    def test_closed_standard_output_is_reported_with_status_1(self):
        result = subprocess.run(
            ["sh", "-c", 'exec "$0" >&-', PROGRAM], input=QUIT_LINE, env=ENV,
            stderr=subprocess.PIPE, timeout=60)
        self.expect_reported_failure(result, "Bad file descriptor")

    def test_full_disk_stops_a_session_with_endless_input(self):
        # `yes 2` never ends; the program must stop once its output fails.
        with open("/dev/full", "wb") as full:
            result = subprocess.run(
                ["sh", "-c", 'yes 2 | "$0"', PROGRAM], env=ENV, stdout=full,
                stderr=subprocess.PIPE, timeout=60)
        self.expect_reported_failure(result, "No space left on device")


SESSIONS = Path(__file__).resolve().parent / "sessions"


def preloadable(library):
    """`library`'s path as LD_PRELOAD takes it: the loader splits that list at
    spaces and colons, and no quoting keeps a path whole, so a path with one
    (a checkout in "~/내 작업") is handed on as a link, made once, in a folder
    of the suite's own under /tmp."""
    if not set(library) & set(" :\t"):
        return library
    if library not in _preload_links:
        folder = tempfile.mkdtemp(prefix="sightcalc-preload-", dir="/tmp")
        atexit.register(shutil.rmtree, folder, True)
        _preload_links[library] = os.path.join(folder, "io_faults.so")
        os.symlink(library, _preload_links[library])
    return _preload_links[library]


_preload_links = {}


def run_with_faults_env(faults, library=None):
    """The environment that preloads the io_faults library (or `library`, a
    copy of it) with `faults`, its settings without the SIGHTCALC_FAULT_
    prefix."""
    # The sanitizers' options go on as the test preset set them (without
    # leak detection where it cannot run), with the preload allowed.
    asan_options = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"),
                                          "verify_asan_link_order=0"]))
    env = dict(ENV, LD_PRELOAD=preloadable(library or os.environ["SIGHTCALC_IO_FAULTS"]),
               ASAN_OPTIONS=asan_options)
    env.update({f"SIGHTCALC_FAULT_{name}": str(value) for name, value in faults.items()})
    return env


def run_with_faults(typed, faults, **streams):
    """Runs the program with the io_faults library preloaded and `faults`."""
    return run(typed, env=run_with_faults_env(faults), **streams)


class Faults(unittest.TestCase):
    def test_short_and_interrupted_writes_go_on_after_the_bytes_written(self):
        # A pipe into a reader that is stopped and continued takes part of a
        # write, or none before a signal: the rest must follow, in order.
        typed = (SESSIONS / "random_requests.in").read_bytes()
        expected = (SESSIONS / "random_requests.out").read_text(encoding="utf-8").encode("cp949")
        for most in (1, 7, 4096):
            with self.subTest(bytes_a_write=most):
                result = run_with_faults(typed, {"SHORT_WRITES": most})
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(result.stdout, expected)

    def test_the_failure_line_names_the_write_that_failed_not_a_later_read(self):
        # Menus alone fill the output buffer, so that its write fails at a
        # prompt. A read after it would fail differently; none may come, as
        # the refill writes out first and stops at the failure.
        typed = b"0\n" * 2000 + QUIT_LINE
        with open("/dev/full", "wb") as full:
            result = run_with_faults(typed, {"BYTE_READS": 1, "READ_FAILS_AFTER_FAILED_WRITE": 1},
                                     stdout=full)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode("cp949"), failure_line("No space left on device"))


class FaultsFromAnyFolder(unittest.TestCase):
    def test_the_fault_library_loads_from_a_folder_named_as_people_name_theirs(self):
        # A space and Hangul in the folder's name, as in "~/내 작업": the
        # loader would split the path and preload nothing.
        with tempfile.TemporaryDirectory() as scratch:
            folder = Path(scratch) / "내 작업"
            folder.mkdir()
            copy = folder / "io faults.so"
            shutil.copy(os.environ["SIGHTCALC_IO_FAULTS"], copy)
            typed = line_of(BUSH_ITEM, 40) + QUIT_LINE
            result = run(typed, env=run_with_faults_env({"READ_FAILS_AFTER": len(typed) - 2},
                                                        library=str(copy)))
        self.assertEqual((result.returncode, result.stderr.decode("cp949")),
                         (1, failure_line("Input/output error", READ_FAILED)))


@unittest.skipUnless(SANITIZED, "options of a sanitizer's build")
class SanitizerOptions(unittest.TestCase):
    def test_the_options_that_check_sh_hands_on_reach_the_tests(self):
        # check.sh hands on the leak detection it chose (detect_leaks=0 where
        # LeakSanitizer cannot run) for the test preset to put last, where
        # it takes precedence.
        handed = os.environ.get("SIGHTCALC_ASAN_OPTIONS")
        if not handed:
            self.skipTest("no options handed on: scripts/check.sh always hands them on "
                          "(SIGHTCALC_ASAN_OPTIONS=detect_leaks=0 to try it by hand)")
        self.assertTrue(os.environ.get("ASAN_OPTIONS", "").endswith(":" + handed),
                        f"ASAN_OPTIONS={os.environ.get('ASAN_OPTIONS')!r} ends without {handed!r}")


class Encoding(unittest.TestCase):
    def test_utf8_unless_the_locale_names_koreans_legacy_encoding_or_another_codeset(self):
        # A locale that names no encoding says nothing of the terminal; the
        # first of LC_ALL, LC_CTYPE and LANG that is set and not empty decides.
        # Any codeset but UTF-8's and Korean's gets Latin letters, no byte of
        # which an 8-bit terminal takes for a control.
        for settings, encoding in [
            ({"LANG": "en_US.ISO-8859-1"}, LATIN_CODEC), ({"LC_ALL": "ru_RU.KOI8-R"}, LATIN_CODEC),
            ({"LC_CTYPE": "de_DE.ISO-8859-15@euro", "LANG": "C.UTF-8"}, LATIN_CODEC),
            ({"LANG": "en_US"}, "utf-8"), ({"LANG": "en_US.UTF-8"}, "utf-8"),
            ({}, "utf-8"), ({"LANG": "C"}, "utf-8"), ({"LANG": "POSIX"}, "utf-8"),
            ({"LANG": "ko_KR"}, "cp949"), ({"LANG": "ko_KR.EUC-KR"}, "cp949"),
            ({"LC_CTYPE": "ko_KR.EUC-KR"}, "cp949"),
            ({"LC_CTYPE": "ko_KR.EUC-KR", "LANG": "C.UTF-8"}, "cp949"),
            ({"LC_CTYPE": "C.UTF-8", "LANG": "ko_KR.EUC-KR"}, "utf-8"),
            ({"LC_ALL": "", "LC_CTYPE": "ko_KR.CP949"}, "cp949"),
            ({"LC_ALL": "C.UTF-8", "LC_CTYPE": "ko_KR.EUC-KR"}, "utf-8"),
            ({"LC_MESSAGES": "ko_KR.EUC-KR"}, "utf-8"),  # not the encoding's variable
        ]:
            with self.subTest(settings=settings):
                env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG"))}
                env.update(settings)
                result = subprocess.run([PROGRAM], input=QUIT_LINE, env=env, capture_output=True,
                                        timeout=60)
                self.assertEqual(result.stdout, MENU.encode(encoding))


class TwoPipes(unittest.TestCase):
    def test_each_prompt_arrives_before_the_program_waits_for_its_answer(self):
        # A program that drives the calculator over two pipes, as a front end
        # does, reads each prompt before it answers.
        program = subprocess.Popen([PROGRAM], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   env=ENV, bufsize=0)
        try:
            shown = read_until(program.stdout, MENU.encode("cp949"))
            for answer, wanted in [(line_of(DISTANCE_ITEM), SIGHT_PROMPT),
                                   (line_of(400), CAMOUFLAGE_PROMPT),
                                   (line_of(30), DISTANCE_LABEL + result_digits(DISTANCE_ITEM, 400, 30) + "\n" + MENU)]:
                program.stdin.write(answer)
                shown = read_until(program.stdout, wanted.encode("cp949"))
                self.assertEqual(shown, wanted.encode("cp949"))
            program.stdin.close()
            self.assertEqual(program.wait(timeout=60), 0)
        finally:
            program.kill()
            program.stdout.close()


def read_until(stream, wanted, timeout=10):
    """Reads `stream` until it has given `wanted`; fails if that takes longer
    than `timeout` seconds. Returns what it gave."""
    shown = b""
    deadline = time.monotonic() + timeout
    while not shown.endswith(wanted):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            raise AssertionError(f"waited for {wanted!r}, saw {shown!r}")
        chunk = os.read(stream.fileno(), 4096)
        if not chunk:
            raise AssertionError(f"ended before {wanted!r}, saw {shown!r}")
        shown += chunk
    return shown


def run_in_pieces(pieces, pause=0.3):
    """Runs the program on `pieces` written one by one, each given time to be
    read alone; returns its exit status and output."""
    program = subprocess.Popen([PROGRAM], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=ENV,
                               bufsize=0)
    for piece in pieces:
        program.stdin.write(piece)
        time.sleep(pause)
    output, _ = program.communicate(timeout=60)
    return program.returncode, output


class ByteOrderMark(unittest.TestCase):
    def test_passed_over_at_the_very_start_of_the_input_alone(self):
        # Each piece is written alone and read alone: the mark counts in the
        # first read of the input, even as all of it, and in no other.
        mark = b"\xef\xbb\xbf"
        requests = line_of(BUSH_ITEM, 40) * 2 + QUIT_LINE
        cases = [
            ([mark + requests], 2),
            ([mark, requests], 2),
            ([b"x\n", mark + requests], 1),  # a later read: the line is dropped
            ([line_of(BUSH_ITEM, 40), mark + requests], 2),
            ([mark, mark + requests], 1),  # a mark alone, then one more: a bad line
        ]
        for pieces, results in cases:
            with self.subTest(pieces=pieces):
                status, output = run_in_pieces(pieces)
                self.assertEqual(status, 0)
                self.assertEqual(output.decode("cp949").count(BUSH_LABEL + result_digits(BUSH_ITEM, 40)), results)


class Utf16Input(unittest.TestCase):
    def test_read_as_the_numbers_it_holds_however_the_reads_cut_it(self):
        text = "\ufeff" + line_of(BUSH_ITEM, 40).decode() + "\ufeff발견 " + QUIT_LINE.decode()
        for codec in ("utf-16-le", "utf-16-be"):
            whole = text.encode(codec)
            # Cut after the mark, in the middle of a unit, and in a syllable.
            for cuts in ([], [2], [3], [2, 5], [len(whole) - 9, len(whole) - 8]):
                with self.subTest(codec=codec, cuts=cuts):
                    bounds = [0, *cuts, len(whole)]
                    pieces = [whole[a:b] for a, b in zip(bounds, bounds[1:])]
                    status, output = run_in_pieces(pieces, pause=0.1)
                    self.assertEqual(status, 0)
                    # The second mark begins a line of no number: the menu again.
                    self.assertEqual(output.decode("cp949"),
                                     MENU + result_line(BUSH_ITEM, result_digits(BUSH_ITEM, 40)) + MENU + MENU)

    def test_half_a_unit_at_the_end_is_dropped(self):
        for typed in (b"\xff\xfe1", b"\xff\xfe" + "2 40\n".encode("utf-16-le") + b"3"):
            with self.subTest(typed=typed):
                status, output = run_in_pieces([typed])
                self.assertEqual(status, 0)
                self.assertEqual(output.decode("cp949"), expected_output(typed))

    def test_without_a_mark_bytes_stay_bytes(self):
        # Its NUL bytes begin no number: the choice 2 is read, then each line
        # that follows is dropped at the sight prompt (the "\0" + QUIT_LINE too),
        # which comes back after each, and once more at the end.
        typed = line_of(BUSH_ITEM, 40).decode().encode("utf-16-le") + QUIT_LINE
        result = run(typed)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout.decode("cp949"), MENU + SIGHT_PROMPT * 3)


class FailedInput(unittest.TestCase):
    def test_a_failed_read_is_reported_with_status_1(self):
        # As cat does: the input ended by a failure is no end of the input.
        # What was read before it is still answered.
        cases = [  # (shell redirection, faults, reason, input)
            ("< /", {}, "Is a directory", b""),
            ("<&-", {}, "Bad file descriptor", b""),
            ("0>/dev/null", {}, "Bad file descriptor", b""),  # nohup's unreadable input
            ("", {"READ_FAILS_AFTER": len(line_of(BUSH_ITEM, 40))}, "Input/output error",
             line_of(BUSH_ITEM, 40) + QUIT_LINE),
        ]
        for redirection, faults, reason, typed in cases:
            with self.subTest(redirection or faults):
                env = dict(run_with_faults_env(faults) if faults else ENV)
                result = subprocess.run(["sh", "-c", f'exec "$0" {redirection}', PROGRAM],
                                        input=typed, env=env, capture_output=True, timeout=60)
                answered = result_line(BUSH_ITEM, result_digits(BUSH_ITEM, 40)) + MENU if typed else ""
                self.assertEqual((result.returncode, result.stdout.decode("cp949"),
                                  result.stderr.decode("cp949")),
                                 (1, MENU + answered, failure_line(reason, READ_FAILED)))

    def test_the_failure_goes_on_a_line_of_its_own_where_both_streams_meet(self):
        # As under nohup, whose file takes both, or 2>&1: the last prompt
        # is ended first. Apart, the output ends as it always does.
        expected = (MENU + "\n" + failure_line("Bad file descriptor", READ_FAILED)).encode("cp949")
        with tempfile.TemporaryFile() as both:
            result = subprocess.run(["sh", "-c", 'exec "$0" 0>/dev/null 2>&1', PROGRAM],
                                    stdout=both, env=ENV, timeout=60)
            both.seek(0)
            self.assertEqual((result.returncode, both.read()), (1, expected), "one file")
        result = subprocess.run(["sh", "-c", 'exec "$0" 0>/dev/null 2>&1', PROGRAM],
                                stdout=subprocess.PIPE, env=ENV, timeout=60)
        self.assertEqual((result.returncode, result.stdout), (1, expected), "one pipe")

    def test_reported_in_the_locales_encoding(self):
        for locale, codec in [("C.UTF-8", "utf-8"), ("en_US.ISO-8859-1", LATIN_CODEC)]:
            with self.subTest(locale=locale):
                result = subprocess.run(["sh", "-c", 'exec "$0" < /', PROGRAM], capture_output=True,
                                        env=dict(os.environ, LC_ALL=locale), timeout=60)
                self.assertEqual((result.returncode, result.stderr),
                                 (1, failure_line("Is a directory", READ_FAILED).encode(codec)))


class EndedInput(unittest.TestCase):
    def test_empty_input_ends_with_status_0(self):
        with open(os.devnull, "rb") as empty:
            result = run(None, stdin=empty)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, MENU_CP949, b""))


class BrokenPipe(unittest.TestCase):
    """A reader that goes away early must not leave the program running."""

    def run_into_closed_pipe(self, **options):
        reader_gone = subprocess.Popen(
            [PROGRAM], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            env=ENV, bufsize=0, **options)
        reader_gone.stdout.close()
        try:
            # Endless input: the program would never reach its end by itself.
            while reader_gone.poll() is None:
                reader_gone.stdin.write(line_of(DISTANCE_ITEM, 400, 30) * 1000)
        except BrokenPipeError:
            pass
        reader_gone.stdin.close()
        status = reader_gone.wait(timeout=60)
        with reader_gone.stderr:
            return status, reader_gone.stderr.read()

    def test_ends_by_its_signal(self):
        status, _ = self.run_into_closed_pipe()
        self.assertEqual(status, -signal.SIGPIPE)

    def test_reports_the_failure_where_the_signal_is_ignored(self):
        status, stderr = self.run_into_closed_pipe(
            preexec_fn=lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN))
        self.assertEqual(status, 1)
        self.assertEqual(stderr.decode("cp949"), failure_line("Broken pipe"))


GNU_TIME = "/usr/bin/time"


def peak_memory_kib(typed):
    """Runs the program on `typed`; returns its exit status and peak RSS in KiB.

    GNU time measures it: the rusage of a child of this process would count
    the pages it shared with the Python interpreter before its exec."""
    with tempfile.TemporaryFile() as source, tempfile.NamedTemporaryFile("r") as report:
        source.write(typed)
        source.seek(0)
        process = subprocess.run([GNU_TIME, "-o", report.name, "-f", "%M", PROGRAM],
                                 stdin=source, stdout=subprocess.DEVNULL, env=ENV, timeout=120)
        return process.returncode, int(report.read().split()[-1])


@unittest.skipUnless(os.path.exists(GNU_TIME) or os.environ.get("CI") == "true",
                     "needs GNU time (Debian package time)")
class HugeInput(unittest.TestCase):
    """Megabytes of input: memory stays flat and the session ends."""

    def test_memory_stays_flat(self):
        _, baseline = peak_memory_kib(QUIT_LINE)
        inputs = {
            "a million digits on one line": b"1" * 1_000_000 + b"\n" + QUIT_LINE,
            "a million empty lines": b"\n" * 1_000_000 + QUIT_LINE,
            "NUL bytes": b"\0" * 1_000_000 + b"\n" + QUIT_LINE,
            "bytes above 127": bytes(range(128, 256)) * 8000 + b"\n" + QUIT_LINE,
            "CR LF lines": b"%d\r\n400\r\n30\r\n" % DISTANCE_ITEM * 100_000 + QUIT_LINE.replace(b"\n", b"\r\n"),
            "bad lines": b"x\n" * 500_000 + QUIT_LINE,
        }
        for name, typed in inputs.items():
            with self.subTest(name):
                status, peak = peak_memory_kib(typed)
                self.assertEqual(status, 0)
                if not SANITIZED:  # the sanitizers' own memory grows as it likes
                    self.assertLess(peak - baseline, 1024, f"{peak} KiB against {baseline} KiB")


if __name__ == "__main__":
    unittest.main()
