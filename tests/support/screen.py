"""What a terminal shows, for the console tests' failure messages: the bytes
written to it without terminal codes (cursor moves, colours, titles) and
carriage returns, decoded."""
import re

TERMINAL_CODES = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07|\x1b[()][A-Za-z0-9]|\r")


def screen(shown, encoding="utf-8"):
    return TERMINAL_CODES.sub(b"", shown).decode(encoding, "backslashreplace")


def waited_for(wanted, shown, encoding="utf-8"):
    """The message of a test that waited in vain for `wanted` (text or bytes)."""
    if isinstance(wanted, bytes):
        wanted = wanted.decode(encoding, "backslashreplace")
    return f"waited for {wanted!r}; the screen shows:\n{screen(shown, encoding)}"
