"""bench/run_bench.py, run small on the bench build: it makes its inputs anew
on every run, finds the two programs' outputs in agreement, says which fast
paths the figures were taken with, and its instruction counts do not depend
on the environment of whoever runs it."""
import os
import re
import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "support"))
from texts import BUSH_ITEM, QUIT_LINE, line_of  # noqa: E402

BUILD = Path(os.environ["SIGHTCALC_BENCH_BUILD"])
SCRIPT = Path(__file__).resolve().parent / "run_bench.py"


def quick_table(extra_environment=None):
    run = subprocess.run([sys.executable, SCRIPT, BUILD, "--quick"], capture_output=True,
                         text=True, timeout=600, env=dict(os.environ, **(extra_environment or {})))
    assert run.returncode == 0, run.stdout + run.stderr
    return run.stdout


def counts(table):
    """The table's instruction rows, by measure."""
    return {row[0]: row[1:3] for row in (line.strip("|").split(" | ")
                                         for line in table.splitlines() if line.startswith("| "))
            if "instructions" in row[0]}


class QuickBench(unittest.TestCase):
    def test_the_table_takes_the_place_of_the_readmes_benchmark(self):
        import run_bench
        readme = (SCRIPT.parent.parent / "README.md").read_text(encoding="utf-8")
        written = run_bench.written_into_readme(readme, "TABLE\n")
        head, tail = written.split("Last run, `scripts/bench.sh`:\n\nTABLE\n")
        self.assertTrue(readme.startswith(head))
        self.assertTrue(readme.endswith(tail))
        self.assertNotIn("| measure |", written)
        self.assertFalse(tail.startswith("|"), "a row of the old table is left")
        self.assertNotIn("Fast paths: ", written)

    def test_a_fast_path_is_named_as_declining_only_where_it_declines(self):
        # From the model's formula: today's bush takes its halves for the
        # bench's sights, and the bench writes no reason; a term that moves
        # every result off the halves makes it write one, once.
        import run_bench
        import texts
        self.assertEqual([line for line in run_bench.fast_paths_lines()
                          if line.startswith("Fast path declines")], [],
                         "choose a new case: today's bush formula declines for the bench's sights")
        bush = texts.ITEMS[texts.BUSH_ITEM].formula
        steps = bush.steps
        self.addCleanup(bush.__init__, bush.function, bush.inputs, steps)
        bush.__init__(bush.function, bush.inputs, steps + (("off", "+", steps[-1][0], 0.25),))
        lines = run_bench.fast_paths_lines()
        self.assertTrue(lines[0].startswith("Fast paths: none"), lines)
        self.assertEqual(sum(line.startswith("Fast path declines for every value: ")
                             for line in lines), 1, lines)

    def test_stale_inputs_are_made_anew(self):
        data = BUILD / "bench-data"
        data.mkdir(exist_ok=True)
        # Whole sessions, which the yardstick too ends: it reads on for ever
        # where scanf finds no number.
        stale = line_of(BUSH_ITEM, 60) + QUIT_LINE
        (data / "3.txt").write_bytes(stale)
        (data / "counted.txt").write_bytes(stale)
        table = quick_table()
        self.assertIn("Outputs agree byte for byte", table)
        self.assertEqual((data / "3.txt").read_bytes(), QUIT_LINE)
        self.assertGreater(len((data / "counted.txt").read_bytes()), 1000)
        self.assertRegex(table, r"(?m)^Fast paths: \S")

    def test_the_readmes_instruction_counts_are_this_programs_within_its_spread(self):
        # The table's counts and what the README says of them stand for the
        # program as it was when the table was taken: a change that moves
        # them past the spread that the README states fails here until the
        # table is taken again.
        import run_bench
        readme = (SCRIPT.parent.parent / "README.md").read_text(encoding="utf-8")
        stated = re.search(r"holds this table's instructions a request\s+and start-up instructions"
                           r"\s+to its own within (\d+(?:\.\d+)?)%", readme)
        self.assertIsNotNone(stated, "README.md no longer states the spread of its counts")
        spread = float(stated[1]) / 100
        shown = {measure.strip(): float(mine.replace(",", "")) for measure, (mine, _)
                 in counts(readme.split("Last run, `scripts/bench.sh`:", 1)[1]).items()}
        measured = run_bench.calculator_counts(BUILD, run_bench.FULL.counted)
        self.assertTrue(measured.keys() <= shown.keys(), f"rows missing from README.md: {measured}")
        for measure, count in measured.items():
            self.assertLessEqual(abs(count - shown[measure]), spread * shown[measure],
                                 f"README.md's benchmark shows {shown[measure]:,} for {measure}, "
                                 f"this program takes {count:,.1f}, more than {stated[1]}% apart: "
                                 "take the table again with scripts/bench.sh --readme")

    def test_the_instruction_counts_repeat_whatever_the_callers_environment(self):
        plain = counts(quick_table())
        self.assertTrue(plain, "no instruction rows")
        crowded = counts(quick_table({f"SIGHTCALC_PADDING_{i}": "x" * 100 for i in range(50)}))
        self.assertEqual(crowded, plain)


if __name__ == "__main__":
    unittest.main()
