"""The calculator at a terminal, driven through a pseudo-terminal as a user
would drive it: every prompt is on the screen before the program waits, and
the closing pause takes one key and leaves the terminal as it was."""
import os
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

# How long the input must stay quiet after the pause's key before the pause
# ends, in seconds, as the README gives it.
QUIET_TIME = 0.1


# Run by sh at the terminal after the program: shows whatever input the
# program left behind, as the shell would have read it, then its status.
LEFTOVER_CHECK = 'stty -icanon min 0 time 5; printf "LEFT[%s]" "$(od -An -tx1)"; echo "STATUS:$status"'


# Types a paste that never ends into the terminal whose descriptor it is
# given, until SIGTERM; then prints the longest time from the start of one
# piece's write to the next, in seconds. A write that waits long for room
# counts too: the kernel may have been too slow to hand on what it holds.
TYPIST = """
import os, signal, sys, time
longest, typed = 0.0, time.monotonic()
def report(*_):
    print(longest)
    sys.exit(0)
signal.signal(signal.SIGTERM, report)
while True:
    longest = max(longest, time.monotonic() - typed)
    typed = time.monotonic()
    try:
        os.write(int(sys.argv[1]), b"echo pasted\\n" * 64)
    except OSError:  # the terminal is gone
        signal.pause()
"""


# The signals whose handling a terminal's command starts with as the system's
# default.
STARTED_WITH_DEFAULTS = (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM,
                         signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU)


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
        STARTED.append(self.pid)
        if self.pid == 0:
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # SIGQUIT dumps none
            # As a terminal starts its command: whatever the suite was run
            # from (a shell's background job ignores SIGINT and SIGQUIT).
            for number in STARTED_WITH_DEFAULTS:
                signal.signal(number, signal.SIG_DFL)
            if shell is None:
                os.execve(PROGRAM, [PROGRAM], env)
            os.execve("/bin/sh", ["sh", "-c", shell, PROGRAM], env)
        self.seen = b""
        self.shown = b""  # everything, expectations or not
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
            self.shown += chunk
        self.seen = self.seen[self.seen.index(wanted) + len(wanted):]

    def type(self, keys):
        os.write(self.fd, keys)

    def shown_since(self, text, encoding="utf-8"):
        """What the terminal has shown after the first `text`, decoded, with
        whatever has arrived by now; CR LF read as LF."""
        while select.select([self.fd], [], [], 0)[0]:
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:  # EIO: the program has ended
                break
            if not chunk:
                break
            self.seen += chunk
            self.shown += chunk
        shown = self.shown.replace(b"\r\n", b"\n").decode(encoding)
        return shown[shown.index(text) + len(text):]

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


# What each system call the tests watch the program in does, done by a
# process of the suite's own kind once it has said it is ready: reading an
# empty pipe, writing more than a pipe holds, and polling an empty pipe.
SYSTEM_CALL_PROBES = {
    "read": "os.read(0, 1)",
    "write": "os.write(1, bytes(1 << 22))",
    "poll": "waiting = select.poll(); waiting.register(0, select.POLLIN); waiting.poll()",
}
_learned_system_calls = {}


def system_call(test, name):
    """The number that /proc/PID/syscall shows for a process that waits in
    system call `name` here, learned from a Python of the suite's own that
    waits in it: a machine emulated by qemu-user shows its host's calls, so
    no table by machine can say. Fails `test` where no number shows."""
    if name not in _learned_system_calls:
        _learned_system_calls[name] = learned_system_call(SYSTEM_CALL_PROBES[name])
    number = _learned_system_calls[name]
    if number is None:
        test.fail(f"no process waiting in {name} shows its system call in /proc here")
    return number


