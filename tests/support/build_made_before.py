"""A copy of the project's tree, configured once, for the tests of what the
next build in a build folder made before takes up: a fresh build, as CI
makes, would hide a lost dependency."""
import shutil
import subprocess
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent


def configured_copy(scratch, *options):
    """The tree copied into `scratch`, without its builds and history, and its
    build folder configured with Ninja and `options`: (tree, build)."""
    tree = Path(scratch) / "tree"
    shutil.copytree(ROOT, tree, ignore=shutil.ignore_patterns("build", "dist", ".git"))
    build = tree / "build"
    subprocess.run(["cmake", "-S", tree, "-B", build, "-G", "Ninja", *options], check=True,
                   capture_output=True)
    return tree, build


def built(build, target):
    """Builds `target` in `build`; returns what ninja said."""
    return subprocess.run(["ninja", "-C", build, target], check=True, capture_output=True,
                          text=True).stdout
