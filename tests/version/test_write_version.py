"""The version that version/write_version.cmake makes of a number and a checkout: the commit and
the mark of local changes where the source is a git checkout of its own, the number alone
elsewhere, and the generated file left untouched while the version stays the same."""

import os
import pathlib
import re
import subprocess

import pytest

SCRIPT = pathlib.Path(os.environ["ZANTREL_SOURCE_DIR"]) / "version" / "write_version.cmake"
ENVIRONMENT = {**os.environ, "GIT_CONFIG_NOSYSTEM": "1", "GIT_CONFIG_GLOBAL": os.devnull,
               "GIT_AUTHOR_NAME": "t", "GIT_AUTHOR_EMAIL": "t@example.org",
               "GIT_COMMITTER_NAME": "t", "GIT_COMMITTER_EMAIL": "t@example.org"}


def git(folder, *arguments):
    return subprocess.run(["git", "-C", str(folder), *arguments], env=ENVIRONMENT, check=True,
                          capture_output=True, text=True).stdout.strip()


def version_of(source, *definitions):
    done = subprocess.run(["cmake", "-DNUMBER=1.2.3", f"-DSOURCE_DIR={source}", *definitions,
                           "-P", str(SCRIPT)], env=ENVIRONMENT, capture_output=True, text=True,
                          check=True)
    return done.stdout.strip(), done.stderr


def checkout(folder):
    folder.mkdir(parents=True, exist_ok=True)
    git(folder, "init", "-q")
    (folder / "model.cpp").write_text("int main() {}\n")
    git(folder, "add", "model.cpp")
    git(folder, "commit", "-q", "-m", "first")
    return git(folder, "rev-parse", "HEAD")[:10]


def no_git(folder):
    folder.mkdir()
    (folder / "model.cpp").write_text("int main() {}\n")


def nested(folder):
    checkout(folder)
    (folder / "inner").mkdir()


def changed(folder):
    commit = checkout(folder)
    (folder / "model.cpp").write_text("int main() { return 1; }\n")
    return commit


def staged(folder):
    commit = checkout(folder)
    (folder / "new.cpp").write_text("\n")
    git(folder, "add", "new.cpp")
    return commit


def untracked(folder):
    commit = checkout(folder)
    (folder / "notes.txt").write_text("not part of the build\n")
    return commit


def unreadable(folder):
    folder.mkdir()
    (folder / ".git").write_text("gitdir: /nonexistent/zantrel-checkout\n")


# name, how the source folder is made (it returns the commit, if any), the folder built, the
# version expected ({commit} the first ten hex digits of HEAD).
CASES = [
    ("a tarball without .git", no_git, ".", "1.2.3"),
    ("a tarball inside another checkout", nested, "inner", "1.2.3"),
    ("a clean checkout", checkout, ".", "1.2.3+g{commit}"),
    ("a changed tracked file", changed, ".", "1.2.3+g{commit}.dirty"),
    ("a staged new file", staged, ".", "1.2.3+g{commit}.dirty"),
    ("an untracked file only", untracked, ".", "1.2.3+g{commit}"),
    ("a checkout git cannot read", unreadable, ".", "1.2.3"),
]


@pytest.mark.parametrize("make,built,expected", [case[1:] for case in CASES],
                         ids=[case[0] for case in CASES])
def test_version_of_the_source(tmp_path, make, built, expected):
    source = tmp_path / "source"
    commit = make(source)
    version, messages = version_of(source / built)
    assert version == expected.format(commit=commit)
    assert re.fullmatch(r"\d+\.\d+\.\d+(\+g[0-9a-f]{10}(\.dirty)?)?", version)
    if make is unreadable:
        assert "without its commit: git cannot read" in messages


def test_the_file_is_rewritten_only_when_the_version_changes(tmp_path):
    source = tmp_path / "source"
    commit = checkout(source)
    output, text = tmp_path / "version.cpp", tmp_path / "version.txt"
    arguments = (f"-DOUTPUT={output}", f"-DTEXT={text}")
    version_of(source, *arguments)
    assert f'return "1.2.3+g{commit}";' in output.read_text()
    assert 'return "1.2.3";' in output.read_text()
    assert text.read_text() == f"1.2.3+g{commit}\n"
    written = output.stat().st_mtime_ns, text.stat().st_mtime_ns
    os.utime(source / "model.cpp")  # a new time stamp alone changes nothing
    version_of(source, *arguments)
    assert (output.stat().st_mtime_ns, text.stat().st_mtime_ns) == written

    (source / "model.cpp").write_text("int main() { return 2; }\n")
    git(source, "commit", "-q", "-am", "second")
    version_of(source, *arguments)
    second = git(source, "rev-parse", "HEAD")[:10]
    assert second != commit
    assert f'return "1.2.3+g{second}";' in output.read_text()
    assert text.read_text() == f"1.2.3+g{second}\n"
