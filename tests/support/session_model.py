"""What the calculator writes through pipes for the bytes it is given, worked
out independently of the program: a second implementation of the dialogue,
from the tests' own texts.

Numbers are read as scanf(" %d") reads them: white space, line ends included,
is passed over, then an optional sign and decimal digits; the first byte that
cannot continue the number stays. A line that holds no number where one is
asked for, or a number outside the 32-bit range, is dropped to its line end
and the prompt is written again. The end of the input ends the session; the
quit item ends it too (through pipes there is nobody at the pause). Input in
UTF-16, with its byte-order mark, is read as the text it holds. A result is
its item's formula (texts.ITEMS), rounded from its exact binary64 value to six
decimals, halfway cases away from zero.
"""
from decimal import ROUND_HALF_UP, Decimal

from texts import ITEMS, MENU, QUIT_ITEM

INT32_MIN, INT32_MAX = -2**31, 2**31 - 1
SPACE = b" \t\n\v\f\r"
DIGITS = b"0123456789"
UTF8_MARK = b"\xef\xbb\xbf"


def six_decimals(value):
    return format(Decimal(value).quantize(Decimal("0.000001"), rounding=ROUND_HALF_UP), "f")


def result_digits(item, *values):
    """The digits of `item`'s result line for the numbers read at its prompts."""
    return six_decimals(ITEMS[item].formula(*values))


UTF16_MARKS = {b"\xff\xfe": "little", b"\xfe\xff": "big"}


def as_read(typed):
    """The bytes the reader sees: after a UTF-8 mark at the head, the rest as
    it is; after a UTF-16 mark, each whole unit as one byte, itself below 0x80
    and 0x80 above, which is neither a digit, a sign nor white space."""
    order = UTF16_MARKS.get(typed[:2])
    if order is None:
        return typed[len(UTF8_MARK):] if typed.startswith(UTF8_MARK) else typed
    units = [int.from_bytes(typed[i:i + 2], order) for i in range(2, len(typed) - 1, 2)]
    return bytes(unit if unit < 0x80 else 0x80 for unit in units)


def input_form(typed):
    """How `typed` stands for its characters: "bytes", "utf-16-le" or "utf-16-be"."""
    order = UTF16_MARKS.get(typed[:2])
    return "bytes" if order is None else f"utf-16-{order[0]}e"


def typed_offset(typed, at):
    """Where position `at` of as_read(typed) lies in `typed` itself."""
    if input_form(typed) != "bytes":
        return 2 + 2 * at
    return at + (len(UTF8_MARK) if typed.startswith(UTF8_MARK) else 0)


def typed_form_of(typed, text):
    """`text`, ASCII, as `typed` would hold it."""
    form = input_form(typed)
    return text.encode("ascii" if form == "bytes" else form)


class _Input:
    def __init__(self, typed):
        self.data = as_read(typed)
        self.at = 0
        self.skipped_to = 0  # where the last read's number, or what stopped it, stands
        self.number_at = None  # where the last number read begins and ends

    def read_number(self):
        """Returns the number read, "bad" for a line to drop, or None at the end."""
        data, at = self.data, self.at
        while at < len(data) and data[at] in SPACE:
            at += 1
        self.skipped_to = at
        if at == len(data):
            self.at = at
            return None
        start = at
        if data[at] in b"+-":
            at += 1
        digits_from = at
        while at < len(data) and data[at] in DIGITS:
            at += 1
        self.at = at
        if at == digits_from:
            return "bad"
        self.number_at = (start, at)
        value = int(data[start:at])
        return value if INT32_MIN <= value <= INT32_MAX else "bad"

    def drop_line(self):
        line_end = self.data.find(b"\n", self.at)
        self.at = len(self.data) if line_end < 0 else line_end + 1


class Session:
    """What the model makes of one input: `output`, the text written; `reads`,
    for each read, how much had been written when it began and where in the
    read bytes its number (or what stopped it) stands; `selections`, the
    (start, end, value) of each number read at the selection prompt, in the
    read bytes; `results`, the count of results by item; `menus`; `ended`,
    "quit" or "end of input"."""

    def __init__(self, typed):
        source = _Input(typed)
        written = []
        length = 0  # of all that is written so far
        self.reads, self.selections, self.results = [], [], {}
        self.ended = "end of input"

        def write(text):
            nonlocal length
            written.append(text)
            length += len(text)

        def ask(prompt, selection=False):
            while True:
                write(prompt)
                value = source.read_number()
                self.reads.append((length, source.skipped_to))
                if value != "bad":
                    if selection and value is not None:
                        self.selections.append((*source.number_at, value))
                    return value
                source.drop_line()

        while (choice := ask(MENU, selection=True)) is not None:
            if choice == QUIT_ITEM:
                self.ended = "quit"
                break
            if choice not in ITEMS:
                continue
            item = ITEMS[choice]
            values = []
            for prompt in item.prompts:
                if (value := ask(prompt)) is None:
                    break
                values.append(value)
            if len(values) < len(item.prompts):
                break  # the input ended at one of the item's prompts
            write(item.label + six_decimals(item.formula(*values)) + "\n")
            self.results[choice] = self.results.get(choice, 0) + 1
        self.output = "".join(written)
        self.menus = written.count(MENU)

    def shape(self):
        """How many menus and results of each item the session shows."""
        return shape_of(self.menus, self.results)


def shape_of(menus, results):
    listed = ", ".join(f"{count} of item {item}" for item, count in sorted(results.items()))
    return f"{menus} menus, results: {listed or 'none'}"


def renumbered(typed, old, new):
    """`typed` with `new` typed wherever it types `old` at the selection prompt."""
    out, last = [], 0
    for start, end, value in Session(typed).selections:
        if value == old:
            begin = typed_offset(typed, start)
            out += [typed[last:begin], typed_form_of(typed, str(new))]
            last = typed_offset(typed, end)
    return b"".join(out) + typed[last:]


def expected_output(typed):
    """Returns the text the calculator writes, through pipes, for `typed`."""
    return Session(typed).output


def answered_line(typed, output_at):
    """The number and bytes (as typed) of the input line whose answer the
    program was giving at `output_at` of its output: the line of the last
    read that had begun by then."""
    data = as_read(typed)
    at = ([at for written, at in Session(typed).reads if written <= output_at] or [0])[-1]
    start = data.rfind(b"\n", 0, at) + 1
    end = data.find(b"\n", at)
    end = len(data) if end < 0 else end
    return data[:start].count(b"\n") + 1, typed[typed_offset(typed, start):typed_offset(typed, end)]
