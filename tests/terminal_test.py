"""The calculator at a terminal, driven through a pseudo-terminal as a user
would drive it: every prompt is on the screen before the program waits, and
the closing pause takes one key and leaves the terminal as it was."""
import os
import platform
import pty
import re
import resource
import select
import signal
import subprocess
import sys
import termios
import time
import unittest

from screen import how_it_ended, waited_for
from session_model import result_digits
from texts import (BUSH_ITEM, BUSH_LABEL, CAMOUFLAGE_PROMPT, DISTANCE_ITEM, DISTANCE_LABEL, MENU,
                   PAUSE_PROMPT, QUIT_LINE, SIGHT_PROMPT, failure_line, line_of, result_line)

PROGRAM = os.environ["SIGHTCALC"]


# Run by sh at the terminal after the program: shows whatever input the
# program left behind, as the shell would have read it, then its status.
LEFTOVER_CHECK = 'stty -icanon min 0 time 5; printf "LEFT[%s]" "$(od -An -tx1)"; echo "STATUS:$status"'


def read_until(test, fd, wanted, shown=b""):
    """Reads `fd`, a pipe or a terminal, until `wanted` has shown, with CR LF
    read as LF; fails `test` if nothing comes for 10 s or the stream ends.
    Returns all that was shown, `shown` first."""
    while wanted.encode() not in shown.replace(b"\r\n", b"\n"):
        ready = select.select([fd], [], [], 10)[0]
        test.assertTrue(ready, waited_for(wanted, shown))
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # EIO: the terminal's last user is gone
            chunk = b""
        test.assertTrue(chunk, "the program ended; " + waited_for(wanted, shown))
        shown += chunk
    return shown


