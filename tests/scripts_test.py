"""The rules of scripts/check.sh and scripts/lib.sh, on fakes: check.sh run
in a copy of the scripts whose suites are stubs, on a PATH that holds what a
case says and an architecture that a stub dpkg gives; find_wineserver in fake
roots laid out as each Debian release lays out wine."""
import ast
import itertools
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def suite_requirements():
    """Every requirement that check.sh's suite rows name (suite NAME
    "REQUIREMENTS" COMMAND...), each once, in order."""
    text = (ROOT / "scripts/check.sh").read_text().replace("\\\n", " ")
    found = []
    for row in re.findall(r'^\s*suite\s+(?:"[^"]*"|\S+)\s+"([^"]*)"', text, flags=re.M):
        found += [name for name in row.split() if name not in found]
    return found


# What no stub can stand for: root, a file of the host's, and what check.sh
# finds out by building (libFuzzer, with the clang++ stub that it needs).
NOT_STUBBED = {"root", "libbenchmark", "libFuzzer"}
# Every command that check.sh's suites require, as stubs, taken from its
# suite rows; the lines that the suites' own commands would print are not the
# rules' business.
REQUIRED = [name for name in suite_requirements()
            if name not in NOT_STUBBED and not name.startswith("/")]
# What the scripts themselves run, taken from the machine.
REAL = ["bash", "mktemp", "rm", "dirname", "id", "sudo", "env", "chmod", "cat"]
# A stub takes all its input, as the real command would (a pipe into a stub
# that has gone would fail the pipeline by chance), logs its command line,
# with the sanitizer options that check.sh hands on, and fails if that line
# is $FAKE_FAILING.
TAKE_INPUT = "while read -r _; do :; done\n"
STUB = ('#!/bin/sh\n' + TAKE_INPUT +
        'echo "${0##*/} $*${SIGHTCALC_ASAN_OPTIONS:+ [$SIGHTCALC_ASAN_OPTIONS]}" >>"$FAKE_LOG"\n'
        '[ "${0##*/} $*" != "$FAKE_FAILING" ]\n')
# A g++ whose programs fail as LeakSanitizer fails under ptrace, as under
# qemu-user's emulation of a whole arm64 machine: at their exit, unless
# ASAN_OPTIONS turns leak detection off, as the real runtime does.
TRACED_GXX = "#!/bin/sh\n" + TAKE_INPUT + """while [ $# -gt 0 ]; do [ "$1" = -o ] && out=$2; shift; done
cat >"$out" <<'PROGRAM'
#!/bin/sh
case ":$ASAN_OPTIONS:" in *:detect_leaks=0:*) exit 0 ;; esac
echo "==1==LeakSanitizer has encountered a fatal error." >&2
exit 1
PROGRAM
chmod +x "$out"
"""


def fake_bin(bin_dir, stubs=(), real=(), programs=None):
    """Makes `bin_dir` a PATH of its own: a logging STUB for each name of
    `stubs`, each of `programs` (name: its script) as written, and for each
    name of `real` this machine's own command, where it has one."""
    bin_dir.mkdir()
    for name, text in {**{name: STUB for name in stubs}, **(programs or {})}.items():
        (bin_dir / name).write_text(text)
        (bin_dir / name).chmod(0o755)
    for name in real:
        if found := shutil.which(name):
            (bin_dir / name).symlink_to(found)


