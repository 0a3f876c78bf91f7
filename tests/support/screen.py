"""For the console tests' failure messages: what a terminal shows, the bytes
written to it without terminal codes (cursor moves, colours, titles) and
carriage returns, decoded; and how a program ended, in words."""
import os
import re
import signal

TERMINAL_CODES = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07|\x1b[()][A-Za-z0-9]|\r")


def screen(shown, encoding="utf-8"):
    return TERMINAL_CODES.sub(b"", shown).decode(encoding, "backslashreplace")


def waited_for(wanted, shown, encoding="utf-8"):
    """The message of a test that waited in vain for `wanted` (text or bytes)."""
    if isinstance(wanted, bytes):
        wanted = wanted.decode(encoding, "backslashreplace")
    return f"waited for {wanted!r}; the screen shows:\n{screen(shown, encoding)}"


def how_it_ended(pid):
    """None while the child `pid` runs or is stopped; once it has ended (and
    is reaped here), how: "ended with status 0", "was ended by SIGINT"."""
    done, status = os.waitpid(pid, os.WNOHANG)
    if not done:
        return None
    if os.WIFSIGNALED(status):
        return f"was ended by {signal.Signals(os.WTERMSIG(status)).name}"
    return f"ended with status {os.WEXITSTATUS(status)}"
