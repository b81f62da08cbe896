"""Studies from Python as a paper needs them: the trajectories' extra columns and a function at
every round of every run, the study's files written and resumed as the command line does,
nothing lost when a study is stopped, and the long summary's numbers."""

import math
import os

import numpy as np
import pandas as pd
import pytest

import zantrel
from command_line import cli, interrupted

EXTRAS = [
    # keyword arguments, command line options
    (dict(measures=True), ["--measures"]),
    (dict(strategy_counts=True), ["--strategy-counts"]),
    (dict(measures=True, strategy_counts=True), ["--measures", "--strategy-counts"]),
]
SHAPES = [
    ("batch", zantrel.batch, dict(runs=5, seed=4, rounds=15, error=0.05),
     ["batch", "--runs", "5", "--seed", "4", "--rounds", "15", "--set", "error=0.05"]),
    ("sweep", zantrel.sweep, dict(vary={"benefit": [1.5, 3]}, runs=3, seed=9, rounds=12),
     ["sweep", "--vary", "benefit=1.5,3", "--runs", "3", "--seed", "9", "--rounds", "12"]),
]


@pytest.mark.parametrize("extras,options", EXTRAS)
@pytest.mark.parametrize("name,function,kwargs,args", SHAPES, ids=[s[0] for s in SHAPES])
def test_trajectory_extras_are_the_command_lines(tmp_path, extras, options, name, function,
                                                 kwargs, args):
    study = function(jobs=3, trajectories=True, progress=False, **extras, **kwargs)
    path = tmp_path / "trajectories.csv"
    cli(*args, "--jobs", "1", "--trajectories", str(path), *options)
    assert study.trajectories_csv() == path.read_text()
    frame = study.trajectories
    assert list(frame.columns) == path.read_text().split("\n", 1)[0].split(",")
    if "measures" in extras:
        # round 0 has no measures; every other round has the family shares
        assert frame.loc[frame["round"] == 0, "given_total"].isna().all()
        assert frame.loc[frame["round"] > 0, "given_total"].notna().all()
        assert frame["given_total"].dtype == np.float64
    if "strategy_counts" in extras:
        groups = frame[[f"s{s}" for s in range(1, 46)]].to_numpy().reshape(-1, 9, 5).sum(axis=2)
        np.testing.assert_array_equal(groups, frame[[f"g{g}" for g in range(1, 10)]])


def payoff_and_view(view):
    return {"payoff": view.payoff.mean(), "seed": view.seed, "benefit": view.settings["benefit"]}


def test_on_round_in_a_sweep_is_gathered_in_the_studys_order_for_any_jobs():
    kwargs = dict(vary={"benefit": [1.5, 3]}, runs=4, seed=20, rounds=10, progress=False,
                  on_round=payoff_and_view)
    one, four = zantrel.sweep(jobs=1, **kwargs), zantrel.sweep(jobs=4, **kwargs)
    pd.testing.assert_frame_equal(one.measures, four.measures)
    measures = four.measures
    assert measures.index.names == ["point", "run", "round"]
    # every round of every run, in order
    rounds = four.runs.set_index(["point", "run"])["rounds"]
    assert measures.groupby(level=["point", "run"]).size().to_dict() == rounds.to_dict()
    assert measures.index.is_monotonic_increasing
    # the view names its run: the seed of run i is seed + i, the settings those of its point
    keys = measures.index.to_frame(index=False)
    assert (measures["seed"].to_numpy() == 20 + keys["run"].to_numpy()).all()
    assert (measures["benefit"].to_numpy() == np.where(keys["point"] == 0, 1.5, 3.0)).all()
    # the same values as the single run with that seed and those settings
    alone = zantrel.run(seed=23, rounds=10, benefit=3, on_round=payoff_and_view).measures
    np.testing.assert_array_equal(measures.loc[(1, 3)]["payoff"], alone["payoff"])
    # the callback only looks
    assert one.to_csv() == zantrel.sweep(**{**kwargs, "on_round": None}).to_csv()


def test_on_round_values_that_are_no_dicts_are_one_column():
    study = zantrel.batch(runs=2, seed=1, rounds=3, stop="none", progress=False,
                          on_round=lambda view: view.round * 10)
    assert study.measures["value"].tolist() == [10, 20, 30, 10, 20, 30]


STUDY = dict(runs=40, seed=6, rounds=15, jobs=3, measures=True, progress=False)
STUDY_ARGS = ["batch", "--runs", "40", "--seed", "6", "--rounds", "15", "--measures"]


def uninterrupted(tmp_path):
    rows, trajectories = tmp_path / "cli.csv", tmp_path / "cli-trajectories.csv"
    printed = cli(*STUDY_ARGS, "--output", str(rows), "--trajectories", str(trajectories)).stdout
    return rows.read_text(), trajectories.read_text(), printed


class Stop(Exception):
    pass


def stop_at_run(number):
    def measure(view):
        if view.run == number:
            raise Stop(number)
        return view.round

    return measure