class CheckScriptRules(unittest.TestCase):
    def run_check(self, architecture, missing=(), failing="none", allow_skips=False,
                  leaks_run=True):
        """Runs check.sh on fakes; returns its status, its summary lines and
        the commands its suites ran."""
        with tempfile.TemporaryDirectory() as scratch:
            scratch = Path(scratch)
            scripts = scratch / "tree" / "scripts"
            scripts.mkdir(parents=True)
            for name in ("check.sh", "lib.sh"):
                (scripts / name).write_text((ROOT / "scripts" / name).read_text())
            for name in ("check_old_linux.sh", "check_reproducible.sh", "check_any_folder.sh"):
                (scripts / name).write_text(STUB)
                (scripts / name).chmod(0o755)
            bin_dir = scratch / "bin"
            programs = {"dpkg": f"#!/bin/sh\necho {architecture}\n"}
            if not leaks_run:
                programs["g++"] = TRACED_GXX
            fake_bin(bin_dir, [name for name in REQUIRED if name not in missing], REAL, programs)
            log = scratch / "log"
            log.touch()
            result = subprocess.run(
                ["/bin/bash", str(scripts / "check.sh")] + (["--allow-skips"] if allow_skips else []),
                env={"PATH": str(bin_dir), "FAKE_LOG": str(log), "FAKE_FAILING": failing,
                     "HOME": str(scratch)},
                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
            summary = result.stdout.split("Suites:\n", 1)[-1]
            return result.returncode, summary, log.read_text()

    def assert_line(self, summary, line):
        self.assertIn("  " + line, summary.splitlines(), summary)

    def test_an_amd64_machine_runs_the_i386_suites(self):
        status, summary, ran = self.run_check("amd64", allow_skips=True)
        self.assertEqual(status, 0, summary)
        self.assert_line(summary, "passed       i686")
        self.assert_line(summary, "passed       win32")
        self.assertIn("cmake --workflow --preset i686", ran)
        self.assertIn("cmake --workflow --preset win32", ran)
        self.assertNotIn("not here", summary)

    def test_every_suite_runs_on_a_machine_with_every_tool(self):
        # REQUIRED follows check.sh's suites: a suite whose tool is not in it
        # would be skipped here, and every case that allows skips would pass.
        # Only what no stub can stand for may be missing, and only where this
        # machine truly lacks it: a file of the host's, or root.
        for architecture in ("amd64", "arm64"):
            with self.subTest(architecture=architecture):
                _, summary, _ = self.run_check(architecture, allow_skips=True)
                for line in summary.splitlines():
                    if not line.startswith("  skipped "):
                        continue
                    if "needs root" in line:
                        self.assertNotEqual(os.geteuid(), 0, line)
                        continue
                    for requirement in line.split(": missing ", 1)[1].split():
                        host_file = requirement.startswith("/") or requirement == "libbenchmark"
                        self.assertTrue(host_file, f"{line.strip()}: tests/scripts_test.py's "
                                        f"REQUIRED lacks {requirement}, which check.sh needs")
                        if requirement.startswith("/"):
                            self.assertFalse(Path(requirement).exists(), line)
                        else:  # Google Benchmark's CMake files, of any architecture
                            self.assertFalse(list(Path("/usr/lib").glob(
                                "*/cmake/benchmark/benchmarkConfig.cmake")), line)

    # What each suite needs on amd64, as the suite's own commands run it: the
    # test's own list, so that a tool dropped from a row of check.sh, which a
    # machine without it would then find missing inside the suite, fails here.
    # Left out: what no stub can stand for, and what check.sh also finds in
    # fixed places of this machine (the wine server, debootstrap).
    NEEDS = {
        "transcripts": ["python3"],
        "fault anchors": ["python3"],
        "check": ["cmake", "ninja", "g++", "python3"],
        "sanitize": ["cmake", "ninja", "g++", "python3"],
        "fuzz": ["cmake", "ninja", "clang++"],
        "bench": ["cmake", "ninja", "g++", "python3", "valgrind"],
        "aarch64": ["aarch64-linux-gnu-g++", "qemu-aarch64"],
        "s390x": ["s390x-linux-gnu-g++", "qemu-s390x"],
        "i686": ["i686-linux-gnu-g++"],
        "win32": ["i686-w64-mingw32-g++-posix", "wine", "Xvfb", "xdotool"],
        "any folder": ["cmake", "ninja", "g++", "python3", "dpkg-shlibdeps",
                       "i686-w64-mingw32-g++-posix", "wine", "Xvfb", "xdotool"],
        "Debian 11": ["dpkg-shlibdeps"],
        "reproducible": ["git", "dpkg-shlibdeps", "lintian", "fakeroot",
                         "i686-w64-mingw32-g++-posix", "aarch64-linux-gnu-g++"],
    }

    def test_each_suite_without_a_tool_it_needs_is_skipped_and_names_it(self):
        for suite, tools in self.NEEDS.items():
            for tool in tools:
                with self.subTest(suite=suite, tool=tool):
                    _, summary, _ = self.run_check("amd64", missing=[tool], allow_skips=True)
                    skipped = [line for line in summary.splitlines()
                               if line.startswith(f"  skipped      {suite}: missing ")]
                    self.assertEqual(len(skipped), 1, summary)
                    self.assertIn(tool, skipped[0].split(": missing ", 1)[1].split())

    def test_a_missing_tool_on_amd64_is_a_skip_never_not_here(self):
        status, summary, _ = self.run_check("amd64", missing=["i686-linux-gnu-g++", "wine"],
                                            allow_skips=True)
        self.assertEqual(status, 0, summary)
        self.assert_line(summary, "skipped      i686: missing i686-linux-gnu-g++")
        self.assert_line(summary, "skipped      win32: missing wine")
        self.assertNotIn("not here", summary)

    def test_an_arm64_machine_names_what_it_cannot_run_and_builds_the_windows_program(self):
        status, summary, ran = self.run_check("arm64", allow_skips=True)
        self.assertEqual(status, 0, summary)
        for suite in ("i686", "win32 tests", "reproducible"):
            self.assertTrue(any(line.startswith(f"  not here     {suite}: ")
                                for line in summary.splitlines()), summary)
        self.assert_line(summary, "passed       win32 build")
        self.assertIn("cmake --workflow --preset win32-build", ran)
        self.assertNotIn("--preset i686", ran)

    def test_a_skip_fails_the_run_unless_skips_are_allowed(self):
        for allow_skips, expected in ((False, 1), (True, 0)):
            with self.subTest(allow_skips=allow_skips):
                status, summary, ran = self.run_check("amd64", missing=["qemu-s390x"],
                                                      allow_skips=allow_skips)
                self.assertEqual(status, expected, summary)
                self.assert_line(summary, "skipped      s390x: missing qemu-s390x")
                self.assertNotIn("--preset s390x", ran)

    def test_a_failed_suite_fails_the_run_even_with_skips_allowed(self):
        status, summary, _ = self.run_check("amd64", failing="cmake --workflow --preset check",
                                            allow_skips=True)
        self.assertEqual(status, 1, summary)
        self.assert_line(summary, "FAILED       check")
        self.assert_line(summary, "passed       sanitize")


    def test_sanitizer_suites_go_without_leak_detection_only_where_it_cannot_run(self):
        for leaks_run in (True, False):
            with self.subTest(leaks_run=leaks_run):
                status, summary, ran = self.run_check("arm64", allow_skips=True, leaks_run=leaks_run)
                self.assertEqual(status, 0, summary)
                note = "" if leaks_run else \
                    " (without leak detection: LeakSanitizer cannot run on this machine)"
                self.assert_line(summary, "passed       sanitize" + note)
                self.assert_line(summary, "passed       fuzz" + note)
                options = " [detect_leaks=1]" if leaks_run else " [detect_leaks=0]"
                self.assertIn(f"cmake --workflow --preset sanitize{options}\n", ran)
                self.assertIn(f"cmake --workflow --preset fuzz{options}\n", ran)


# Every script that a user runs, each with the words of its usage line.
SCRIPTS = sorted(path.name for path in (ROOT / "scripts").iterdir()
                 if path.suffix in (".sh", ".py") and path.name != "lib.sh")


class EveryScriptsOptions(unittest.TestCase):
    """--help gives a script's usage and status 0, and an option it does not
    know its usage and status 2, before any work has started: nothing that
    does work is run, and nothing but the usage is written."""

    def run_script(self, name, *args):
        with tempfile.TemporaryDirectory() as scratch:
            scratch = Path(scratch)
            shutil.copytree(ROOT / "scripts", scratch / "tree" / "scripts")
            bin_dir = scratch / "bin"
            fake_bin(bin_dir, REQUIRED + ["apt-get", "dpkg", "gcovr", "valgrind", "sudo"],
                     ["bash", "sed", "dirname", "mktemp", "rm", "id", "env", "chmod"])
            log = scratch / "log"
            log.touch()
            interpreter = [sys.executable] if name.endswith(".py") else ["/bin/bash"]
            result = subprocess.run(
                interpreter + [str(scratch / "tree" / "scripts" / name), *args],
                env={"PATH": str(bin_dir), "FAKE_LOG": str(log), "FAKE_FAILING": "none",
                     "HOME": str(scratch)},
                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
            return result, log.read_text()

    def test_help_gives_the_usage_and_status_0(self):
        for name in SCRIPTS:
            with self.subTest(name):
                result, ran = self.run_script(name, "--help")
                self.assertEqual((result.returncode, result.stderr, ran), (0, "", ""))
                self.assertIn(f"scripts/{name}", result.stdout, "the usage names the command")

    def usage_of(self, name):
        """The script's heading comment, as its --help must print it: the
        comment lines after the #! line (a Python script's docstring)."""
        text = (ROOT / "scripts" / name).read_text()
        if name.endswith(".py"):
            return ast.get_docstring(ast.parse(text)) + "\n"
        heading = itertools.takewhile(lambda line: line.startswith("#"), text.splitlines()[1:])
        return "".join(re.sub(r"^# ?", "", line) + "\n" for line in heading)

    def test_help_is_the_heading_comment_and_nothing_else(self):
        for name in SCRIPTS:
            with self.subTest(name):
                result, _ = self.run_script(name, "--help")
                self.assertEqual(result.stdout, self.usage_of(name))

    # How many words (not options) each script takes, as its usage says: the
    # test's own, so that a script that takes one more than it should, and
    # so starts its work on a stray word, fails here. mutants.py takes the
    # numbers of mutants alone.
    WORDS_TAKEN = {"bench.sh": 0, "check.sh": 0, "check_any_folder.sh": 0,
                   "check_old_linux.sh": 0, "check_reproducible.sh": 0, "coverage.sh": 0,
                   "fuzz.sh": 1, "release.sh": 1, "setup.sh": 0}

    def test_more_words_than_a_script_takes_are_refused_with_status_2(self):
        self.assertEqual(sorted(self.WORDS_TAKEN), sorted(n for n in SCRIPTS if n.endswith(".sh")),
                         "tests/scripts_test.py's WORDS_TAKEN names each script and no other")
        for name in SCRIPTS:
            if name.endswith(".py"):
                words = ["word"]  # numbers of mutants alone
            else:
                words = ["word"] * (self.WORDS_TAKEN[name] + 1)
            with self.subTest(name, words=len(words)):
                result, ran = self.run_script(name, *words)
                self.assertEqual((result.returncode, result.stdout, ran), (2, "", ""))
                self.assertIn(f"scripts/{name}", result.stderr, "the usage follows")

    def test_a_duration_of_no_whole_seconds_is_refused(self):
        for duration in ("10s", "1.5", "1e3", ""):
            with self.subTest(duration):
                result, ran = self.run_script("fuzz.sh", duration)
                self.assertEqual((result.returncode, result.stdout, ran), (2, "", ""))
                self.assertIn("no number of seconds", result.stderr)

    def test_an_unknown_option_is_refused_with_the_usage_and_status_2(self):
        for name in SCRIPTS:
            for args in [("--no-such-option",), ("-x",)]:
                with self.subTest(name, args=args):
                    result, ran = self.run_script(name, *args)
                    self.assertEqual((result.returncode, result.stdout, ran), (2, "", ""))
                    self.assertIn(args[0], result.stderr.splitlines()[0])
                    self.assertIn(f"scripts/{name}", result.stderr, "the usage follows")


class CoverageReport(unittest.TestCase):
    """scripts/coverage.sh on a fake tree of three sources, with a gcovr that
    reports the files it is told to."""

    def run_coverage(self, reported, have_gcovr=True):
        with tempfile.TemporaryDirectory() as scratch:
            scratch = Path(scratch)
            tree = scratch / "tree"
            shutil.copytree(ROOT / "scripts", tree / "scripts")
            (tree / "src").mkdir()
            for source in ("menu.cpp", "format.cpp", "format.hpp"):
                (tree / "src" / source).write_text("")
            (tree / "build" / "coverage").mkdir(parents=True)
            bin_dir = scratch / "bin"
            gcovr = ('#!/bin/sh\nwhile [ $# -gt 0 ]; do [ "$1" = --txt ] && out=$2; shift; done\n'
                     'printf "%s\\n" "$FAKE_REPORT" >"$out"\n')
            fake_bin(bin_dir, ["cmake"], ["bash", "sed", "dirname", "find", "cat", "grep"],
                     {"gcovr": gcovr} if have_gcovr else {})
            log = scratch / "log"
            report = "".join(f"{name}  10  10  100%\n" for name in reported) + "TOTAL  30  30  100%"
            result = subprocess.run(
                ["/bin/bash", str(tree / "scripts" / "coverage.sh")],
                env={"PATH": str(bin_dir), "FAKE_LOG": str(log), "FAKE_FAILING": "none",
                     "FAKE_REPORT": report}, stdin=subprocess.DEVNULL, capture_output=True,
                text=True, timeout=60)
            return result, log.read_text() if log.exists() else ""

    def test_a_report_that_leaves_out_a_source_fails(self):
        result, _ = self.run_coverage(["src/menu.cpp"])
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("leaves out src/format.cpp", result.stderr)

    def test_a_report_of_every_source_passes(self):
        result, ran = self.run_coverage(["src/format.cpp", "src/menu.cpp"])
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertIn("cmake --workflow --preset coverage", ran)

    def test_without_gcovr_it_says_so_before_it_builds(self):
        result, ran = self.run_coverage([], have_gcovr=False)
        self.assertEqual((result.returncode, ran), (1, ""))
        self.assertIn("gcovr", result.stderr)


class FaultsWithACommand(unittest.TestCase):
    """scripts/mutants.py applies a fault whose catcher is a command as CI
    would meet it: committed, since what CI runs builds from clones of the
    commit; and takes it back after."""

    def test_the_command_sees_the_fault_in_the_commit_and_the_tree_is_restored(self):
        sys.path.insert(0, str(ROOT / "scripts"))
        import mutants
        with tempfile.TemporaryDirectory() as scratch:
            tree = Path(scratch)
            (tree / "rule.txt").write_text("keep\n")
            mutants.git(tree, "init", "-q")
            mutants.git(tree, "add", "-A")
            mutants.git(tree, "commit", "-q", "-m", "start")
            fault = mutants.Mutant("rule.txt", "keep", "break",
                                   command="git show HEAD:rule.txt | grep -q keep")
            with open(os.devnull, "w") as log:
                self.assertEqual(mutants.command_catches(tree, fault, log), "git",
                                 "the command ran on a commit without the fault")
            self.assertEqual((tree / "rule.txt").read_text(), "keep\n")
            count = subprocess.run(["git", "-C", str(tree), "rev-list", "--count", "HEAD"],
                                   capture_output=True, text=True, check=True).stdout
            self.assertEqual(count.strip(), "1", "the fault's commit was not taken back")


class ShellQuoted(unittest.TestCase):
    def test_a_word_comes_back_whole_whatever_it_holds(self):
        # As check_old_linux.sh hands its chroot on to the session runner,
        # whose shlex.split must not split a root under "~/내 작업".
        for word in ["/home/me/내 작업/build/roots/bullseye", "it's", "a  b\tc", "'", ""]:
            with self.subTest(word=word):
                quoted = subprocess.run(
                    ["/bin/bash", "-c", 'source "$0"; shell_quoted "$1"',
                     str(ROOT / "scripts/lib.sh"), word], capture_output=True, text=True,
                    check=True).stdout
                self.assertEqual(shlex.split(f"sudo chroot {quoted}"), ["sudo", "chroot", word])


class FindWineserver(unittest.TestCase):
    def find(self, root):
        return subprocess.run(
            ["/bin/bash", "-c", 'source "$0"; find_wineserver "$1"', str(ROOT / "scripts/lib.sh"),
             str(root)], env={"PATH": f"{root}/usr/bin"}, capture_output=True, text=True)

    def test_finds_the_wine_server_in_each_layout_of_debian(self):
        layouts = [
            "usr/bin/wineserver",                      # Debian 12: on PATH
            "usr/bin/wineserver-stable",               # Debian 13
            "usr/lib/wine/wineserver",                 # wine's own folder
            "usr/lib/wine/wineserver32",
            "usr/lib/wine/wineserver64",
            "usr/lib/i386-linux-gnu/wine/wineserver",  # unstable: the i386 folder alone
            "usr/lib/x86_64-linux-gnu/wine/wineserver",
        ]
        for layout in layouts:
            with self.subTest(layout), tempfile.TemporaryDirectory() as root:
                server = Path(root, layout)
                server.parent.mkdir(parents=True)
                Path(root, "usr/bin").mkdir(parents=True, exist_ok=True)
                server.write_text("#!/bin/sh\n")
                server.chmod(0o755)
                found = self.find(root)
                self.assertEqual(found.returncode, 0, found.stderr)
                self.assertEqual(found.stdout, f"{server}\n")

    def test_fails_where_there_is_none(self):
        with tempfile.TemporaryDirectory() as root:
            Path(root, "usr/bin").mkdir(parents=True)
            found = self.find(root)
            self.assertEqual((found.returncode, found.stdout), (1, ""))


if __name__ == "__main__":
    unittest.main()