def learned_system_call(probe):
    """The system call number of a process that runs `probe` after it has
    said it is ready, read once it sleeps; None if it never shows one."""
    process = subprocess.Popen(
        [sys.executable, "-c", "import os, select; os.write(2, b'ready'); " + probe],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        if process.stderr.read(5) != b"ready":
            return None
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            state = process_state(process.pid)
            try:
                with open(f"/proc/{process.pid}/syscall") as call:
                    number = call.read().split()[0]
            except (OSError, IndexError):
                number = ""
            if state is not None and state[0] == "S" and number.isdigit():
                return int(number)
            time.sleep(0.01)
        return None
    finally:
        process.kill()
        process.wait()
        for stream in (process.stdin, process.stdout, process.stderr):
            stream.close()


def in_system_call(pid, number):
    """Whether `pid` waits in system call `number` (its /proc syscall line)."""
    try:
        with open(f"/proc/{pid}/syscall") as call:
            return call.read().split()[0] == str(number)
    except (OSError, IndexError):
        return False


def waits_for_the_system_call(pid, number):
    """Whether `pid` sleeps in system call `number`."""
    state = process_state(pid)
    return state is not None and state[0] == "S" and in_system_call(pid, number)


def times_it_waited(pid):
    """How often `pid` has given up the processor to wait, as the kernel counts."""
    with open(f"/proc/{pid}/status") as status:
        return int(re.search(r"^voluntary_ctxt_switches:\s*(\d+)$", status.read(), re.M).group(1))


def ignored_signals(pid):
    """The set of signals that `pid` ignores, as the kernel's mask."""
    with open(f"/proc/{pid}/status") as status:
        return int(re.search(r"^SigIgn:\s*([0-9a-f]+)$", status.read(), re.M).group(1), 16)


# Every program that a Terminal started: one that a failed test left waiting
# is ended with the suite, so that none outlives it.
STARTED = []


def tearDownModule():
    for pid in STARTED:
        # A child not yet waited for keeps its pid, so that no other process
        # can have taken it; one already waited for is left alone.
        try:
            if os.waitpid(pid, os.WNOHANG) == (0, 0):
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
        except ChildProcessError:
            pass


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
        # Its prompt, and after a stop during which a shell had the terminal
        # its prompt again, in the terminal's own bytes.
        term = at_the_pause(encoding="cp949", LANG="ko_KR.EUC-KR")
        self.stop_while_a_shell_has_the_terminal(term)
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

    def test_a_mode_that_another_program_set_during_the_pause_is_left_as_it_is(self):
        # As a shell's line editor sets the terminal where the program's
        # stop stopped another process alone: raw, without CR to LF. The
        # pause ends and gives nothing back over it, by its key or by a
        # signal.
        for end in ("key", "signal"):
            with self.subTest(end=end):
                term = at_the_pause(LANG="C.UTF-8")
                self.wait_for_one_key_mode(term)
                other = termios.tcgetattr(term.fd)
                other[0] &= ~termios.ICRNL
                other[6][termios.VERASE] = b"\x08"
                termios.tcsetattr(term.fd, termios.TCSANOW, other)
                if end == "key":
                    term.type(b"k")
                else:
                    os.kill(term.pid, signal.SIGTERM)
                term.exit_status()
                self.assertEqual(termios.tcgetattr(term.fd), other)
                self.assertNotEqual(other, term.settings)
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
        pieces = [lines[start:start + 1024] for start in range(0, len(lines), 1024)]

        def paste(term):
            # The time between one piece and the next, a gap of 0.02 s planned.
            longest, typed = 0, time.monotonic()
            for piece in pieces:
                longest = max(longest, time.monotonic() - typed)
                typed = time.monotonic()
                term.type(piece)
                time.sleep(0.02)
            return max(longest, time.monotonic() - typed)

        term = self.with_input_never_quiet(
            lambda: at_the_pause('"$0"; status=$?; ' + LEFTOVER_CHECK, LANG="C.UTF-8"), paste)
        term.expect("LEFT[]STATUS:0")
        term.close()

    def test_a_single_key_ends_the_pause_at_once(self):
        # The drop after the key waits only for the input to go quiet, a
        # moment, not for its limit, which is two seconds at least.
        term = at_the_pause(LANG="C.UTF-8")
        start = time.monotonic()
        term.type(b"x")
        self.assertEqual(term.exit_status(), 0)
        self.assertLess(time.monotonic() - start, 2, "a single key must end the pause promptly")
        term.close()

    def test_what_is_still_arriving_when_the_drain_gives_up_is_dropped_too(self):
        # The program held up (a loaded machine) in its drain while a paste
        # goes on: once past the drain's limit, what has piled up is dropped,
        # not left for the shell. The hold-up is a SIGSTOP sent once the
        # program waits in the drain, which must still find it there: one
        # that comes too late (the drain over) is tried again.
        poll_call = system_call(self, "poll")
        read_call = system_call(self, "read")
        for _ in range(5):
            term = at_the_pause('"$0"; status=$?; ' + LEFTOVER_CHECK, LANG="C.UTF-8")
            program = term.program()
            self.wait_until(lambda: waits_for_the_system_call(program, read_call),
                            "the pause never waited for its key")
            term.type(b"x")
            # Without a pause between looks: the drain's quiet time is short.
            self.wait_until(lambda: not process_state(program) or in_system_call(program, poll_call),
                            "the program never came to its drain", every=0)
            try:
                os.kill(program, signal.SIGSTOP)
                self.wait_until(lambda: process_state(program)[0] == "T", "the program never stopped")
                if in_system_call(program, poll_call):
                    break
                os.kill(program, signal.SIGCONT)
            except (ProcessLookupError, TypeError):  # gone: it ended before the stop
                pass
            term.close()
        else:
            self.fail("in five tries, the SIGSTOP never found the program in its drain")
        try:
            # As a shell would have set it, had it taken the terminal: the
            # resume finds the key come, and no wait to take up.
            termios.tcsetattr(term.fd, termios.TCSANOW, term.settings)
            for _ in range(4):
                term.type(b"echo typed-too-late\n" * 16)
            time.sleep(4)  # past the drain's limit: time must pass, which load only lengthens
        finally:
            os.kill(program, signal.SIGCONT)
        term.expect("LEFT[]STATUS:0")
        self.assertNotIn(PAUSE_PROMPT, term.shown_since(PAUSE_PROMPT), "written after the key")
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
        # A paste that goes on is dropped for two to three seconds.
        def paste_until_the_end(term):
            typist = subprocess.Popen([sys.executable, "-c", TYPIST, str(term.fd)],
                                      pass_fds=[term.fd], stdout=subprocess.PIPE, text=True)
            start = time.monotonic()
            try:
                self.assertEqual(term.exit_status(), 0)
                self.elapsed = time.monotonic() - start
            finally:
                typist.terminate()
                longest = typist.communicate(timeout=10)[0]
            return float(longest)

        term = self.with_input_never_quiet(lambda: at_the_pause(LANG="C.UTF-8"), paste_until_the_end)
        self.assertGreaterEqual(self.elapsed, 2, "the drain gave up before two seconds of input")
        term.close()

    def with_input_never_quiet(self, start, type_input):
        """Starts a Terminal with `start` and has `type_input(term)` type into
        it, which returns the longest time from one piece it typed to the
        next. That must stay well below the pause's quiet time, or the pause
        rightly took the input as over: a try that a loaded machine held up
        so long is tried again. Returns the Terminal of the try that kept the
        input going."""
        for _ in range(10):
            term = start()
            longest = type_input(term)
            if longest < QUIET_TIME / 2:
                return term
            term.close()
        self.fail(f"in ten tries, typing never kept the input free of pauses of "
                  f"{QUIET_TIME / 2} s")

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
        term = at_the_pause('set -m; "$0"; echo "STOPPED:$?"; read go; fg >/dev/null; echo "STOPPED:$?"; '
                           'read go; fg >/dev/null; echo "STATUS:$?"', LANG="C.UTF-8")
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
        self.stop_while_a_shell_has_the_terminal(term)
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

    def test_a_resume_after_which_the_terminal_is_as_the_pause_left_it_changes_nothing(self):
        # kill -CONT with no stop before it, or a stop during which nothing
        # else had the terminal: the wait goes on as it was, with no prompt
        # again.
        resumes = {
            "kill -CONT": lambda term: os.kill(term.pid, signal.SIGCONT),
            "SIGSTOP, then SIGCONT": lambda term: (
                os.kill(term.pid, signal.SIGSTOP), self.wait_for_state(term.pid, "T"),
                os.kill(term.pid, signal.SIGCONT)),
        }
        for name, resume in resumes.items():
            with self.subTest(name):
                term = at_the_pause(LANG="C.UTF-8")
                self.wait_for_one_key_mode(term)
                self.until_taken(term.pid, lambda: resume(term))
                self.assertEqual(term.shown_since(PAUSE_PROMPT), "", "written on the resume")
                self.assertFalse(termios.tcgetattr(term.fd)[3] & termios.ICANON)
                term.type(b"x")
                self.assertEqual(term.exit_status(), 0)
                self.assertEqual(term.shown_since(PAUSE_PROMPT), "\n")
                self.assertEqual(termios.tcgetattr(term.fd), term.settings)
                term.close()

    def test_a_resume_after_another_program_turned_flow_control_on_still_takes_ctrl_s(self):
        # Stopped, the program leaves the terminal to whoever takes it; one
        # that turns flow control on, as a shell's stty ixon would, leaves
        # Ctrl-S to the terminal. The resume sets the one-key mode whole
        # again, so that Ctrl-S is a key like any other and ends the pause.
        term = at_the_pause(LANG="C.UTF-8")
        self.wait_for_one_key_mode(term)

        def stop_turn_flow_control_on_and_resume():
            os.kill(term.pid, signal.SIGSTOP)
            self.wait_for_state(term.pid, "T")
            other = termios.tcgetattr(term.fd)
            other[0] |= termios.IXON
            termios.tcsetattr(term.fd, termios.TCSANOW, other)
            os.kill(term.pid, signal.SIGCONT)

        self.until_taken(term.pid, stop_turn_flow_control_on_and_resume)
        self.assertFalse(termios.tcgetattr(term.fd)[0] & termios.IXON,
                         "the resume left flow control on")
        term.type(b"\x13")  # Ctrl-S
        self.assertEqual(term.exit_status(), 0)
        term.close()

    def test_ctrl_z_when_the_program_is_its_terminals_own_command_keeps_the_pause(self):
        # As xterm -e, ssh -t or a launcher start it: the program leads its
        # terminal's session, its process group is orphaned, and the kernel
        # drops the stop. The pause keeps its one-key mode, and writes nothing.
        term = at_the_pause(LANG="C.UTF-8")
        self.wait_for_one_key_mode(term)
        self.until_taken(term.pid, lambda: term.type(b"\x1a"))
        self.assertFalse(termios.tcgetattr(term.fd)[3] & (termios.ICANON | termios.ECHO),
                         "after a Ctrl-Z that stopped nothing, the pause must still take one key")
        self.assertEqual(term.shown_since(PAUSE_PROMPT), "")
        term.type(b"x")
        self.assertEqual(term.exit_status(), 0)
        self.assertEqual(termios.tcgetattr(term.fd), term.settings)
        term.close()

    def test_ctrl_z_and_bg_leave_the_shells_terminal_alone_and_fg_writes_the_prompt_once(self):
        # With SIGTTOU ignored, as after trap '' TTOU, nothing but the
        # program's own care keeps it from setting the terminal from the
        # background. Resumed by bg, it reads, and the kernel stops it there
        # (SIGTTIN); the terminal must still be the shell's, and nothing
        # written; fg then brings the prompt back once.
        term = at_the_pause('set -m; trap "" TTOU; "$0"; echo "STOPPED:$?"; read go; bg >/dev/null; '
                           'read go; fg >/dev/null; echo "STATUS:$?"', LANG="C.UTF-8")
        self.wait_for_one_key_mode(term)
        term.type(b"\x1a")
        term.expect("STOPPED:148")
        program = term.program()
        term.type(b"\n")  # on to bg
        read_call = system_call(self, "read")
        # Stopped in its read, not in the stop of its Ctrl-Z.
        self.wait_until(lambda: process_state(program)[0] == "T" and in_system_call(program, read_call),
                        "the resumed program never came to read")
        self.assertEqual(termios.tcgetattr(term.fd), term.settings,
                         "the program set the terminal from the background")
        self.assertNotIn(PAUSE_PROMPT, term.shown_since("STOPPED:148"), "written from the background")
        term.type(b"\n")  # on to fg
        term.expect("\n" + PAUSE_PROMPT)
        self.wait_for_one_key_mode(term)
        term.type(b"x")
        term.expect("STATUS:0")
        self.assertEqual(term.shown_since("STOPPED:148").count(PAUSE_PROMPT), 1)
        term.close()

    def test_under_an_interactive_bash_each_stop_and_fg_write_the_prompt_once(self):
        # bash takes the terminal back in its own modes after the stop, with
        # readline's line editing, and gives it to the program again on fg.
        stops = {"Ctrl-Z": lambda term, program: term.type(b"\x1a"),
                 "SIGSTOP": lambda term, program: os.kill(program, signal.SIGSTOP)}
        for name, stop in stops.items():
            with self.subTest(name):
                term = Terminal("exec bash --norc --noprofile -i", LANG="C.UTF-8", TERM="dumb",
                                PS1="bash-ready$ ")
                term.expect("bash-ready$ ")
                term.type(b'"$SIGHTCALC"\n')
                term.expect(MENU)
                term.type(QUIT_LINE)
                term.expect(PAUSE_PROMPT)
                self.wait_for_one_key_mode(term)
                stop(term, term.program())
                term.expect("Stopped")
                term.expect("bash-ready$ ")
                term.type(b"fg\n")
                term.expect("\n" + PAUSE_PROMPT)
                self.wait_for_one_key_mode(term)
                term.type(b"x")
                term.expect("bash-ready$ ")
                self.assertEqual(term.shown_since("Stopped").count(PAUSE_PROMPT), 1)
                term.type(b"exit\n")
                term.exit_status()
                term.close()

    def test_an_ending_signal_with_a_resume_behind_it_writes_nothing_more(self):
        # timeout's SIGTERM and the SIGCONT after it, at a program stopped
        # while a shell had the terminal: the resume must not write the prompt
        # of a pause that the signal ends.
        term = at_the_pause(LANG="C.UTF-8")
        self.stop_while_a_shell_has_the_terminal(term)
        os.kill(term.pid, signal.SIGTERM)
        os.kill(term.pid, signal.SIGCONT)
        status = term.exit_status()
        self.assertTrue(os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGTERM)
        self.assertEqual(term.shown_since(PAUSE_PROMPT), "")
        self.assertEqual(termios.tcgetattr(term.fd), term.settings)
        term.close()

    def test_a_stop_while_the_prompt_is_written_is_taken_up_once_the_wait_begins(self):
        # The terminal's output stopped (as Ctrl-S stops it) holds the
        # program in the prompt's write; Ctrl-Z comes then. Once the prompt is
        # out, the stop happens, and fg brings back the whole wait.
        write_call = system_call(self, "write")
        term = Terminal('set -m; "$0"; echo "STOPPED:$?"; read go; fg >/dev/null; echo "STATUS:$?"',
                        LANG="C.UTF-8")
        term.expect(MENU)
        slave = os.open(os.readlink(f"/proc/{term.pid}/fd/0"), os.O_RDWR | os.O_NOCTTY)
        try:
            program = term.program()
            termios.tcflow(slave, termios.TCOOFF)
            term.type(QUIT_LINE)
            self.wait_until(lambda: in_system_call(program, write_call),
                            "the program never came to write")
            os.kill(program, signal.SIGTSTP)
        finally:
            termios.tcflow(slave, termios.TCOON)
            os.close(slave)
        term.expect(PAUSE_PROMPT)
        term.expect("STOPPED:148")
        term.type(b"\n")  # on to fg
        term.expect("\n" + PAUSE_PROMPT)
        self.wait_for_one_key_mode(term)
        term.type(b"x")
        term.expect("STATUS:0")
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

    def test_a_stop_ignored_when_the_program_started_stays_ignored_under_job_control(self):
        # A session leader's group is orphaned, and the kernel drops every
        # stop sent to it, taken or not: here the program is a job of a
        # shell with job control, whose stop the kernel would carry out.
        term = at_the_pause("set -m; trap '' TSTP; \"$0\"; echo STATUS:$?", LANG="C.UTF-8")
        self.wait_for_one_key_mode(term)
        program = term.program()
        self.assertTrue(ignored_signals(program) & 1 << (signal.SIGTSTP - 1),
                        "the pause took SIGTSTP, which was ignored when the program started")
        os.kill(program, signal.SIGTSTP)  # an ignored signal is dropped as it is sent
        term.type(b"x")
        term.expect("STATUS:0")
        self.assertEqual(termios.tcgetattr(term.fd)[3] & termios.ICANON,
                         term.settings[3] & termios.ICANON)
        term.close()

    def test_a_resume_ignored_when_the_program_started_still_takes_up_the_pause(self):
        # An ignored SIGCONT resumes the program all the same: the pause
        # takes it whatever it was, or fg would leave it in line mode.
        term = at_the_pause('set -m; trap "" CONT; "$0"; echo "STOPPED:$?"; read go; fg >/dev/null; '
                           'echo "STATUS:$?"', LANG="C.UTF-8")
        self.wait_for_one_key_mode(term)
        term.type(b"\x1a")
        term.expect("STOPPED:148")
        term.type(b"\n")  # on to fg
        term.expect("\n" + PAUSE_PROMPT)
        self.wait_for_one_key_mode(term)
        term.type(b"x")
        term.expect("STATUS:0")
        term.close()

    def test_a_signal_ignored_when_the_program_started_stays_ignored_after_the_pause(self):
        # The state the pause leaves behind, while the program writes its
        # last line end: the terminal's output is stopped (as Ctrl-S stops
        # it), so that the write waits there for the test to look.
        write_call = system_call(self, "write")
        for ignored in (signal.SIGINT, signal.SIGHUP, signal.SIGQUIT, signal.SIGTERM,
                        signal.SIGTSTP):
            with self.subTest(signal=ignored.name):
                term = at_the_pause(f"trap '' {ignored.name[3:]}; exec \"$0\"", LANG="C.UTF-8")
                self.wait_for_one_key_mode(term)
                slave = os.open(os.readlink(f"/proc/{term.pid}/fd/1"), os.O_RDWR | os.O_NOCTTY)
                try:
                    termios.tcflow(slave, termios.TCOOFF)
                    term.type(b"x")
                    self.wait_until(lambda: in_system_call(term.pid, write_call),
                                    "the program never came to write its last line end")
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

    def until_taken(self, pid, send):
        """Calls `send`, which gives the waiting `pid` a signal (or a key that
        does), and returns once the program has taken it: it has run since,
        handlers and all, and waits in its read again. A state, not a time:
        however loaded the machine, the program is then done with it."""
        read_call = system_call(self, "read")
        self.wait_until(lambda: waits_for_the_system_call(pid, read_call),
                        "the program never waited in its read")
        waited = times_it_waited(pid)
        send()
        self.wait_until(lambda: times_it_waited(pid) > waited
                        and waits_for_the_system_call(pid, read_call),
                        "the program never took the signal")

    def stop_while_a_shell_has_the_terminal(self, term):
        """Stops the pause of `term` with SIGSTOP, which the program cannot
        see, and sets the terminal as a shell that took it back would."""
        self.wait_for_one_key_mode(term)
        os.kill(term.pid, signal.SIGSTOP)
        self.wait_for_state(term.pid, "T")
        termios.tcsetattr(term.fd, termios.TCSANOW, term.settings)

    def wait_until(self, condition, failure, every=0.01, within=10):
        """Looks at `condition` every `every` seconds until it holds; fails
        with `failure` if it has not within `within` seconds."""
        deadline = time.monotonic() + within
        while not condition():
            self.assertLess(time.monotonic(), deadline, failure)
            time.sleep(every)

    def test_a_wait_whose_state_never_comes_gives_up_with_its_message(self):
        # Every wait of this suite goes through wait_until: one that never
        # gave up would hold a faulty program's run to ctest's limit, with no
        # word of what it waited for. Its condition stops the test itself
        # after a second, where no deadline did.
        started = time.monotonic()

        def never():
            if time.monotonic() - started > 1:
                raise RuntimeError("wait_until never gave up")
            return False

        with self.assertRaises(AssertionError) as raised:
            self.wait_until(never, "the state never came", within=0.2)
        self.assertIn("the state never came", str(raised.exception))

    def wait_for_state(self, pid, state):
        self.wait_until(lambda: process_state(pid)[0] == state,
                        f"the program never reached state {state}")

    def wait_for_one_key_mode(self, term):
        self.wait_until(lambda: not termios.tcgetattr(term.fd)[3] & termios.ICANON,
                        "fg must bring back the one-key wait")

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