class Terminal:
    """The calculator on the slave side of a pseudo-terminal; under sh when
    `shell` is given, a script that names the program "$0"."""

    def __init__(self, shell=None, **locale):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG"))}
        env.update(locale)
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # SIGQUIT dumps none
            if shell is None:
                os.execve(PROGRAM, [PROGRAM], env)
            os.execve("/bin/sh", ["sh", "-c", shell, PROGRAM], env)
        self.seen = b""
        self.settings = termios.tcgetattr(self.fd)

    def expect(self, text, encoding="utf-8", timeout=10):
        """Waits until `text` has appeared since the last expectation."""
        wanted = text.replace("\n", "\r\n").encode(encoding)
        deadline = time.monotonic() + timeout
        while wanted not in self.seen:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise AssertionError(waited_for(wanted, self.seen, encoding))
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:  # EIO: the program has ended
                chunk = b""
            if not chunk:
                raise AssertionError("the program ended; " + waited_for(wanted, self.seen, encoding))
            self.seen += chunk
        self.seen = self.seen[self.seen.index(wanted) + len(wanted):]

    def type(self, keys):
        os.write(self.fd, keys)

    def how_it_ended(self):
        return how_it_ended(self.pid)

    def exit_status(self, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return status
            time.sleep(0.02)
        os.kill(self.pid, signal.SIGKILL)
        raise AssertionError("the program did not end")

    def close(self):
        os.close(self.fd)

    def program(self):
        """Under a shell: the program's pid, the shell's child that has not
        ended; None once it has."""
        for pid in map(int, filter(str.isdigit, os.listdir("/proc"))):
            state = process_state(pid)
            if state and state[1] == self.pid and state[0] != "Z":
                return pid
        return None

    def program_state(self):
        """Under a shell: the program's state as the kernel has it, "S" while it
        waits and "T" while it is stopped; None once it has ended."""
        program = self.program()
        return process_state(program)[0] if program else None


def process_state(pid):
    """The kernel's state letter of `pid` and its parent's pid, or None once gone."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return fields[0], int(fields[1])


def in_system_call(pid, number):
    """Whether `pid` waits in system call `number` (its /proc syscall line)."""
    try:
        with open(f"/proc/{pid}/syscall") as call:
            return call.read().split()[0] == str(number)
    except (OSError, IndexError):
        return False


def ignored_signals(pid):
    """The set of signals that `pid` ignores, as the kernel's mask."""
    with open(f"/proc/{pid}/status") as status:
        return int(re.search(r"^SigIgn:\s*([0-9a-f]+)$", status.read(), re.M).group(1), 16)


def at_the_pause(shell=None, encoding="utf-8", **locale):
    """A Terminal whose program has been given the quit item and shows the
    pause's prompt, in `encoding`."""
    term = Terminal(shell, **locale)
    term.expect(MENU, encoding)
    term.type(QUIT_LINE)
    term.expect(PAUSE_PROMPT, encoding)
    return term


class AtATerminal(unittest.TestCase):
    def assert_waiting(self, term, when):
        ended = term.how_it_ended()
        if ended is None and process_state(term.pid)[0] == "T":
            ended = "was stopped"
        if ended:
            self.fail(f"the pause must wait for a key, but the program {ended} {when}")

    def test_prompts_appear_before_each_answer_and_the_pause_takes_one_key(self):
        term = Terminal(LANG="ko_KR.UTF-8")
        term.expect(MENU)
        term.type(line_of(DISTANCE_ITEM))
        term.expect(SIGHT_PROMPT)
        term.type(b"400\n")
        term.expect(CAMOUFLAGE_PROMPT)
        term.type(b"30\n")
        term.expect(DISTANCE_LABEL + result_digits(DISTANCE_ITEM, 400, 30) + "\n" + MENU)
        term.type(QUIT_LINE)
        term.expect(PAUSE_PROMPT)
        time.sleep(0.3)
        self.assert_waiting(term, "within 0.3 s of its prompt, before any key was pressed")
        waiting = termios.tcgetattr(term.fd)
        self.assertFalse(waiting[3] & (termios.ICANON | termios.ECHO), "no Enter, no echo")
        term.type(b"x")
        self.assertEqual(term.exit_status(), 0)
        self.assertEqual(termios.tcgetattr(term.fd), term.settings)
        term.close()

    def test_code_page_949_under_a_korean_legacy_locale(self):
        term = Terminal(LANG="ko_KR.EUC-KR")
        term.expect(MENU, encoding="cp949")
        term.type(line_of(BUSH_ITEM, 40))
        term.expect(result_line(BUSH_ITEM, result_digits(BUSH_ITEM, 40)), encoding="cp949")
        term.type(b"\x04")  # end of input
        self.assertEqual(term.exit_status(), 0)
        term.close()

    def test_the_pause_in_code_page_949_under_a_korean_legacy_locale(self):
        # Its prompt, and after a stop its prompt again, in the terminal's
        # own bytes.
        term = at_the_pause(encoding="cp949", LANG="ko_KR.EUC-KR")
        self.wait_for_one_key_mode(term)
        os.kill(term.pid, signal.SIGSTOP)
        self.wait_for_state(term.pid, "T")
        os.kill(term.pid, signal.SIGCONT)
        term.expect("\n" + PAUSE_PROMPT, encoding="cp949")
        term.type(b"x")
        self.assertEqual(term.exit_status(), 0)
        term.close()

    def test_end_of_input_ends_the_prompt_line_and_skips_the_pause(self):
        term = Terminal(LC_ALL="C.UTF-8")
        term.expect(MENU)
        term.type(b"\x04")
        term.expect("\n")
        self.assertEqual(term.exit_status(), 0)
        self.assertNotIn(PAUSE_PROMPT.encode(), term.seen)
        term.close()

    def test_each_ending_signal_during_the_pause_restores_the_terminal(self):
        for ending in (signal.SIGINT, signal.SIGHUP, signal.SIGTERM, signal.SIGQUIT):
            with self.subTest(signal=ending.name):
                term = at_the_pause(LANG="C.UTF-8")
                os.kill(term.pid, ending)
                status = term.exit_status()
                self.assertTrue(os.WIFSIGNALED(status) and os.WTERMSIG(status) == ending)
                self.assertEqual(termios.tcgetattr(term.fd), term.settings)
                term.close()

    def test_no_pause_when_the_input_is_not_a_terminal_but_the_line_is_ended(self):
        # Typed-ahead input from a file: there is no key to wait for, and the
        # shell's prompt must not follow on the line of the selection prompt.
        controller, terminal = pty.openpty()
        env = dict(os.environ, LC_ALL="C.UTF-8")
        result = subprocess.run([PROGRAM], input=line_of(BUSH_ITEM, 400) + QUIT_LINE, stdout=terminal, env=env,
                                timeout=10)
        os.close(terminal)
        shown = os.read(controller, 65536).decode()
        os.close(controller)
        self.assertEqual(result.returncode, 0)
        self.assertIn(BUSH_LABEL + result_digits(BUSH_ITEM, 400), shown)
        self.assertNotIn(PAUSE_PROMPT, shown)
        self.assertTrue(shown.endswith(MENU.replace("\n", "\r\n") + "\r\n"), repr(shown[-40:]))

    def test_the_pause_takes_every_byte_of_a_key_and_nothing_reaches_the_shell(self):
        keys = {"한 in UTF-8": "한".encode(), "한 in code page 949": "한".encode("cp949"),
                "an arrow key": b"\x1b[A", "a paste": b"ls -l\n",
                "a paste longer than one read": b"echo " + b"x" * 200 + b"\n",
                "Ctrl-S, which flow control would take": b"\x13", "Ctrl-Q": b"\x11"}
        for name, key in keys.items():
            with self.subTest(name):
                term = at_the_pause('"$0"; status=$?; ' + LEFTOVER_CHECK, LANG="ko_KR.UTF-8")
                term.type(key)
                term.expect("LEFT[]STATUS:0")
                term.close()

    def test_a_long_paste_at_the_pause_reaches_the_shell_in_no_part(self):
        # 20 KB of short lines, arriving in pieces as a terminal delivers a
        # paste: what comes after the key must be dropped too.
        lines = b"".join(b"echo %d\n" % n for n in range(2000))
        term = at_the_pause('"$0"; status=$?; ' + LEFTOVER_CHECK, LANG="C.UTF-8")
        for start in range(0, len(lines), 1024):
            term.type(lines[start:start + 1024])
            time.sleep(0.02)
        term.expect("LEFT[]STATUS:0")
        term.close()

    def test_a_single_key_ends_the_pause_at_once(self):
        # The drop after the key waits only for the input to go quiet, a
        # moment, not for its limit.
        term = at_the_pause(LANG="C.UTF-8")
        start = time.monotonic()
        term.type(b"x")
        self.assertEqual(term.exit_status(), 0)
        self.assertLess(time.monotonic() - start, 0.8, "a single key must end the pause promptly")
        term.close()

    def test_what_is_still_arriving_when_the_drain_gives_up_is_dropped_too(self):
        # The program held up (a loaded machine) while a paste goes on: once
        # past the drain's limit, what has piled up is dropped, not left for
        # the shell.
        term = at_the_pause('"$0"; status=$?; ' + LEFTOVER_CHECK, LANG="C.UTF-8")
        term.type(b"x")
        time.sleep(0.02)
        program = term.program()
        os.kill(program, signal.SIGSTOP)
        try:
            for _ in range(4):
                term.type(b"echo typed-too-late\n" * 16)
            time.sleep(4)  # past the drain's limit
        finally:
            os.kill(program, signal.SIGCONT)
        term.expect("LEFT[]STATUS:0")
        term.close()

    def test_input_that_never_goes_quiet_still_ends_the_pause_in_a_few_seconds(self):
        # A key held down: the drop after the key waits for quiet, but not
        # for ever.
        term = at_the_pause(LANG="C.UTF-8")
        start = time.monotonic()
        running = True
        while running and time.monotonic() - start < 8:
            term.type(b"x")
            time.sleep(0.03)
            running = term.how_it_ended() is None
        elapsed = time.monotonic() - start
        self.assertFalse(running, "the pause still waits after 8 s of input")
        self.assertLess(elapsed, 5)
        term.close()

    def test_input_that_never_goes_quiet_is_dropped_for_two_seconds_at_least(self):
        # A paste that goes on is dropped for two to three seconds: a writer
        # that never stops, so that no quiet comes early, whatever the load,
        # which can only make the pause last longer.
        term = at_the_pause(LANG="C.UTF-8")
        writer = subprocess.Popen(
            [sys.executable, "-c", "import os, sys\nwhile True: os.write(int(sys.argv[1]), "
             "b'echo pasted\\n' * 64)", str(term.fd)], pass_fds=[term.fd],
            stderr=subprocess.DEVNULL)
        start = time.monotonic()
        try:
            self.assertEqual(term.exit_status(), 0)
            elapsed = time.monotonic() - start
        finally:
            writer.kill()
            writer.wait()
        self.assertGreaterEqual(elapsed, 2, "the drain gave up before two seconds of input")
        term.close()

    def test_a_byte_order_mark_typed_first_is_passed_over(self):
        term = Terminal(LANG="C.UTF-8")
        term.expect(MENU)
        term.type(b"\xef\xbb\xbf" + line_of(BUSH_ITEM, 40))
        term.expect(result_line(BUSH_ITEM, result_digits(BUSH_ITEM, 40)) + MENU)
        term.type(b"\x04")
        self.assertEqual(term.exit_status(), 0)
        term.close()

    def test_the_pause_drops_keys_typed_before_it(self):
        # A second Enter, or a line pasted behind the 3, must not end the pause.
        for typed in (QUIT_LINE + b"\n", QUIT_LINE + b"ls\n"):
            with self.subTest(typed=typed):
                term = Terminal('"$0"; status=$?; ' + LEFTOVER_CHECK, LANG="C.UTF-8")
                term.expect(MENU)
                term.type(typed)
                term.expect(PAUSE_PROMPT)
                time.sleep(0.3)
                term.expect("", timeout=0)
                self.assertNotIn(b"STATUS", term.seen, "the pause must wait for a fresh key")
                term.type(b"x")
                term.expect("LEFT[]STATUS:0")
                term.close()

    def test_ctrl_z_at_the_pause_gives_the_shell_its_terminal_and_fg_resumes_it(self):
        # sh with job control runs the program as a job of its own, as at a prompt.
        term = Terminal('set -m; "$0"; echo "STOPPED:$?"; read go; fg >/dev/null; echo "STOPPED:$?"; '
                        'read go; fg >/dev/null; echo "STATUS:$?"', LANG="C.UTF-8")
        term.expect(MENU)
        term.type(QUIT_LINE)
        term.expect(PAUSE_PROMPT)
        for _ in range(2):  # and once more, from the resumed pause
            term.type(b"\x1a")  # Ctrl-Z
            term.expect("STOPPED:148")
            self.assertEqual(term.program_state(), "T")
            self.assertEqual(termios.tcgetattr(term.fd), term.settings,
                             "the stopped program must leave the terminal as it found it")
            term.type(b"\n")  # on to fg
            term.expect("\n" + PAUSE_PROMPT)  # written again, below what the shell wrote
            self.wait_for_one_key_mode(term)
            # Still in the pause a while later: running, not stopped, not ended.
            time.sleep(0.5)
            self.assertIn(term.program_state(), ("S", "R"), "fg must bring back the waiting pause")
            self.assertFalse(termios.tcgetattr(term.fd)[3] & termios.ICANON)
            term.expect("", timeout=0)
            self.assertNotIn(b"STOPPED", term.seen, "the resumed pause ended without a key")
        term.type(b"x")
        term.expect("STATUS:0")
        term.close()

    def test_every_resume_takes_up_the_pause_whole(self):
        # A SIGSTOP, which the program cannot see, while a shell takes the
        # terminal back in its own modes and a key is typed: once continued,
        # the pause is in its one-key mode again, has dropped that key, and
        # shows its prompt again on a line of its own.
        term = at_the_pause(LANG="C.UTF-8")
        self.wait_for_one_key_mode(term)
        os.kill(term.pid, signal.SIGSTOP)
        self.wait_for_state(term.pid, "T")
        termios.tcsetattr(term.fd, termios.TCSANOW, term.settings)
        term.type(b"x\r")
        term.expect("x\n")  # echoed: the terminal has taken it
        os.kill(term.pid, signal.SIGCONT)
        term.expect("\n" + PAUSE_PROMPT)
        mode = termios.tcgetattr(term.fd)[3]
        self.assertFalse(mode & (termios.ICANON | termios.ECHO), "the resumed pause must take one key")
        time.sleep(0.5)
        self.assert_waiting(term, "on a key typed while it was stopped, before any key was "
                                  "pressed at the resumed pause")
        term.type(b"y")
        self.assertEqual(term.exit_status(), 0)
        self.assertEqual(termios.tcgetattr(term.fd), term.settings)
        term.close()

    def test_a_signal_ignored_when_the_program_started_stays_ignored_at_the_pause(self):
        # As under nohup or a shell's trap '': the signal does nothing at the
        # pause either, as at every prompt before it.
        for ignored in (signal.SIGINT, signal.SIGHUP, signal.SIGQUIT, signal.SIGTERM,
                        signal.SIGTSTP):
            with self.subTest(signal=ignored.name):
                term = at_the_pause(f"trap '' {ignored.name[3:]}; exec \"$0\"", LANG="C.UTF-8")
                self.wait_for_one_key_mode(term)
                os.kill(term.pid, ignored)
                time.sleep(0.3)
                self.assert_waiting(term, f"although {ignored.name} was ignored when it started")
                self.assertFalse(termios.tcgetattr(term.fd)[3] & termios.ICANON,
                                 f"on {ignored.name}, ignored when the program started, the pause "
                                 "gave up its one-key mode")
                term.type(b"x")
                self.assertEqual(term.exit_status(), 0)
                self.assertEqual(termios.tcgetattr(term.fd), term.settings)
                term.close()

    def test_a_signal_ignored_when_the_program_started_stays_ignored_after_the_pause(self):
        # The state the pause leaves behind, while the program writes its
        # last line end: the terminal's output is stopped (as Ctrl-S stops
        # it), so that the write waits there for the test to look.
        write_call = {"x86_64": 1, "aarch64": 64}.get(platform.machine())
        if write_call is None:
            self.skipTest(f"the write system call's number on {platform.machine()} is not known here")
        for ignored in (signal.SIGINT, signal.SIGHUP, signal.SIGQUIT, signal.SIGTERM,
                        signal.SIGTSTP):
            with self.subTest(signal=ignored.name):
                term = at_the_pause(f"trap '' {ignored.name[3:]}; exec \"$0\"", LANG="C.UTF-8")
                self.wait_for_one_key_mode(term)
                slave = os.open(os.readlink(f"/proc/{term.pid}/fd/1"), os.O_RDWR | os.O_NOCTTY)
                try:
                    termios.tcflow(slave, termios.TCOOFF)
                    term.type(b"x")
                    deadline = time.monotonic() + 10
                    while not in_system_call(term.pid, write_call):
                        self.assertLess(time.monotonic(), deadline,
                                        "the program never came to write its last line end")
                        time.sleep(0.02)
                    self.assertTrue(ignored_signals(term.pid) & 1 << (ignored - 1),
                                    f"after the pause, {ignored.name} is no longer ignored")
                    os.kill(term.pid, ignored)
                    time.sleep(0.1)
                    self.assertIsNone(term.how_it_ended(), f"{ignored.name} ended the program")
                finally:
                    termios.tcflow(slave, termios.TCOON)
                    os.close(slave)
                self.assertEqual(term.exit_status(), 0)
                term.close()

    def wait_for_state(self, pid, state):
        deadline = time.monotonic() + 10
        while process_state(pid)[0] != state:
            self.assertLess(time.monotonic(), deadline, f"the program never reached state {state}")
            time.sleep(0.02)

    def wait_for_one_key_mode(self, term):
        deadline = time.monotonic() + 10
        while termios.tcgetattr(term.fd)[3] & termios.ICANON:
            self.assertLess(time.monotonic(), deadline, "fg must bring back the one-key wait")
            time.sleep(0.02)

    def test_an_end_of_input_once_typed_is_final(self):
        # abc, Ctrl-D ends the line without a line end; the next Ctrl-D ends
        # the input, and no further read waits after it.
        term = Terminal(LC_ALL="C.UTF-8")
        term.expect(MENU)
        term.type(b"abc\x04")
        time.sleep(0.2)
        term.type(b"\x04")
        term.expect(MENU)
        self.assertEqual(term.exit_status(), 0)
        term.close()

    def test_prompts_reach_a_pipe_while_the_input_is_a_terminal(self):
        # sightcalc | tee log: the user at the terminal must see each prompt.
        controller, terminal = pty.openpty()
        env = dict(os.environ, LC_ALL="C.UTF-8")
        program = subprocess.Popen([PROGRAM], stdin=terminal, stdout=subprocess.PIPE, env=env)
        try:
            shown = read_until(self, program.stdout.fileno(), MENU)
            os.write(controller, line_of(BUSH_ITEM, 40))
            wanted = result_line(BUSH_ITEM, result_digits(BUSH_ITEM, 40)) + MENU
            shown = read_until(self, program.stdout.fileno(), wanted, shown)
            self.assertTrue(shown.endswith(wanted.encode()), shown)
            os.write(controller, b"\x04")
            self.assertEqual(program.wait(timeout=10), 0)
        finally:
            program.kill()
            program.stdout.close()
            os.close(terminal)
            os.close(controller)

    def test_prompts_show_at_the_terminal_while_a_piped_input_is_silent(self):
        # slow-producer | sightcalc at a terminal: the menu must be on the
        # screen before the program waits for the pipe, not when it ends.
        controller, terminal = pty.openpty()
        env = dict(os.environ, LC_ALL="C.UTF-8")
        program = subprocess.Popen([PROGRAM], stdin=subprocess.PIPE, stdout=terminal, env=env)
        os.close(terminal)
        try:
            read_until(self, controller, MENU)
            program.stdin.write(line_of(BUSH_ITEM, 40))
            program.stdin.flush()
            read_until(self, controller, result_line(BUSH_ITEM, result_digits(BUSH_ITEM, 40)) + MENU)
            program.stdin.close()
            self.assertEqual(program.wait(timeout=10), 0)
        finally:
            program.kill()
            os.close(controller)

    def test_each_standard_stream_a_terminal_or_not(self):
        # Which stream decides what: output is a terminal -> a line end after
        # the last prompt; both are -> the pause after the quit item; neither -> the
        # bytes alone.
        pause = PAUSE_PROMPT + "\n"
        cases = [
            # stdin      stdout      typed      shown after the menu
            ("terminal", "terminal", b"\x04",   "\n"),
            ("terminal", "terminal", QUIT_LINE,    QUIT_LINE.decode() + pause),  # with the echo
            ("terminal", "pipe",     b"\x04",   ""),
            ("terminal", "pipe",     QUIT_LINE,   ""),
            ("pipe",     "terminal", b"",       "\n"),
            ("pipe",     "terminal", QUIT_LINE,   "\n"),
            ("pipe",     "pipe",     b"",       ""),
            ("pipe",     "pipe",     QUIT_LINE,   ""),
        ]
        env = dict(os.environ, LC_ALL="C.UTF-8")
        for stdin, stdout, typed, shown_after in cases:
            with self.subTest(stdin=stdin, stdout=stdout, typed=typed):
                controller, terminal = pty.openpty()
                program = subprocess.Popen(
                    [PROGRAM], env=env,
                    stdin=terminal if stdin == "terminal" else subprocess.PIPE,
                    stdout=terminal if stdout == "terminal" else subprocess.PIPE)
                os.close(terminal)
                screen = controller if stdout == "terminal" else program.stdout.fileno()
                shown = b""

                def wait_for(wanted):
                    nonlocal shown
                    shown = read_until(self, screen, wanted, shown)

                try:
                    if stdin == "terminal":
                        wait_for(MENU)
                        os.write(controller, typed)
                    else:
                        program.stdin.write(typed)
                        program.stdin.close()
                    if shown_after.endswith(pause):
                        wait_for(MENU + shown_after[:-1])
                        os.write(controller, b"x")
                    self.assertEqual(program.wait(timeout=10), 0)
                    wait_for(MENU)
                    while select.select([screen], [], [], 0.2)[0]:
                        try:
                            chunk = os.read(screen, 4096)
                        except OSError:
                            break
                        if not chunk:
                            break
                        shown += chunk
                    self.assertEqual(shown.replace(b"\r\n", b"\n").decode(), MENU + shown_after)
                finally:
                    program.kill()
                    for stream in (program.stdin, program.stdout):
                        if stream:
                            stream.close()
                    os.close(controller)

    def test_a_failed_write_ends_the_session_without_waiting_for_input(self):
        # Input at a terminal, output to a full disk: nobody can see a prompt,
        # so nobody is asked; the failure is reported at once.
        controller, terminal = pty.openpty()
        env = dict(os.environ, LC_ALL="C.UTF-8")
        with open("/dev/full", "wb") as full:
            program = subprocess.Popen([PROGRAM], stdin=terminal, stdout=full,
                                       stderr=subprocess.PIPE, env=env)
        try:
            _, stderr = program.communicate(timeout=10)
            self.assertEqual(program.returncode, 1)
            self.assertEqual(stderr.decode(),
                             failure_line("No space left on device"))
        finally:
            program.kill()
            os.close(terminal)
            os.close(controller)

    def test_hang_up_during_the_pause_ends_the_program(self):
        term = at_the_pause(LANG="C.UTF-8")
        term.close()  # the terminal goes away
        status = term.exit_status()
        self.assertTrue(os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGHUP)


if __name__ == "__main__":
    unittest.main()
