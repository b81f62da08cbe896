"""Shell transcripts as the site shows them: commands after "$ ", each followed by what it prints.

A transcript is checked by running its commands in order in one folder and comparing what they
print with what it says, after masking what legitimately differs from one build or machine to
the next (the commit in the version, the rate and time of a study's last progress line). The
functions here know nothing of Sphinx, so that the checks can be tested alone.
"""

from __future__ import annotations

import difflib
import os
import re
import subprocess
from dataclasses import dataclass, field


@dataclass
class Step:
    """One command of a transcript and the output it should print."""

    command: str
    expected: list = field(default_factory=list)
    line: int = 0  # of the command, counted from the transcript's first line
    typed: list = field(default_factory=list)  # the command's lines as the page shows them


def parse(text: str) -> list:
    """The steps of a transcript. A command starts with "$ "; it goes on in the next line when
    its line ends with a backslash, or when the next starts with "> " (the shell's prompt of a
    command not yet complete, as in a loop); every other line is output of the command before
    it."""
    steps = []
    lines = text.splitlines()
    index = 0
    while index < len(lines):
        line = lines[index]
        if line.startswith("$ "):
            command = [line[2:]]
            start = index
            while index + 1 < len(lines) and (command[-1].endswith("\\") or
                                              lines[index + 1].startswith("> ")):
                index += 1
                following = lines[index]
                command.append(following[2:] if following.startswith("> ") else following)
            steps.append(Step("\n".join(command), [], start, lines[start:index + 1]))
        elif steps:
            steps[-1].expected.append(line)
        elif line.strip():
            raise ValueError(f"line {index + 1} is output before any command: {line!r}")
        index += 1
    if not steps:
        raise ValueError("a transcript needs at least one command after \"$ \"")
    for step in steps:
        step.expected = _trimmed(step.expected)
    return steps


def _trimmed(lines: list) -> list:
    """Lines without the blank ones at their end, which a page cannot show apart."""
    end = len(lines)
    while end and not lines[end - 1].strip():
        end -= 1
    return lines[:end]


_VERSION = re.compile(r"\b(zantrel(?:-cli)?) (\d+\.\d+\.\d+)(?:\+g[0-9a-f]{10}(?:\.dirty)?)?")
_PROGRESS_RATE = re.compile(r"[0-9]+(?:\.[0-9]+)? runs/s")
_PROGRESS_TIME = re.compile(r"took [0-9hms ]+$")
_PROGRESS_LINE = re.compile(r"^(batch|sweep|invasion): [0-9]+/[0-9]+ runs, .* left$")


def without_commit(text: str) -> str:
    """The version as a release names it: "zantrel-cli 1.2.3+g0123456789.dirty" reads
    "zantrel-cli 1.2.3", so that no page depends on the commit it was built from."""
    return _VERSION.sub(r"\1 \2", text)


def masked(lines: list) -> list:
    """Lines as they are compared: the version by name alone (a page states the number of the
    build that made it), and a study's progress without its rate and time; the interim progress
    lines that only a slow machine prints are dropped."""
    kept = []
    for line in lines:
        if _PROGRESS_LINE.match(line):
            continue
        line = _VERSION.sub(r"\1 VERSION", line)
        line = _PROGRESS_RATE.sub("R runs/s", line)
        kept.append(_PROGRESS_TIME.sub("took T", line))
    return kept


def matches(expected: list, actual: list) -> bool:
    """Whether the actual lines are the expected ones, masked. A line "..." alone stands for any
    number of lines, and a line that ends in "..." for any ending of that line, so that a page
    can show the head of a long CSV or the start of a wide row."""
    pattern = []
    for line in masked(expected):
        if line == "...":
            pattern.append(r"(?:[^\n]*\n)*?")
        elif line.endswith("..."):
            pattern.append(re.escape(line[:-3]) + r"[^\n]*\n")
        else:
            pattern.append(re.escape(line) + r"\n")
    text = "".join(line + "\n" for line in masked(actual))
    return re.fullmatch("".join(pattern), text) is not None


def difference(expected: list, actual: list) -> str:
    """A unified diff from the transcript's lines to what the command printed."""
    return "\n".join(difflib.unified_diff(expected, actual, "the page", "the program", lineterm=""))


@dataclass
class Outcome:
    step: Step
    output: list
    status: int
    problem: str = ""  # empty when the step printed what the transcript says


def run_step(step: Step, folder: str, environment: dict, timeout: float) -> Outcome:
    """Runs one command with bash in the folder, stdout and stderr together as a terminal shows
    them, and says what differs from the transcript. A command that fails is a problem whatever
    it printed: a transcript shows a refusal with "|| echo ..." so that its exit status is part
    of what it prints."""
    try:
        completed = subprocess.run(["bash", "-c", step.command], cwd=folder, env=environment,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, timeout=timeout)
    except subprocess.TimeoutExpired:
        return Outcome(step, [], -1, f"did not end within {timeout:g} s")
    output = _trimmed(completed.stdout.decode("utf-8", "backslashreplace").splitlines())
    if completed.returncode != 0:
        shown = "\n".join(output[-20:])
        return Outcome(step, output, completed.returncode,
                       f"ended with exit status {completed.returncode}:\n{shown}")
    if not matches(step.expected, output):
        return Outcome(step, output, 0, "printed other lines than the page shows:\n" +
                       difference(step.expected, output))
    return Outcome(step, output, 0)


def environment_for(build_dir: str, folder: str) -> dict:
    """What a reader has after following the installation: the programs on PATH, the module on
    PYTHONPATH, and the settings that keep outputs the same on every machine (the C locale, no
    display, OpenMPI allowed to run as root and quiet about unused components)."""
    environment = {key: value for key, value in os.environ.items()
                   if not key.startswith(("ZANTREL_", "OMPI_", "PMI", "SLURM_"))}
    environment.update({
        "PATH": os.pathsep.join([os.path.join(build_dir, "cli"), os.path.join(build_dir, "ui"),
                                 "/usr/local/bin", "/usr/bin", "/bin"]),
        "PYTHONPATH": os.path.join(build_dir, "python"),
        "PYTHONDONTWRITEBYTECODE": "1",
        "LC_ALL": "C",
        "QT_QPA_PLATFORM": "offscreen",
        "TMPDIR": folder,
        "OMPI_ALLOW_RUN_AS_ROOT": "1",
        "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM": "1",
        "OMPI_MCA_btl_base_warn_component_unused": "0",
        # One slot a core is not what a shared machine has: the examples name their ranks.
        "OMPI_MCA_rmaps_base_oversubscribe": "1",
    })
    return environment