def test_a_study_stopped_by_an_exception_keeps_its_runs_and_resumes(tmp_path):
    rows, trajectories = tmp_path / "rows.csv", tmp_path / "trajectories.csv"
    files = dict(output=rows, trajectories_output=trajectories)
    with pytest.raises(Stop) as raised:
        zantrel.batch(on_round=stop_at_run(25), **files, **STUDY)
    partial = raised.value.partial
    assert not partial.complete and 0 < len(partial.runs) <= 25
    # the files hold exactly what the partial study holds, complete rows only
    assert partial.to_csv() == rows.read_text()
    assert partial.trajectories_csv() == trajectories.read_text()
    assert list(partial.runs["run"]) == list(range(len(partial.runs)))
    assert partial.measures.index.get_level_values("run").max() == len(partial.runs) - 1

    resumed = zantrel.batch(resume=True, **files, **STUDY)
    expected_rows, expected_trajectories, printed = uninterrupted(tmp_path)
    assert resumed.complete and resumed.resumed == len(partial.runs)
    assert rows.read_text() == expected_rows == resumed.to_csv()
    assert trajectories.read_text() == expected_trajectories == resumed.trajectories_csv()
    assert resumed.summary_text == printed
    # resumed without the seed: it is read from the file
    again = zantrel.batch(resume=True, **files, **{**STUDY, "seed": None})
    assert again.seed == 6 and again.resumed == 40 and again.to_csv() == expected_rows


INTERRUPTED = """
import sys, zantrel
def started(view):
    if view.run == 0 and view.round == 1:
        print("started", flush=True)
try:
    zantrel.batch(output=sys.argv[1], trajectories_output=sys.argv[2], on_round=started,
                  stop="none", iterations=40, **{study})
except KeyboardInterrupt as error:
    print("interrupted", len(error.partial.runs), flush=True)
"""


def test_ctrl_c_keeps_the_finished_runs_in_the_result_and_the_files(tmp_path):
    rows, trajectories = tmp_path / "rows.csv", tmp_path / "trajectories.csv"
    study = dict(STUDY, runs=4000, rounds=60, jobs=2)
    output = interrupted(INTERRUPTED.format(study=study), str(rows), str(trajectories),
                         after=0.5)
    word, kept = output.split()
    assert word == "interrupted" and int(kept) > 0
    assert len(rows.read_text().splitlines()) == int(kept) + 1
    # what the files hold is this study's, and continues it
    common = dict(study, runs=int(kept) + 3, stop="none", iterations=40)
    resumed = zantrel.batch(output=rows, trajectories_output=trajectories, resume=True,
                            **common)
    assert resumed.resumed == int(kept)
    fresh = zantrel.batch(**common, trajectories=True)
    assert resumed.to_csv() == fresh.to_csv()
    assert resumed.trajectories_csv() == fresh.trajectories_csv()


def test_study_files_refusals(tmp_path):
    rows = tmp_path / "rows.csv"
    zantrel.batch(runs=3, seed=1, rounds=5, output=rows, progress=False)
    cases = [
        (dict(resume=True), ValueError, "resume=True continues the rows of output="),
        (dict(output=rows, resume=True, benefit=3), ValueError, "rows.csv"),
        (dict(output=rows, resume=True, seed=2), ValueError, "give the seed= of the study"),
        (dict(output=rows, trajectories_output=rows, overwrite=True), ValueError,
         "name the same file"),
        # the command line replaces an output; here it takes resume= or overwrite= to
        (dict(output=rows), ValueError, "holds a file already: give resume=True to continue "
         "the study it holds, or overwrite=True to replace it"),
        (dict(output=tmp_path), ValueError, str(tmp_path)),
        (dict(measures=True), ValueError, "trajectories=True or trajectories_output="),
        (dict(output=3), TypeError, "path"),
        # the C library would write rows.csv
        (dict(output=str(rows) + "\0.bak"), ValueError, "holds a NUL byte"),
        (dict(trajectories_output=os.fsencode(rows) + b"\0"), ValueError, "holds a NUL byte"),
    ]
    before = rows.read_text()
    for kwargs, error, message in cases:
        with pytest.raises(error, match=message):
            zantrel.batch(**{**dict(runs=3, seed=1, rounds=5, progress=False), **kwargs})
        assert rows.read_text() == before, kwargs
    # An output named by bytes, as the file system names it, is written under that name.
    odd = os.fsencode(tmp_path) + b"/rows\xff.csv"
    zantrel.batch(runs=3, seed=1, rounds=5, output=odd, progress=False)
    with open(odd) as written:
        assert written.read() == before


def test_a_write_that_fails_raises_with_the_runs_done():
    with pytest.raises(RuntimeError, match="/dev/full") as raised:
        zantrel.batch(runs=3, seed=1, rounds=5, output="/dev/full", progress=False)
    assert isinstance(raised.value.partial, zantrel.Study)


