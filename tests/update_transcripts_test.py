"""tests/support/update_transcripts.py, run as the recipes run it, on copies
of the tests and the docs: what a change of a constant, of a text and of a
selection's number makes it write and say."""
import itertools
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import texts
import update_transcripts
from session_model import Session, as_read, input_form

ROOT = Path(__file__).resolve().parent.parent
TOOL = "tests/support/update_transcripts.py"
COPIED = ["tests/support", "tests/sessions", "README.md", "DEVELOPING.md", "packaging/README.txt",
          "packaging/man"]


def free_numbers():
    """The numbers, from 1 up, that are neither an item, nor the quit item,
    nor one the transcripts type as "any other number"."""
    taken = set(texts.ITEMS) | {texts.QUIT_ITEM} | set(texts.OTHER_SELECTIONS)
    return (n for n in itertools.count(1) if n not in taken)


class UpdateTranscripts(unittest.TestCase):
    def setUp(self):
        self.tree = Path(tempfile.mkdtemp(prefix="sightcalc-update-"))
        self.addCleanup(shutil.rmtree, self.tree)
        for name in COPIED:
            source, copy = ROOT / name, self.tree / name
            copy.parent.mkdir(parents=True, exist_ok=True)
            if source.is_dir():
                shutil.copytree(source, copy, ignore=shutil.ignore_patterns("__pycache__"))
            else:
                shutil.copy2(source, copy)

    def edit(self, name, before, after):
        path = self.tree / name
        text = path.read_text(encoding="utf-8")
        self.assertEqual(text.count(before), 1, f"{name} no longer holds {before!r} once")
        path.write_text(text.replace(before, after), encoding="utf-8")

    def set_constant(self, name, value):
        """Gives the tests' constant `name` (a number, a text, a tuple)
        another `value`, whatever it holds now."""
        path = self.tree / "tests/support/texts.py"
        text, count = re.subn(f"^{name} = .*$", lambda _: f"{name} = {value!r}",
                              path.read_text(encoding="utf-8"), flags=re.M)
        self.assertEqual(count, 1, f"texts.py no longer sets {name} on one line")
        path.write_text(text, encoding="utf-8")

    def extend_model(self, code):
        """Runs `code` at the end of the copy's texts.py, as a change of the
        model would leave it."""
        path = self.tree / "tests/support/texts.py"
        path.write_text(path.read_text(encoding="utf-8") + "\n" + code, encoding="utf-8")

    def move_quit_item(self, new):
        """Moves the copy's quit item to `new`, a free number, as recipe (b')
        does by hand: its number and the menu's line."""
        old = texts.QUIT_ITEM
        self.set_constant("QUIT_ITEM", new)
        self.set_constant("MENU", texts.MENU.replace(f"\n{old}=", f"\n{new}="))

    def update(self, *args, status=0):
        run = subprocess.run([sys.executable, TOOL, *args], cwd=self.tree, capture_output=True,
                             text=True, timeout=120, env={"PYTHONDONTWRITEBYTECODE": "1"})
        self.assertEqual(run.returncode, status, run.stdout + run.stderr)
        return run

    def said_of(self, said, name):
        return [line for line in said.splitlines() if line.startswith(name + ":")]

    def test_help_and_what_it_does_not_take_are_answered_before_any_work(self):
        said = self.update("--help")
        self.assertEqual((said.stdout, said.stderr), (update_transcripts.__doc__.strip() + "\n", ""))
        sessions = self.tree / "tests/sessions"
        before = {path.name: path.read_bytes() for path in sessions.iterdir()}
        self.set_constant("DISTANCE_SIGHT_FLOOR", texts.DISTANCE_SIGHT_FLOOR - 10)
        for args in (["--bogus"], ["--check", "more"], ["--renumber", "3to4"], ["word"]):
            with self.subTest(args=args):
                refused = self.update(*args, status=2)
                self.assertEqual(refused.stdout, "")
                self.assertIn("no option", refused.stderr)
                self.assertIn(TOOL, refused.stderr, "the usage follows")
                self.assertEqual({path.name: path.read_bytes() for path in sessions.iterdir()},
                                 before, "it wrote before it refused")

    def test_a_new_constant_is_reported_as_changed_results_by_item(self):
        bush = self.tree / "tests/sessions/bush.out"
        before = bush.read_text(encoding="utf-8")
        self.set_constant("BUSH_FACTOR", texts.BUSH_FACTOR + 0.1)
        said = self.update().stdout
        # Counted here from the two transcripts themselves.
        label = re.escape(texts.BUSH_LABEL) + r"(\S+)"
        changed = sum(a != b for a, b in zip(re.findall(label, before),
                                             re.findall(label, bush.read_text(encoding="utf-8"))))
        self.assertGreater(changed, 0)
        self.assertEqual(self.said_of(said, "bush.out"),
                         [f"bush.out: results changed: {changed} of item 2: 6 menus, results: 5 of "
                          "item 2, ended by quit"])
        self.assertEqual(self.said_of(said, "distance.out"), [])
        self.assertEqual(self.said_of(said, "packaging/man/sightcalc.1"),
                         ["packaging/man/sightcalc.1: examples written from the model: results "
                          "changed: 1 of item 2"])
        self.update("--check")

    def test_a_changed_text_alone_is_reported_as_texts_only(self):
        prompt = texts.SIGHT_PROMPT[1:]
        self.set_constant("SIGHT_PROMPT", prompt)
        said = self.update().stdout
        self.assertEqual(self.said_of(said, "bush.out"),
                         ["bush.out: texts only: 6 menus, results: 5 of item 2, ended by quit"])
        self.assertIn("\n" + prompt, (self.tree / "README.md").read_text())

    def test_a_changed_menu_line_alone_is_reported_as_texts_only(self):
        lines = texts.MENU.split("\n")
        item_line = next(line for line in lines if line.startswith(f"{texts.DISTANCE_ITEM}:"))
        self.set_constant("MENU", texts.MENU.replace(item_line, item_line[:-1]))
        said = self.update().stdout
        self.assertEqual(self.said_of(said, "bush.out"),
                         ["bush.out: texts only: 6 menus, results: 5 of item 2, ended by quit"])

    def test_a_new_session_and_a_changed_one_are_named_so(self):
        sessions = self.tree / "tests/sessions"
        (sessions / "fresh.in").write_bytes(texts.line_of(texts.BUSH_ITEM, 60) + texts.QUIT_LINE)
        bush = sessions / "bush.in"
        bush.write_bytes(texts.line_of(texts.DISTANCE_ITEM, 400, 30) + bush.read_bytes())
        said = self.update().stdout
        self.assertEqual(self.said_of(said, "fresh.out"),
                         ["fresh.out: new: 2 menus, results: 1 of item 2, ended by quit"])
        self.assertEqual(self.said_of(said, "bush.out"),
                         ["bush.out: CHANGED MEANING: was 6 menus, results: 5 of item 2, now 7 "
                          "menus, results: 1 of item 1, 5 of item 2, ended by quit"])

    def test_renumber_keeps_each_input_form(self):
        # UTF-8 with its mark, UTF-16 in either byte order: every selection
        # renumbered in the input's own form, nothing else touched.
        sessions = self.tree / "tests/sessions"
        forms = {"byte_order_mark.in": "bytes", "utf16_le.in": "utf-16-le", "utf16_be.in": "utf-16-be"}
        before = {name: (sessions / name).read_bytes() for name in forms}
        free = free_numbers()
        moves = {texts.QUIT_ITEM: next(free), texts.BUSH_ITEM: next(free)}
        self.update("--renumber", *(f"{old}={new}" for old, new in moves.items()))
        for name, form in forms.items():
            with self.subTest(name):
                after = (sessions / name).read_bytes()
                self.assertEqual(input_form(after), form)
                # What the program reads: each selection's number replaced
                # where the session read it, every other byte as it was.
                expected, last = b"", 0
                read = as_read(before[name])
                for start, end, value in Session(before[name]).selections:
                    expected += read[last:start] + str(moves.get(value, value)).encode()
                    last = end
                self.assertEqual(as_read(after), expected + read[last:])
                self.assertNotEqual(after, before[name])

    def test_check_names_what_is_stale_and_writes_nothing(self):
        self.set_constant("DISTANCE_SIGHT_FLOOR", texts.DISTANCE_SIGHT_FLOOR - 10)
        before = (self.tree / "README.md").read_text()
        run = self.update("--check", status=1)
        self.assertIn("tests/sessions/distance.out: not what the model writes", run.stdout)
        self.assertIn("README.md: its examples are not what the model writes", run.stdout)
        self.assertEqual((self.tree / "README.md").read_text(), before)

    def test_renumber_types_the_new_number_in_the_docs_commands_and_sessions(self):
        # As the recipe moves the quit item: its number and the menu first.
        old, new = texts.QUIT_ITEM, next(free_numbers())
        self.move_quit_item(new)
        self.update("--renumber", f"{old}={new}")
        self.update()
        selection = texts.MENU.rsplit("\n", 1)[-1]
        readme = (self.tree / "README.md").read_text()
        self.assertIn(rf"printf '1 400 30\n{new}\n' | build/release/sightcalc", readme)
        quit_line = texts.MENU.replace(f"\n{old}=", f"\n{new}=").rsplit("\n", 2)[-2]
        self.assertIn(f"{quit_line}\n{selection}{new}\n{texts.PAUSE_PROMPT}", readme)
        self.assertIn(rf"printf '1 400 30\n{new}\n' | wine", (self.tree / "DEVELOPING.md").read_text())
        for page in ("packaging/man/sightcalc.1", "packaging/man/ko/sightcalc.1"):
            self.assertIn(rf"printf \(aq1\en400\en30\en{texts.BUSH_ITEM}\en400\en{new}\en\(aq",
                          (self.tree / page).read_text())
        # Numbers typed at other prompts stay as they are.
        self.assertIn(f"{texts.CAMOUFLAGE_PROMPT}30\n", readme)
        self.assertEqual(re.findall(re.escape(selection) + r"(\d+)", readme),
                         [str(texts.DISTANCE_ITEM), str(new)])

    def test_the_quit_item_moved_onto_an_other_number_takes_the_docs_menus_along(self):
        # Onto a number the transcripts type as "any other": those move on by
        # themselves, and every menu the docs show names the new number.
        old, new = texts.QUIT_ITEM, texts.OTHER_SELECTIONS[1]
        self.move_quit_item(new)
        self.update("--renumber", f"{old}={new}")
        self.update()
        self.update("--check")
        # Every line but the last, which quits.
        others = (self.tree / "tests/sessions/other_selections.in").read_bytes()
        self.assertNotIn(texts.line_of(new), others.splitlines(keepends=True)[:-1])
        label = texts.MENU.split(f"\n{old}=", 1)[1].split("\n", 1)[0]
        for name in ("README.md", "packaging/README.txt", "packaging/man/ko/sightcalc.1"):
            named = re.findall(r"([0-9]+) ?[:=] ?" + label,
                               (self.tree / name).read_text(encoding="utf-8"))
            self.assertTrue(named, f"{name} names no menu line of {label}")
            self.assertEqual(set(named), {str(new)}, name)

    def set_distance_steps(self, steps, reasons):
        """Makes the copy's distance formula `steps` (Python source of its
        steps' tuple), whatever the model's own, with `reasons` in IMPOSSIBLE
        alone: a fixture whose ties and digits are known here."""
        self.extend_model(
            "_formula = ITEMS[DISTANCE_ITEM].formula\n"
            f"_formula.__init__(_formula.function, _formula.inputs, {steps})\n"
            f"IMPOSSIBLE.clear()\nIMPOSSIBLE.update({reasons!r})\n")

    def test_a_formula_that_rules_out_ties_retires_their_transcripts_with_the_reason(self):
        # A distance of whole numbers: no tie, and no order that prints
        # otherwise. The inputs that showed them are there to retire, as a
        # model that allowed them left them.
        sessions = self.tree / "tests/sessions"
        for name in ("distance_tie", "distance_strict_binary64"):
            for suffix in (".in", ".out"):
                if not (sessions / (name + suffix)).exists():
                    (sessions / (name + suffix)).write_bytes(texts.QUIT_LINE)
        self.set_distance_steps(
            "(('distance', '-', 'sight', 'camouflage'),)",
            {("tie", texts.DISTANCE_ITEM): "no tie: whole numbers",
             ("digits", texts.DISTANCE_ITEM): "one digit: whole numbers"})
        said = self.update().stdout
        for name, reason in (("distance_tie", "no tie"), ("distance_strict_binary64", "one digit")):
            self.assertEqual(self.said_of(said, f"{name}.in"),
                             [f"{name}.in: retired with its transcript: {reason}: whole numbers"])
            self.assertFalse((sessions / f"{name}.in").exists())
            self.assertFalse((sessions / f"{name}.out").exists())
        self.update("--check")

    def test_a_reason_that_a_found_case_refutes_stops_the_update(self):
        # An odd camouflage over 128 leaves 2^-7, halfway between two
        # millionths: ties everywhere, which the reason denies.
        self.set_distance_steps("(('share', '/', 'camouflage', 128.0), "
                                "('distance', '-', 'sight', 'share'))",
                                {("tie", texts.DISTANCE_ITEM): "no tie, it says"})
        run = self.update(status=1)
        self.assertIn("IMPOSSIBLE says item 1 gives no exact tie (no tie, it says), yet", run.stderr)

    def test_check_under_a_model_that_retires_inputs_changes_no_file(self):
        # --check names what the update would retire, and retires nothing.
        sessions = self.tree / "tests/sessions"
        self.set_distance_steps(
            "(('distance', '-', 'sight', 'camouflage'),)",
            {("tie", texts.DISTANCE_ITEM): "no tie: whole numbers",
             ("digits", texts.DISTANCE_ITEM): "one digit: whole numbers"})
        before = {path.name: path.read_bytes() for path in sessions.iterdir()}
        run = self.update("--check", status=1)
        self.assertIn("tests/sessions/distance_tie.in: retired by the tests' model", run.stdout)
        self.assertEqual({path.name: path.read_bytes() for path in sessions.iterdir()}, before)

    def test_each_input_made_from_the_model_is_written_anew_where_it_is_gone(self):
        sessions = self.tree / "tests/sessions"
        for name in sorted(update_transcripts.generated_inputs()):
            path = sessions / name
            if not path.exists():
                continue  # retired by today's model
            with self.subTest(name):
                made = path.read_bytes()
                path.unlink()
                said = self.update().stdout
                self.assertIn(f"{name}: written from the tests' module", said)
                self.assertEqual(path.read_bytes(), made)

    def test_the_random_sessions_everyday_camouflage_follows_the_divisor(self):
        # Everyday camouflage runs from 0 to the divisor (percent, today): a
        # divisor of 50 puts none of the everyday requests above 50.
        self.set_constant("CAMOUFLAGE_DIVISOR", 50.0)
        self.update()
        lines = (self.tree / "tests/sessions/random_requests.in").read_bytes().split(b"\n")
        requests = [list(map(int, line.split())) for line in lines if line.strip()]
        everyday = [numbers for numbers in requests
                    if len(numbers) == 3 and numbers[0] == texts.DISTANCE_ITEM
                    and 0 <= numbers[1] <= 1000 and 0 <= numbers[2] <= 100]
        self.assertTrue(everyday, "no everyday distance in the random session")
        self.assertEqual([numbers for numbers in everyday if numbers[2] > 50], [])

    def test_the_random_session_is_written_from_the_model(self):
        random_session = self.tree / "tests/sessions/random_requests.in"
        made = random_session.read_bytes()
        random_session.write_bytes(texts.QUIT_LINE)
        said = self.update().stdout
        self.assertIn("random_requests.in: written from the tests' module", said)
        self.assertEqual(random_session.read_bytes(), made)
        # Aimed with the model's constants: after a change of one, it is
        # what the model now makes of it.
        self.set_constant("DISTANCE_SIGHT_FLOOR", texts.DISTANCE_SIGHT_FLOOR - 10)
        said = self.update().stdout
        if texts.impossible("tie", texts.DISTANCE_ITEM) is None:  # aimed at ties with the floor
            self.assertRegex(said, r"random_requests.out: of an input written anew: was \d+ menus")
        self.update("--check")
