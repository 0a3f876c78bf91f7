"""The Windows build in a console, under wine in a pseudo-terminal.

wine gives the program a console on the terminal whose output code page
follows the locale: 949 under ko_KR.UTF-8, the code page of Korean Windows,
and another one under C.UTF-8. The program must show its Korean texts in
both, whatever the CRT would make of them, and reach the command processor's
pause; wine writes what reaches the console out to the terminal in UTF-8."""
import math
import os
import pty
import re
import select
import shlex
import signal
import subprocess
import tempfile
import termios
import time
import unittest

from screen import TERMINAL_CODES, how_it_ended, waited_for
from session_model import result_digits
from texts import (BUSH_FACTOR, BUSH_ITEM, BUSH_LABEL, BUSH_SIGHT_FLOOR, DISTANCE_ITEM, MENU, QUIT_ITEM,
                   QUIT_LINE, READ_FAILED, SIGHT_PROMPT, WRITE_FAILED, failure_line, line_of, result_line)

PROGRAM = os.environ["SIGHTCALC"]
CONSOLE_PROBE = os.environ["SIGHTCALC_CONSOLE_PROBE"]
# Without the emulator's own locale: each test gives wine the one whose
# console it tries.
EMULATOR = [word for word in shlex.split(os.environ["SIGHTCALC_EMULATOR"])
            if not word.startswith(("LC_ALL=", "LC_CTYPE=", "LANG="))]


def requests_filling(size):
    """(sight, digits) of requests of the camouflage per bush whose result
    lines and menus after them come to `size` bytes of UTF-8: results of one
    to nine whole digits (the first sight from the floor up whose result has
    them), so that whatever the menu's length, some mix of them fills `size`
    exactly."""
    by_extra_digits = [result_with_whole_digits(1 + extra) for extra in range(9)]
    shortest = len((result_line(BUSH_ITEM, by_extra_digits[0][1]) + MENU).encode())
    count, extra = divmod(size, shortest)
    assert extra <= 8 * count, f"no mix of {count} requests comes to {size} bytes"
    longest, rest = divmod(extra, 8)
    return ([by_extra_digits[8]] * longest + [by_extra_digits[rest]] * (rest > 0)
            + [by_extra_digits[0]] * (count - longest - (rest > 0)))


def result_with_whole_digits(count):
    """(sight, digits) of the first camouflage per bush, from the sight that
    the factor puts at 10^(count - 1) up, with `count` whole digits."""
    sight = BUSH_SIGHT_FLOOR + math.ceil(10**(count - 1) / BUSH_FACTOR)
    for sight in range(sight, sight + 1000):
        digits = result_digits(BUSH_ITEM, sight)
        if len(digits.split(".")[0]) == count and not digits.startswith("-"):
            return sight, digits
    raise AssertionError(f"choose a new case: no sight near {sight} gives a camouflage per bush "
                         f"of {count} whole digits")


def environment(locale):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG"))}
    env["LANG"] = locale
    return env