def wilson(successes, trials, z=1.959963984540054):
    p = successes / trials
    centre = (p + z * z / (2 * trials)) / (1 + z * z / trials)
    half = z / (1 + z * z / trials) * math.sqrt(p * (1 - p) / trials + z * z / (4 * trials ** 2))
    return centre - half, centre + half


def test_long_summary_counts_wins_with_wilson_intervals_and_rounds():
    study = zantrel.sweep(vary={"error": [0, 0.1]}, runs=25, seed=3, rounds=40, progress=False)
    summary = study.summary
    assert list(summary.columns[:5]) == ["point", "error", "group", "group_name", "runs"]
    assert summary["error"].dtype == np.float64 and summary["won"].dtype == np.int64
    assert summary["group"].cat.categories.tolist() == [f"g{g}" for g in range(1, 10)]
    assert summary["group_name"].cat.categories.tolist() == list(zantrel.GROUP_NAMES)
    assert not summary[["point", "group", "won", "share", "share_low"]].isna().any().any()
    for point, runs in study.runs.groupby("point"):
        counts = runs[[f"g{g}" for g in range(1, 10)]].to_numpy()
        most = counts == counts.max(axis=1, keepdims=True)  # ties included
        rows = summary[summary["point"] == point].set_index("group_name")
        for g, name in enumerate(zantrel.GROUP_NAMES):
            row = rows.loc[name]
            won = int(most[:, g].sum())
            assert row["won"] == won and row["runs"] == 25
            assert (row["share_low"], row["share_high"]) == pytest.approx(wilson(won, 25))
            rounds = np.sort(runs["rounds"].to_numpy()[most[:, g]])
            if won:
                assert row["rounds_won_mean"] == pytest.approx(rounds.mean())
                # nearest rank: the smallest value that at least a quarter do not exceed
                assert row["rounds_won_q1"] == rounds[math.ceil(0.25 * won) - 1]
                assert row["rounds_won_q3"] == rounds[math.ceil(0.75 * won) - 1]
            else:
                assert math.isnan(row["rounds_won_mean"])
    wide = study.summary_wide()
    assert list(wide.index) == [0, 1] and wide["error"].dtype == np.float64


def test_setting_columns_keep_one_dtype_whatever_their_values(tmp_path):
    # error 0 and benefit 2 read like whole numbers, and must stay floats
    plain = zantrel.batch(runs=2, seed=1, rounds=5, progress=False, output=tmp_path / "a.csv")
    changed = zantrel.sweep(vary={"error": [0.05], "update": ["moran"]}, runs=2, seed=1,
                            rounds=5, benefit=2.5, progress=False)
    read = zantrel.read_study(tmp_path / "a.csv")
    frames = [plain.runs, changed.runs, read]
    for name, dtype in [("error", np.float64), ("benefit", np.float64), ("discount", np.float64),
                        ("mutation", np.float64), ("agents", np.int64), ("selection", np.int64),
                        ("round_limit", np.int64), ("update", "string"), ("stop", "string"),
                        ("scenario", "string"), ("seed", np.uint64)]:
        for frame in frames:
            assert frame[name].dtype == dtype, (name, frame[name].dtype)
    # the round limit varied: named and typed as in the rows
    limits = zantrel.sweep(vary={"rounds": [4, 6]}, runs=2, seed=1, progress=False)
    for frame in (limits.summary, limits.rounds, limits.stop_rules, limits.summary_wide()):
        assert frame["round_limit"].dtype == np.int64
    single = zantrel.run(seed=1, rounds=5).settings
    assert {name: type(value) for name, value in single.items()} == {
        setting.name: {"int": int, "float": float}.get(setting.kind, str)
        for setting in zantrel.SETTINGS}
    assert single["benefit"] == read["benefit"][0] == 2.0


def test_private_reputations_are_the_command_lines_and_read_back(tmp_path):
    """observation and assessment_error have columns only where a study holds other values,
    typed as the numbers they are, and read_study of the file gives the study back."""
    study = zantrel.sweep(vary={"observation": [1, 0.5]}, assessment_error=0.05, iterations=20,
                          runs=2, seed=3, rounds=3, jobs=2, progress=False)
    path = tmp_path / "private.csv"
    cli("sweep", "--vary", "observation=1,0.5", "--set", "assessment_error=0.05", "--set",
        "iterations=20", "--runs", "2", "--seed", "3", "--rounds", "3", "--jobs", "1",
        "--output", str(path))
    assert study.to_csv() == path.read_text()
    header = path.read_text().split("\n", 1)[0].split(",")
    assert header[header.index("update") + 1:header.index("run")] == ["observation",
                                                                      "assessment_error"]
    assert study.runs["observation"].dtype == np.float64
    assert list(study.runs["assessment_error"].unique()) == [0.05]
    pd.testing.assert_frame_equal(zantrel.read_study(path), study.runs)
    plain = zantrel.batch(runs=2, seed=3, rounds=3, progress=False)
    assert "observation" not in plain.runs.columns
