"""The calculator at a terminal, driven through a pseudo-terminal as a user
would drive it: every prompt is on the screen before the program waits, and
the closing pause takes one key and leaves the terminal as it was."""
import os
import pty
import select
import signal
import subprocess
import termios
import time
import unittest

PROGRAM = os.environ["SIGHTCALC"]
MENU = "\n1:발견거리\n2:수풀위장력\n3=끝내기\n유형선택:"
PAUSE = "계속하려면 아무 키나 누르십시오 . . ."


class Terminal:
    """The calculator on the slave side of a pseudo-terminal."""

    def __init__(self, **locale):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG"))}
        env.update(locale)
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(PROGRAM, [PROGRAM], env)
        self.seen = b""
        self.settings = termios.tcgetattr(self.fd)

    def expect(self, text, encoding="utf-8", timeout=10):
        """Waits until `text` has appeared since the last expectation."""
        wanted = text.replace("\n", "\r\n").encode(encoding)
        deadline = time.monotonic() + timeout
        while wanted not in self.seen:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise AssertionError(f"waited for {wanted!r}, saw {self.seen!r}")
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:  # EIO: the program has ended
                chunk = b""
            if not chunk:
                raise AssertionError(f"ended before {wanted!r}, saw {self.seen!r}")
            self.seen += chunk
        self.seen = self.seen[self.seen.index(wanted) + len(wanted):]

    def type(self, keys):
        os.write(self.fd, keys)

    def is_running(self):
        return os.waitpid(self.pid, os.WNOHANG) == (0, 0)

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


class AtATerminal(unittest.TestCase):
    def test_prompts_appear_before_each_answer_and_the_pause_takes_one_key(self):
        term = Terminal(LANG="ko_KR.UTF-8")
        term.expect(MENU)
        term.type(b"1\n")
        term.expect("본인시야:")
        term.type(b"400\n")
        term.expect("상대위장:")
        term.type(b"30\n")
        term.expect("발견거리=295.000000\n" + MENU)
        term.type(b"3\n")
        term.expect(PAUSE)
        time.sleep(0.3)
        self.assertTrue(term.is_running(), "the pause must wait for a key")
        waiting = termios.tcgetattr(term.fd)
        self.assertFalse(waiting[3] & (termios.ICANON | termios.ECHO), "no Enter, no echo")
        term.type(b"x")
        self.assertEqual(term.exit_status(), 0)
        self.assertEqual(termios.tcgetattr(term.fd), term.settings)
        term.close()

    def test_code_page_949_where_the_locale_names_no_utf8(self):
        term = Terminal(LANG="ko_KR.EUC-KR")
        term.expect(MENU, encoding="cp949")
        term.type(b"2 40\n")
        term.expect("본인시야:수풀하나당 위장력 -5.000000\n", encoding="cp949")
        term.type(b"\x04")  # end of input
        self.assertEqual(term.exit_status(), 0)
        term.close()

    def test_end_of_input_ends_the_prompt_line_and_skips_the_pause(self):
        term = Terminal(LC_ALL="C.UTF-8")
        term.expect(MENU)
        term.type(b"\x04")
        term.expect("\n")
        self.assertEqual(term.exit_status(), 0)
        self.assertNotIn(PAUSE.encode(), term.seen)
        term.close()

    def test_interrupt_during_the_pause_restores_the_terminal(self):
        for ending in (signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=ending.name):
                term = Terminal(LANG="C.UTF-8")
                term.expect(MENU)
                term.type(b"3\n")
                term.expect(PAUSE)
                os.kill(term.pid, ending)
                status = term.exit_status()
                self.assertTrue(os.WIFSIGNALED(status) and os.WTERMSIG(status) == ending)
                self.assertEqual(termios.tcgetattr(term.fd), term.settings)
                term.close()

    def test_no_pause_when_the_input_is_not_a_terminal(self):
        # Typed-ahead input from a file: there is no key to wait for.
        controller, terminal = pty.openpty()
        env = dict(os.environ, LC_ALL="C.UTF-8")
        result = subprocess.run([PROGRAM], input=b"2 400\n3\n", stdout=terminal, env=env,
                                timeout=10)
        os.close(terminal)
        shown = os.read(controller, 65536).decode()
        os.close(controller)
        self.assertEqual(result.returncode, 0)
        self.assertIn("수풀하나당 위장력 175.000000", shown)
        self.assertNotIn(PAUSE, shown)

    def test_hang_up_during_the_pause_ends_the_program(self):
        term = Terminal(LANG="C.UTF-8")
        term.expect(MENU)
        term.type(b"3\n")
        term.expect(PAUSE)
        term.close()  # the terminal goes away
        status = term.exit_status()
        self.assertTrue(os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGHUP)


if __name__ == "__main__":
    unittest.main()