def console_code_page(locale):
    """The code page that wine's console on a terminal has under `locale`."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execvpe(EMULATOR[0], EMULATOR + ["cmd", "/c", "chcp"], environment(locale))
    shown = b""
    deadline = time.monotonic() + 60
    try:
        while time.monotonic() < deadline and select.select([fd], [], [], 1)[0]:
            shown += os.read(fd, 4096)
    except OSError:  # EIO: chcp has ended
        pass
    finally:
        os.close(fd)
        os.waitpid(pid, 0)
    found = re.search(rb"(\d+)\s*$", TERMINAL_CODES.sub(b"", shown))
    return int(found.group(1)) if found else None


class WindowsConsole(unittest.TestCase):
    def read_until(self, fd, text, seen=b"", timeout=60, quiet=5):
        """Reads the terminal at `fd` until `text` shows; returns all seen.
        Wine's first output may take `timeout` seconds to come; once the
        screen has shown something, `quiet` seconds without anything new
        fail at once rather than at the end of the long wait."""
        wanted = text.encode("utf-8")
        deadline = time.monotonic() + timeout
        while wanted not in TERMINAL_CODES.sub(b"", seen):
            left = deadline - time.monotonic()
            if seen:
                left = min(left, quiet)
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                self.fail(("nothing new for %g s; " % quiet if seen else "") + waited_for(wanted, seen))
            try:
                seen += os.read(fd, 4096)
            except OSError:
                self.fail("the program ended; " + waited_for(wanted, seen))
        return seen

    def wait_for_raw_terminal(self, fd, timeout=60):
        # wine's console reads keys from the terminal in raw mode: what is
        # typed before it has switched would arrive as cooked lines.
        deadline = time.monotonic() + timeout
        while termios.tcgetattr(fd)[3] & termios.ICANON:
            if time.monotonic() > deadline:
                self.fail("the console never took the terminal")
            time.sleep(0.05)

    def assert_waiting(self, pid, when):
        ended = how_it_ended(pid)
        if ended:
            self.fail(f"the pause must wait for a key, but the program {ended} {when}")

    def exit_status(self, pid, timeout):
        """Waits up to `timeout` seconds for `pid`; fails if it is still running."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                return os.waitstatus_to_exitcode(status)
            time.sleep(0.05)
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        self.fail("the program is still waiting: a pause nobody can see")

    def run_at_console(self, locale):
        pid, fd = pty.fork()
        if pid == 0:
            os.execvpe(EMULATOR[0], EMULATOR + [PROGRAM], environment(locale))
        seen = b""

        def expect(text):
            nonlocal seen
            seen = self.read_until(fd, text, seen)

        try:
            expect(MENU)
            self.wait_for_raw_terminal(fd)
            os.write(fd, line_of(DISTANCE_ITEM, 400, 30, end="\r"))
            expect(result_line(DISTANCE_ITEM, result_digits(DISTANCE_ITEM, 400, 30)) + MENU)
            os.write(fd, line_of(BUSH_ITEM, 40, end="\r"))
            expect(result_line(BUSH_ITEM, result_digits(BUSH_ITEM, 40)) + MENU)
            os.write(fd, line_of(QUIT_ITEM, end="\r"))
            expect(QUIT_LINE.decode())  # the pause follows; its text is the command processor's
            time.sleep(1)
            self.assert_waiting(pid, "within 1 s of the quit item, before any key was pressed")
            os.write(fd, b"x")
            _, status = os.waitpid(pid, 0)
            self.assertEqual(os.waitstatus_to_exitcode(status), 0)
        finally:
            os.close(fd)

    def test_typed_input_keeps_the_crts_text_mode_and_redirected_input_is_bytes(self):
        # Text mode ends typed input at Ctrl-Z then Enter, as at every
        # console program's prompt; a file or a pipe must be read whole, its
        # 0x1A bytes too. wine's console never hands on a typed Ctrl-Z, so the
        # console's own units report the mode they leave.
        redirected = subprocess.run(EMULATOR + [CONSOLE_PROBE], input=b"", capture_output=True,
                                    env=environment("C.UTF-8"), timeout=60)
        self.assertEqual(redirected.stdout.replace(b"\r\n", b"\n"), b"stdin=binary\n")
        pid, fd = pty.fork()
        if pid == 0:
            os.execvpe(EMULATOR[0], EMULATOR + [CONSOLE_PROBE], environment("C.UTF-8"))
        try:
            self.read_until(fd, "stdin=text")
        finally:
            os.waitpid(pid, 0)
            os.close(fd)

    def test_a_failed_write_is_reported_in_korean_at_the_console(self):
        # Standard output on a full disk, standard error at the console: the
        # failure line must show as text, not as code page 949 bytes.
        pid, fd = pty.fork()
        if pid == 0:
            full = os.open("/dev/full", os.O_WRONLY)
            os.dup2(full, 1)
            os.execvpe(EMULATOR[0], EMULATOR + [PROGRAM], environment("ko_KR.UTF-8"))
        try:
            self.read_until(fd, WRITE_FAILED + "No space left on device")
        finally:
            _, status = os.waitpid(pid, 0)
            os.close(fd)
        self.assertEqual(os.waitstatus_to_exitcode(status), 1)

    def test_no_pause_when_the_output_is_redirected(self):
        # sightcalc.exe > out.txt: the pause's prompt would go into the file
        # and its wait would look like a hang. The quit item ends the program at once,
        # and the file ends with the selection prompt.
        expected = (MENU + result_line(DISTANCE_ITEM, result_digits(DISTANCE_ITEM, 400, 30)) + MENU
                    ).replace("\n", "\r\n").encode("cp949")
        for stdin in ("pipe", "console"):
            with self.subTest(stdin=stdin), tempfile.TemporaryFile() as output:
                if stdin == "pipe":
                    result = subprocess.run(EMULATOR + [PROGRAM], input=line_of(DISTANCE_ITEM, 400, 30) + QUIT_LINE,
                                            stdout=output, env=environment("ko_KR.UTF-8"),
                                            timeout=60)
                    status = result.returncode
                else:
                    pid, fd = pty.fork()
                    if pid == 0:
                        os.dup2(output.fileno(), 1)
                        os.execvpe(EMULATOR[0], EMULATOR + [PROGRAM], environment("ko_KR.UTF-8"))
                    try:
                        self.wait_for_raw_terminal(fd)
                        os.write(fd, line_of(DISTANCE_ITEM, 400, 30, end="\r"))
                        time.sleep(0.5)
                        os.write(fd, line_of(QUIT_ITEM, end="\r"))
                        status = self.exit_status(pid, timeout=30)
                    finally:
                        os.close(fd)
                self.assertEqual(status, 0)
                output.seek(0)
                self.assertEqual(output.read(), expected)

    def start_at_console(self, stdin=None):
        """Starts the program at a console on a new terminal, its standard
        input from the file `stdin` if given; returns its pid and the terminal."""
        pid, fd = pty.fork()
        if pid == 0:
            if stdin is not None:
                os.dup2(stdin.fileno(), 0)
            os.execvpe(EMULATOR[0], EMULATOR + [PROGRAM], environment("ko_KR.UTF-8"))
        return pid, fd

    def test_keys_typed_ahead_of_the_pause_do_not_end_it(self):
        # A second Enter typed quickly behind the 3 is not the key.
        pid, fd = self.start_at_console()
        try:
            seen = self.read_until(fd, MENU)
            self.wait_for_raw_terminal(fd)
            os.write(fd, line_of(BUSH_ITEM, 40, end="\r") + line_of(QUIT_ITEM, end="\r") + b"\r")
            self.read_until(fd, result_line(BUSH_ITEM, result_digits(BUSH_ITEM, 40)) + MENU + QUIT_LINE.decode(),
                            seen)
            time.sleep(2)
            self.assert_waiting(pid, "within 2 s of the quit item and the Enter typed behind it, "
                                "before any key was pressed at the pause")
            os.write(fd, b"x")
            self.assertEqual(self.exit_status(pid, timeout=30), 0)
        finally:
            os.close(fd)

    def test_no_pause_when_the_input_is_redirected_and_the_line_is_ended(self):
        # sightcalc.exe < in.txt at a console window: no key can come from the
        # file, so no pause prompt stands on the menu's line.
        with tempfile.TemporaryFile() as typed:
            typed.write(line_of(BUSH_ITEM, 40) + QUIT_LINE)
            typed.seek(0)
            pid, fd = self.start_at_console(stdin=typed)
        try:
            seen = self.read_until(fd, result_line(BUSH_ITEM, result_digits(BUSH_ITEM, 40)) + MENU)
            self.assertEqual(self.exit_status(pid, timeout=30), 0)
            try:
                while select.select([fd], [], [], 1)[0]:
                    seen += os.read(fd, 4096)
            except OSError:  # EIO: the program has ended
                pass
            shown = TERMINAL_CODES.sub(b"", seen).decode("utf-8", "replace")
            self.assertTrue(shown.endswith(MENU + "\n"), repr(shown[-80:]))
        finally:
            os.close(fd)

    def test_more_output_between_two_reads_than_a_console_write_holds(self):
        # One long line of requests: every result reaches the console whole.
        # The program's output buffer holds 16 KiB, and the door to the
        # console takes up to a full buffer at a time. After the menu, which
        # the first read writes out, the requests' results and menus fill it
        # exactly: the piece that reaches the console is the buffer, whole.
        filling = requests_filling(1 << 14)
        self.assertEqual(sum(len((result_line(BUSH_ITEM, digits) + MENU).encode())
                             for _, digits in filling), 1 << 14)
        cases = {"60 short requests": [(4, result_digits(BUSH_ITEM, 4))] * 60,
                 "a full output buffer": filling}
        for name, requests in cases.items():
            with self.subTest(name):
                pid, fd = self.start_at_console()
                try:
                    seen = self.read_until(fd, MENU)
                    self.wait_for_raw_terminal(fd)
                    os.write(fd, line_of(*[n for sight, _ in requests for n in (BUSH_ITEM, sight)],
                                         end="\r"))
                    shown = "".join(result_line(BUSH_ITEM, digits) + MENU for _, digits in requests)
                    seen = self.read_until(fd, shown, seen)
                    os.write(fd, line_of(QUIT_ITEM, end="\r"))
                    time.sleep(1)
                    os.write(fd, b"x")
                    self.assertEqual(self.exit_status(pid, timeout=30), 0)
                finally:
                    os.close(fd)

    def test_each_prompt_reaches_a_program_on_the_other_end_of_two_pipes(self):
        program = subprocess.Popen(EMULATOR + [PROGRAM], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, env=environment("ko_KR.UTF-8"),
                                   bufsize=0)
        try:
            for answer, wanted in [(None, MENU), (line_of(BUSH_ITEM), SIGHT_PROMPT),
                                   (line_of(40), BUSH_LABEL + result_digits(BUSH_ITEM, 40) + "\n" + MENU)]:
                if answer:
                    program.stdin.write(answer)
                wanted = wanted.replace("\n", "\r\n").encode("cp949")
                shown = b""
                deadline = time.monotonic() + 60
                while not shown.endswith(wanted):
                    left = deadline - time.monotonic()
                    ready = left > 0 and select.select([program.stdout], [], [], left)[0]
                    self.assertTrue(ready, waited_for(wanted, shown, "cp949"))
                    chunk = os.read(program.stdout.fileno(), 4096)
                    self.assertTrue(chunk, "the program ended; " + waited_for(wanted, shown, "cp949"))
                    shown += chunk
            program.stdin.close()
            self.assertEqual(program.wait(timeout=60), 0)
        finally:
            program.kill()
            program.stdout.close()

    def test_a_closed_pipe_is_named_as_the_reason(self):
        # sightcalc.exe | head: once the reader has gone, the failure line
        # says why, in words the user can act on.
        program = subprocess.Popen(EMULATOR + [PROGRAM], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=environment("ko_KR.UTF-8"))
        try:
            program.stdout.read(10)
            program.stdout.close()  # the reader goes
            _, stderr = program.communicate(line_of(*[BUSH_ITEM, 4] * 20000), timeout=60)
            self.assertEqual(program.returncode, 1)
            self.assertEqual(stderr.decode("cp949"), failure_line("Broken pipe").replace("\n", "\r\n"))
        finally:
            program.kill()

    def test_a_failed_read_is_reported_not_taken_for_the_end_of_the_input(self):
        # An input that cannot be read, as nohup leaves one: status 1 and the
        # reason, where the end of the input would give 0.
        with open(os.devnull, "wb") as unreadable:
            result = subprocess.run(EMULATOR + [PROGRAM], stdin=unreadable, capture_output=True,
                                    env=environment("ko_KR.UTF-8"), timeout=120)
        self.assertEqual((result.returncode, result.stderr.decode("cp949")),
                         (1, failure_line("Bad file descriptor", READ_FAILED).replace("\n", "\r\n")))

    def test_texts_show_at_a_korean_console_of_code_page_949(self):
        self.assertEqual(console_code_page("ko_KR.UTF-8"), 949,
                         "wine needs the ko_KR.UTF-8 locale (locale-gen) for a Korean console")
        self.run_at_console("ko_KR.UTF-8")

    def test_texts_show_at_a_console_of_another_code_page(self):
        self.assertNotEqual(console_code_page("C.UTF-8"), 949)
        self.run_at_console("C.UTF-8")


