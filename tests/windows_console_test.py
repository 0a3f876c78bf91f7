"""The Windows build in a console, under wine in a pseudo-terminal.

wine gives the program a console on the terminal, with an output code page
that is not 949 under LC_ALL=C.UTF-8, so the program must reach it through
WriteConsoleW: the Korean texts then arrive on the terminal intact (wine
writes them out in UTF-8), where code page 949 bytes would not."""
import os
import pty
import re
import select
import shlex
import termios
import time
import unittest

PROGRAM = os.environ["SIGHTCALC"]
EMULATOR = shlex.split(os.environ["SIGHTCALC_EMULATOR"])
MENU = "\n1:발견거리\n2:수풀위장력\n3=끝내기\n유형선택:"
TERMINAL_CODES = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\r")


class WindowsConsole(unittest.TestCase):
    def test_texts_reach_a_console_of_another_code_page_intact(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG"))}
        env["LC_ALL"] = "C.UTF-8"
        pid, fd = pty.fork()
        if pid == 0:
            os.execvpe(EMULATOR[0], EMULATOR + [PROGRAM], env)
        seen = b""

        def expect(text, timeout=60):
            nonlocal seen
            wanted = text.encode("utf-8")
            deadline = time.monotonic() + timeout
            while wanted not in TERMINAL_CODES.sub(b"", seen):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([fd], [], [], left)[0]:
                    self.fail(f"waited for {wanted!r}, saw {seen!r}")
                try:
                    seen += os.read(fd, 4096)
                except OSError:
                    self.fail(f"ended before {wanted!r}, saw {seen!r}")

        def wait_for_raw_terminal(timeout=60):
            # wine's console reads keys from the terminal in raw mode: what is
            # typed before it has switched would arrive as cooked lines.
            deadline = time.monotonic() + timeout
            while termios.tcgetattr(fd)[3] & termios.ICANON:
                if time.monotonic() > deadline:
                    self.fail("the console never took the terminal")
                time.sleep(0.05)

        try:
            expect(MENU)
            wait_for_raw_terminal()
            os.write(fd, b"1 400 30\r")
            expect("본인시야:상대위장:발견거리=295.000000\n" + MENU)
            os.write(fd, b"3\r")
            expect("3\n")  # the pause follows; its text is the command processor's
            time.sleep(1)
            self.assertEqual(os.waitpid(pid, os.WNOHANG), (0, 0), "the pause must wait")
            os.write(fd, b"x")
            _, status = os.waitpid(pid, 0)
            self.assertEqual(os.waitstatus_to_exitcode(status), 0)
        finally:
            os.close(fd)


if __name__ == "__main__":
    unittest.main()
