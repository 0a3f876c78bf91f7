"""The docs' examples, run through the program: each session, piped command
and quoted result in the README, the Windows zip's README and the man pages
shows what the program writes for its input, and no result line in them
stands without an example that makes it."""
import os
import subprocess
import unittest

import doc_examples
from texts import fast_paths

PROGRAM = os.environ["SIGHTCALC"]
UPDATE = "tests/support/update_transcripts.py"


def program_output(typed):
    """What the program writes through pipes, in UTF-8, for `typed`."""
    run = subprocess.run([PROGRAM], input=typed, capture_output=True, timeout=30,
                         env=dict(os.environ, LANG="C.UTF-8", LC_ALL=""))
    assert run.returncode == 0, f"the program ended with status {run.returncode}: {run.stderr!r}"
    return run.stdout.decode("utf-8")


class DocExamples(unittest.TestCase):
    def test_each_example_shows_what_the_program_writes(self):
        for name in doc_examples.DOCS:
            text = (doc_examples.ROOT / name).read_text(encoding="utf-8")
            found = doc_examples.examples(name, text)
            self.assertTrue(found, f"{name}: no example found")
            for example in found:
                with self.subTest(doc=name, line=example.line):
                    shown = example.show(program_output(example.typed))
                    had = text[example.start:example.end]
                    self.assertEqual(
                        had, shown, f"{example.where(text, shown)}: the doc shows another text "
                        f"than the program writes for {example.typed!r}: run {UPDATE}, or mend "
                        "the program")

    def test_the_benchmark_names_what_the_fast_paths_take_of_its_requests(self):
        # Its figures, and what the README says of them, hold for a program
        # whose fast paths take that share of the bench's requests, as the
        # tests' model finds it from the formulas: a formula that the quick
        # digits now decline for leaves them standing for another program.
        readme = (doc_examples.ROOT / "README.md").read_text(encoding="utf-8")
        taken = [line for line in readme.splitlines() if line.startswith("Fast paths: ")]
        self.assertEqual(taken, [f"Fast paths: {fast_paths()[0][0]}"],
                         "README.md's benchmark was taken with fast paths that took another share "
                         "of its requests: run scripts/bench.sh --readme")

    def test_every_result_line_in_the_docs_comes_from_an_example(self):
        for name in doc_examples.DOCS:
            text = (doc_examples.ROOT / name).read_text(encoding="utf-8")
            self.assertEqual(doc_examples.unexplained_results(name, text), [],
                             "result lines that no example makes: show them in a session or "
                             "after a piped command, or give their input in doc_examples.PROSE")


if __name__ == "__main__":
    unittest.main()