def pauses_on(display):
    """The command processors running "pause" for a program on `display`:
    wine's processes are the children of none of the test's, but each has
    the environment of the program that started it."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                words = cmdline.read().split(b"\0")
            with open(f"/proc/{entry}/environ", "rb") as environ:
                variables = environ.read().split(b"\0")
        except OSError:
            continue
        if words[:3] == [b"cmd.exe", b"/c", b"pause"] and f"DISPLAY={display}".encode() in variables:
            found.append(int(entry))
    return found


# The title of the program's console window: its path as wine names it.
PROGRAM_WINDOW = "sightcalc.exe"


class InAConsoleWindow(unittest.TestCase):
    """The Windows build in a console window, wineconsole's, on an X server of
    its own (Xvfb), its keys sent as a user types them: wine's console on a
    terminal does not pass Ctrl-Z on, and its window does."""

    def setUp(self):
        # The server says which display it took on a pipe of its own.
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp"],
                                       pass_fds=[write_end], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as said:
            number = said.readline().strip()
        self.addCleanup(self.server.wait)
        self.addCleanup(self.server.terminate)
        self.assertTrue(number.isdigit(), "Xvfb named no display")
        self.display = f":{number}"

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=60,
                              env=dict(os.environ, DISPLAY=self.display)).stdout.split()

    def wait_until(self, condition, failure, timeout=60):
        deadline = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > deadline:
                self.fail(failure)
            time.sleep(0.05)

    def test_the_end_of_typed_input_pauses_as_the_quit_item_does(self):
        env = dict(environment("ko_KR.UTF-8"), DISPLAY=self.display)
        # On a desktop of its own, whose window wine opens on this X server:
        # the default one may already be held, by wine's processes started
        # without a display, on the null driver, where no window shows.
        desktop = f"/desktop=sightcalc-{self.display[1:]},800x600"
        window_program = subprocess.Popen(EMULATOR + ["explorer", desktop, "wineconsole", PROGRAM],
                                          env=env, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)
        self.addCleanup(window_program.wait)
        self.addCleanup(lambda: window_program.poll() is None and window_program.kill())
        windows = []
        self.wait_until(lambda: windows.extend(self.xdotool("search", "--onlyvisible", "--name",
                                                            re.escape(PROGRAM_WINDOW))) or windows,
                        "no console window showed the program")
        # The keys go as a keyboard's do (XTEST), to the window under the
        # pointer: wine takes no events sent to a window by name.
        self.xdotool("mousemove", "--window", windows[0], "20", "20")
        # Ctrl-Z and Enter at the selection prompt: the end of the typed
        # input. A window that shows before its console takes keys drops
        # them, so they go again every few seconds until the program pauses
        # or ends; any that arrive before the pause are dropped by it, which
        # empties the console's input first.
        sent = [0.0]

        def paused_or_ended():
            if window_program.poll() is not None or pauses_on(self.display):
                return True
            if time.monotonic() - sent[0] > 3:
                self.xdotool("key", "ctrl+z", "Return")
                sent[0] = time.monotonic()
            return False

        self.wait_until(paused_or_ended, "the program neither paused nor ended")
        self.assertIsNone(window_program.poll(),
                          "the window closed at the end of the typed input, with no pause")
        self.xdotool("key", "space")
        self.assertEqual(window_program.wait(timeout=60), 0)


if __name__ == "__main__":
    unittest.main()
