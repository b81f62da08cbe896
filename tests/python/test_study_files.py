"""Study CSVs and the module: the rows that read_study takes or refuses are those the command
line's summarize and --resume take or refuse, with the same message."""

import os
import subprocess
import sys

import pytest

import zantrel

CLI = os.environ["ZANTREL_CLI"]
STUDY = ["batch", "--seed", "5", "--rounds", "4", "--scenario", "C_Alt", "--set", "stop=none",
         "--jobs", "1", "--runs", "2"]


def first_row_field(k, value):
    def edit(text):
        lines = text.split("\n")
        fields = lines[1].split(",")
        fields[k] = value
        lines[1] = ",".join(fields)
        return "\n".join(lines)
    return edit


@pytest.mark.parametrize("edit,message", [
    (first_row_field(14, "5"), "b.csv:2: rounds 5 is past the round limit 4"),
    (first_row_field(14, "3"), "b.csv:2: stopped_by round-limit cannot have ended a run of 3"),
    (first_row_field(15, "steady+round-limit"), "b.csv:2: stopped_by steady+round-limit cannot"),
    (lambda text: text.replace("\n", "\r\n"), None),
    (lambda text: "\ufeff" + text, None),
])
def test_read_study_takes_and_refuses_what_summarize_does(tmp_path, edit, message):
    whole = tmp_path / "whole.csv"
    subprocess.run([CLI, *STUDY, "--output", str(whole)], check=True, capture_output=True)
    path = tmp_path / "b.csv"
    path.write_bytes(edit(whole.read_text()).encode())
    summarized = subprocess.run([CLI, "summarize", "b.csv"], cwd=tmp_path, capture_output=True,
                                text=True)
    if message is None:
        assert summarized.returncode == 0, summarized.stderr
        assert zantrel.read_study(path).equals(zantrel.read_study(whole))
        return
    assert summarized.returncode == 2 and message in summarized.stderr
    with pytest.raises(ValueError) as refused:
        zantrel.read_study(str(path))
    assert message in str(refused.value)


@pytest.mark.parametrize("resume", [False, True])
def test_an_output_another_writer_holds_is_refused_at_once(tmp_path, resume):
    import fcntl

    path = tmp_path / "d.csv"
    zantrel.batch(2, seed=5, rounds=4, jobs=1, progress=False, output=path)
    before = path.read_bytes()
    with open(path, "r+b") as other:
        # A lock of this process's own: the module's lock conflicts with it all the same, as it
        # does with one of another thread or process.
        fcntl.lockf(other, fcntl.LOCK_EX | fcntl.LOCK_NB)
        with pytest.raises(BlockingIOError) as busy:
            zantrel.batch(3, seed=5, rounds=4, jobs=1, progress=False, output=path, resume=resume,
                          overwrite=not resume)
    assert f'cannot write the output file "{path}": another process is writing it' in str(
        busy.value)
    assert path.read_bytes() == before


@pytest.mark.parametrize("vary,message", [
    ({"benefit": ["99.999999999999999999", 100.0]},
     'the value "99.999999999999999999" is given again as "100.0" (the model holds both as 100)'),
    ({"discount": [0.9, "0.90000000000000000000000000001"]},
     "(the same number in the model's extended precision)"),
])
def test_sweep_values_the_model_holds_as_one_are_refused(vary, message):
    with pytest.raises(ValueError) as refused:
        zantrel.sweep(vary, runs=1, seed=1, rounds=2, progress=False)
    assert message in str(refused.value)


@pytest.mark.parametrize("settings,error,shown", [
    (dict(benefit="2\x00junk"), ValueError, "setting benefit=2\\x00junk: a decimal number"),
    (dict(benefit="2\x1b]0;x\x07"), ValueError, "setting benefit=2\\x1B]0;x\\x07: a decimal"),
    (dict(benefit="9" * 1_000_000), ValueError,
     "setting benefit=" + "9" * 192 + "... (1000009 bytes) a decimal number"),
    ({"bene\x1bfit" * 100: 2}, TypeError, "... (1103 bytes) the settings are agents"),
])
def test_messages_show_values_escaped_and_cut(settings, error, shown):
    with pytest.raises(error) as refused:
        zantrel.batch(2, seed=1, progress=False, **settings)
    message = str(refused.value)
    assert shown in message
    assert len(message) < 1000
    assert all(c == "\n" or ord(c) >= 0x20 for c in message)


def test_jobs_the_system_cannot_start_name_its_limits():
    # Each thread would need a stack larger than the memory there is.
    script = ("import zantrel\n"
              "try:\n"
              "    zantrel.batch(20, seed=1, rounds=2, jobs=8, progress=False)\n"
              "except RuntimeError as error:\n"
              "    print(error)\n")
    done = subprocess.run(["/bin/sh", "-c", f'ulimit -s 100000000 && exec "$0" -c "$1"',
                           sys.executable, script], capture_output=True, text=True)
    assert "jobs=8: cannot start worker thread 1 of 8: " in done.stdout, done.stderr
    assert "(ulimit -s)" in done.stdout


def test_sweep_past_the_command_lines_limit_asks_for_yes():
    # 1,000,000 points x 5 runs: refused before any point is run.
    with pytest.raises(ValueError) as refused:
        zantrel.sweep({"benefit": "0:0.0001:99.9999"}, runs=5, progress=False)
    assert str(refused.value) == ("the sweep has 1000000 points x 5 runs, more than 1000000 runs "
                                  "in all: give yes=True to run it anyway, or vary fewer values")
    done = subprocess.run([CLI, "sweep", "--runs", "5", "--vary", "benefit=0:0.0001:99.9999"],
                          capture_output=True, text=True)
    assert done.returncode == 2 and "more than 1000000 runs in all: add --yes" in done.stderr
    # Within the limit, or with yes=True, it runs.
    assert zantrel.sweep({"benefit": [1, 2]}, runs=1, seed=1, rounds=2, progress=False,
                         yes=True).points == 2


def test_an_experiment_file_is_never_an_output_and_runs_only_as_its_kind(tmp_path):
    grid = tmp_path / "grid.toml"
    grid.write_text('rounds = 5\nruns = 2\n[[vary]]\nname = "benefit"\nvalues = [1, 2]\n')
    pairs = tmp_path / "pairs.toml"
    pairs.write_text("rounds = 5\nruns = 2\n[invasion]\nstrategies = [1, 21]\n")
    before = grid.read_text()
    for kwargs, message in [
        (dict(experiment=grid, output=grid), 'output= "%s" is the experiment file' % grid),
        (dict(experiment=grid, trajectories_output=grid), "is the experiment file"),
        (dict(experiment=pairs), "is an invasion study's ([invasion]): run it with "
                                 "zantrel.invasion()"),
    ]:
        with pytest.raises(ValueError) as refused:
            zantrel.sweep(progress=False, **kwargs)
        assert message in str(refused.value)
    assert grid.read_text() == before
