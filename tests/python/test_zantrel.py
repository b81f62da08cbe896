"""The Python module against the command line: the same runs and studies give the same bytes and
values, bad input the same messages."""

import io
import os
import textwrap
import warnings

import numpy as np
import pandas as pd
import pytest

import zantrel
from command_line import cli, interrupted


RUNS = [
    # keyword arguments of run(), options of `zantrel-cli run`
    (dict(seed=42, rounds=20, discount=0.8), ["--seed", "42", "--rounds", "20", "--set",
                                              "discount=0.8"]),
    # a float by its shortest text, not by the decimal expansion of the double
    (dict(seed=7, scenario="C_Alt", rounds=12, benefit=0.1 + 0.2),
     ["--seed", "7", "--scenario", "C_Alt", "--rounds", "12", "--set",
      "benefit=0.30000000000000004"]),
    # a string as the command line reads it, past what a double holds
    (dict(seed=18446744073709551615, scenario=3, rounds=8,
          discount="0.123456789012345678901234"),
     ["--seed", "18446744073709551615", "--scenario", "3", "--rounds", "8", "--set",
      "discount=0.123456789012345678901234"]),
    (dict(seed=1, rounds=6, start="1:5,21:6", update="moran", error=0.05, stop=["none"]),
     ["--seed", "1", "--rounds", "6", "--set", "start=1:5,21:6", "--set", "update=moran",
      "--set", "error=0.05", "--set", "stop=none"]),
    (dict(seed=2, rounds=5, agents=30, selection=3, start="1:10,41:20"),
     ["--seed", "2", "--rounds", "5", "--set", "agents=30", "--set", "selection=3", "--set",
      "start=1:10,41:20"]),
]


@pytest.mark.parametrize("kwargs,args", RUNS)
def test_run_is_the_command_lines_run(kwargs, args):
    result = zantrel.run(agent_strategies=True, payoffs=True, **kwargs)
    expected = cli("run", *args, "--agents", "--payoffs").stdout
    assert result.to_csv(agents=True, payoffs=True) == expected
    assert result.to_csv() == cli("run", *args).stdout
    assert not result.seed_drawn and result.seed == kwargs["seed"]

    table = pd.read_csv(io.StringIO(expected), dtype=str, keep_default_na=False)
    agents = result.agent_strategies.shape[1]
    assert len(table) == result.rounds + 1
    assert result.group_counts.shape == (result.rounds + 1, 9)
    strategies = table[[f"s{s}" for s in range(1, 46)]].astype(np.int32).to_numpy()
    np.testing.assert_array_equal(result.strategy_counts, strategies)
    groups = strategies.reshape(-1, 9, 5).sum(axis=2)
    np.testing.assert_array_equal(result.group_counts, groups)
    np.testing.assert_array_equal(
        result.agent_strategies, table[[f"a{a}" for a in range(1, agents + 1)]].astype(int))
    payoffs = table[[f"p{a}" for a in range(1, agents + 1)]].iloc[1:].astype(float).to_numpy()
    assert np.isnan(result.payoffs[0]).all()
    # %.17g reads back to the same double: equal to the bit
    np.testing.assert_array_equal(result.payoffs[1:], payoffs)


def test_a_direct_run_on_threads_is_the_command_lines_on_one():
    kwargs = dict(seed=4, rounds=2, start="1:40000,41:20000", iterations=2, sampling="direct")
    args = ["--seed", "4", "--rounds", "2", "--set", "start=1:40000,41:20000", "--set",
            "iterations=2", "--set", "sampling=direct"]
    alone = cli("run", *args, "--threads", "1").stdout
    for threads in (2, np.int64(3)):
        assert zantrel.run(threads=threads, **kwargs).to_csv() == alone
    # As the command line's --threads says it, past the largest too (once pybind11's own words).
    for threads in (0, 2 ** 31):
        with pytest.raises(ValueError, match="^threads must be a whole number from 1 to "
                                             f"2147483647, not \"{threads}\""):
            zantrel.run(threads=threads)
    with pytest.raises(TypeError, match="threads= takes a whole number"):
        zantrel.run(threads=2.0)


def test_run_without_a_seed_draws_and_reports_one():
    first, second = zantrel.run(rounds=3), zantrel.run(rounds=3)
    assert first.seed_drawn and second.seed_drawn and first.seed != second.seed
    assert first.to_csv() == cli("run", "--rounds", "3", "--seed", str(first.seed)).stdout


def write_experiment(folder):
    path = folder / "grid.toml"
    path.write_text(textwrap.dedent("""\
        scenario = "C_Alt"
        rounds = 15
        runs = 4
        seed = 9
        [[vary]]
        name = "mutation"
        values = [0, "0.05"]
        """))
    return str(path)


STUDIES = [
    # name, function, keyword arguments (jobs 1), command line (jobs 2)
    ("batch", zantrel.batch, dict(runs=12, seed=5, rounds=25, benefit=3),
     ["batch", "--runs", "12", "--seed", "5", "--rounds", "25", "--set", "benefit=3"]),
    ("batch at the last seeds", zantrel.batch,
     dict(runs=3, seed=18446744073709551613, scenario="5% I_Alt", rounds=10),
     ["batch", "--runs", "3", "--seed", "18446744073709551613", "--scenario", "5% I_Alt",
      "--rounds", "10"]),
    ("sweep of lists and a range", zantrel.sweep,
     dict(vary={"benefit": [1.5, 2.5], "error": "0:0.05:0.1"}, runs=3, seed=2, rounds=12),
     ["sweep", "--vary", "benefit=1.5,2.5", "--vary", "error=0:0.05:0.1", "--runs", "3",
      "--seed", "2", "--rounds", "12"]),
    ("sweep of lists of lists", zantrel.sweep,
     dict(vary={"stop": [["steady", "uniform-group"], "none"], "update": ["imitation"]},
          runs=2, seed=4, rounds=10),
     ["sweep", "--vary", "stop=steady+uniform-group,none", "--vary", "update=imitation",
      "--runs", "2", "--seed", "4", "--rounds", "10"]),
    ("experiment file, overridden", zantrel.sweep, dict(experiment="FILE", rounds=11),
     ["sweep", "FILE", "--rounds", "11"]),
]


@pytest.mark.parametrize("name,function,kwargs,args", STUDIES, ids=[s[0] for s in STUDIES])
def test_study_is_the_command_lines_study(tmp_path, name, function, kwargs, args):
    experiment = write_experiment(tmp_path)
    kwargs = {k: experiment if v == "FILE" else v for k, v in kwargs.items()}
    args = [experiment if a == "FILE" else a for a in args]
    study = function(jobs=1, trajectories=True, progress=False, **kwargs)
    rows, trajectories = tmp_path / "rows.csv", tmp_path / "trajectories.csv"
    printed = cli(*args, "--jobs", "2", "--output", str(rows), "--trajectories",
                  str(trajectories)).stdout
    assert study.to_csv() == rows.read_text()
    assert study.trajectories_csv() == trajectories.read_text()
    assert study.summary_text == printed

    runs = study.runs
    assert list(runs.columns) == rows.read_text().splitlines()[0].split(",")
    assert runs["seed"].dtype == np.uint64
    assert runs["seed"].iloc[-1] == np.uint64(rows.read_text().splitlines()[-1].split(",")[
        list(runs.columns).index("seed")])
    for column in ["run", "rounds", "round_limit", *[f"g{g}" for g in range(1, 10)],
                   *[f"s{s}" for s in range(1, 46)]]:
        assert runs[column].dtype == np.int64, column
    assert runs["scenario"].dtype == "string" and runs["stopped_by"].dtype == "string"
    assert study.trajectories.dtypes.map(lambda d: d == np.int64).all()
    assert len(study.trajectories) == (runs["rounds"] + 1).sum()
    assert len(study.summary) == study.points * len(zantrel.GROUP_NAMES)


def test_summary_holds_the_numbers_printed():
    study = zantrel.batch(runs=30, seed=11, rounds=20, progress=False)
    final = study.runs[[f"g{g}" for g in range(1, 10)]]
    wide = study.summary_wide()
    for g, name in enumerate(zantrel.GROUP_NAMES, start=1):
        row = wide.loc[name]
        assert row["mean"] == pytest.approx(final[f"g{g}"].mean())
        assert row["sd"] == pytest.approx(final[f"g{g}"].std())
        assert row["p50"] == int(np.sort(final[f"g{g}"])[14])  # nearest rank of 30
        assert row["all"] == (final[f"g{g}"] == 100).sum()
    assert list(wide.index) == list(zantrel.GROUP_NAMES)
    assert study.rounds.loc[0, "mean"] == pytest.approx(study.runs["rounds"].mean())
    # A run that several rules ended at once counts for each of them.
    ended = study.runs["stopped_by"].str.split("+")
    rules = study.stop_rules.set_index("stopped_by")
    assert set().union(*ended) <= set(rules.index)
    for rule, row in rules.iterrows():
        assert row["runs"] == ended.map(lambda names: rule in names).sum(), rule
        assert row["share"] == pytest.approx(row["runs"] / 30), rule


REFUSALS = [
    # keyword arguments, exception, command line that gives the same message (None: no match)
    (dict(discount=2), ValueError, ["--set", "discount=2"]),
    (dict(agents=5), ValueError, ["--set", "agents=5"]),
    (dict(update="fast"), ValueError, ["--set", "update=fast"]),
    (dict(selection=80), ValueError, ["--set", "selection=80"]),
    (dict(benefit=float("nan")), ValueError, ["--set", "benefit=nan"]),
    (dict(start="1:50,1:50"), ValueError, ["--set", "start=1:50,1:50"]),
    (dict(scenario="C/I"), ValueError, ["--scenario", "C/I"]),
    (dict(scenario=4), ValueError, ["--scenario", "4"]),
    (dict(rounds=0), ValueError, None),
    (dict(seed=-1), ValueError, None),
    (dict(seed=2 ** 64), ValueError, None),
    (dict(discount=True), TypeError, None),
    # numpy's bools are bools too, not the numbers 0 and 1.
    (dict(discount=np.bool_(True)), TypeError, None),
    (dict(agents=np.bool_(True)), TypeError, None),
    (dict(rounds=np.bool_(True)), TypeError, None),
    (dict(seed=np.bool_(True)), TypeError, None),
    (dict(scenario=np.bool_(False)), TypeError, None),
    # a lone surrogate: no text the command line could be given
    (dict(benefit="2\ud800"), ValueError, None),
    (dict(scenario="C_Alt\ud800"), ValueError, None),
    (dict(benefit=[2]), TypeError, None),
    (dict(seed=1.5), TypeError, None),
    (dict(rounds="50"), TypeError, None),
    (dict(scenario=None, temperature=3), TypeError, None),
    (dict(on_round=3), TypeError, None),
]


@pytest.mark.parametrize("kwargs,error,args", REFUSALS)
def test_bad_settings_are_refused_as_the_command_line_refuses_them(kwargs, error, args):
    with pytest.raises(error) as raised:
        zantrel.run(**{"seed": 1, **kwargs})
    if args is not None:
        refused = cli("run", "--seed", "1", *args, check=False)
        assert refused.returncode == 2
        assert str(raised.value) == refused.stderr.strip().removeprefix("zantrel-cli: ")


def test_study_refusals():
    with pytest.raises(ValueError, match="goes past the largest seed"):
        zantrel.batch(runs=3, seed=2 ** 64 - 2, progress=False)
    with pytest.raises(ValueError, match="unknown setting"):
        zantrel.sweep(vary={"temperature": [1, 2]}, runs=1, progress=False)
    with pytest.raises(ValueError, match="runs"):
        zantrel.batch(runs=2 ** 40, progress=False)
    with pytest.raises(ValueError, match="runs is required"):
        zantrel.sweep(vary={"benefit": [1, 2]}, progress=False)
    with pytest.raises(ValueError, match="experiment file .*No such file"):
        zantrel.sweep(experiment="/nonexistent/grid.toml", runs=1, progress=False)
    with pytest.raises(TypeError):
        zantrel.sweep(vary={"benefit": 2}, runs=1, progress=False)


def test_on_round_sees_every_round_as_the_run_records_it():
    seen = []

    def measure(view):
        seen.append(view)
        return {"given": view.given.sum(), "payoff": view.payoff.mean()}

    result = zantrel.run(seed=3, rounds=12, agent_strategies=True, payoffs=True,
                         on_round=measure)
    assert [view.round for view in seen] == list(range(1, result.rounds + 1))
    for view in seen:
        np.testing.assert_array_equal(view.strategy, result.agent_strategies[view.round])
        np.testing.assert_array_equal(view.played_strategy,
                                      result.agent_strategies[view.round - 1])
        np.testing.assert_array_equal(view.payoff, result.payoffs[view.round])
        np.testing.assert_array_equal(view.strategy_counts, result.strategy_counts[view.round])
        np.testing.assert_array_equal(view.group_counts, result.group_counts[view.round])
        assert ((view.standing_level >= 0) & (view.standing_level <= 4)).all()
        # NonCoop agents give nothing; no agent gives more than its endowment every iteration
        assert (view.given[(view.played_strategy - 1) // 5 == 0] == 0).all()
        assert (view.given <= 10.0 * view.iterations).all()
        assert not view.payoff.flags.writeable
    assert list(result.measures.index) == list(range(1, result.rounds + 1))
    assert result.measures["payoff"].tolist() == [view.payoff.mean() for view in seen]
    # the callback only looks: the run is the one without it
    assert result.to_csv(agents=True, payoffs=True) == zantrel.run(
        seed=3, rounds=12).to_csv(agents=True, payoffs=True)
    assert zantrel.run(seed=3, rounds=4, on_round=lambda v: v.round).measures == [1, 2, 3, 4]


def test_an_exception_in_on_round_stops_the_run_and_propagates_as_itself():
    class Stop(Exception):
        pass

    calls = []

    def stop_at_three(view):
        calls.append(view.round)
        if view.round == 3:
            raise Stop(view.round)

    with pytest.raises(Stop) as raised:
        zantrel.run(seed=3, rounds=40, stop="none", on_round=stop_at_three)
    assert raised.value.args == (3,) and calls == [1, 2, 3]


INTERRUPTED = """
import os, sys, time, zantrel
print("started", flush=True)
start = time.monotonic()
try:
    {call}
    print("finished")
except KeyboardInterrupt:
    print("interrupted", len(os.listdir("/proc/self/task")), flush=True)
"""


@pytest.mark.parametrize("call", [
    "zantrel.batch(runs=200000, seed=1, jobs=2, progress=False, rounds=300, stop='none', "
    "iterations=30)",
    "zantrel.run(seed=1, rounds=1000000, stop='none', iterations=30)",
])
def test_ctrl_c_stops_with_no_thread_left(call):
    output = interrupted(INTERRUPTED.format(call=call))
    # one thread, the main one: every worker joined
    assert output.split() == ["interrupted", "1"]


def test_experiment_files_that_are_no_files_are_refused_without_waiting(tmp_path):
    fifo = tmp_path / "grid.toml"
    os.mkfifo(fifo)
    for path, reason in [(fifo, "not a regular file"), (tmp_path, "a folder")]:
        with pytest.raises(ValueError, match=reason):
            zantrel.sweep(path, runs=1, progress=False)
    large = tmp_path / "large.toml"
    large.write_text("# " + "x" * (1 << 20) + "\n")
    with pytest.raises(ValueError, match="larger than 1 MiB"):
        zantrel.sweep(large, runs=1, progress=False)


def test_read_study_takes_paths_as_the_file_system_names_them(tmp_path):
    study = tmp_path / "h.csv"
    cli("batch", "--runs", "3", "--seed", "1", "--rounds", "3", "--output", str(study))
    expected = zantrel.read_study(study)
    odd = os.fsencode(tmp_path) + b"/h\xff.csv"  # no UTF-8, as a folder may hold
    with open(odd, "wb") as file:
        file.write(study.read_bytes())
    for path in [os.fsencode(study), odd, [os.fsencode(study)]]:
        pd.testing.assert_frame_equal(zantrel.read_study(path), expected)
    with pytest.warns(UserWarning, match=r"more than once.*h\\xFF\.csv"):
        zantrel.read_study([odd, odd])

    fifo = tmp_path / "fifo.csv"
    os.mkfifo(fifo)
    refusals = [
        # what the old reader took for h.csv
        (str(study) + "\0garbage", ValueError, "holds a NUL byte"),
        ([study, os.fsencode(study) + b"\0x"], ValueError, "holds a NUL byte"),
        (os.fsencode(tmp_path) + b"/none\xff.csv", ValueError, r"none\\xFF.csv.*No such file"),
        (fifo, ValueError, "not a regular file"),  # with no writer: refused, not waited on
        ("/dev/null", ValueError, "not a regular file"),
        (str(tmp_path) + "/h\ud800.csv", ValueError, "lone surrogate"),
        (3, TypeError, "takes a path .* not int"),
        ([3], TypeError, "takes a path .* not int"),
    ]
    for path, error, message in refusals:
        with pytest.raises(error, match=message):
            zantrel.read_study(path)
    with pytest.raises(ValueError, match="holds a NUL byte"):
        zantrel.sweep(experiment=str(tmp_path / "grid.toml\0"), runs=1, progress=False)


def test_results_do_not_depend_on_jobs():
    one = zantrel.sweep(vary={"benefit": [1.5, 3]}, runs=6, seed=8, rounds=15, jobs=1,
                        progress=False)
    three = zantrel.sweep(vary={"benefit": [1.5, 3]}, runs=6, seed=8, rounds=15, jobs=3,
                          progress=False)
    assert one.to_csv() == three.to_csv() and one.summary_text == three.summary_text


def test_read_study_merges_shards_and_warns_of_missing_runs(tmp_path):
    study = zantrel.sweep(vary={"benefit": [2, 3]}, runs=5, seed=3, rounds=10, progress=False)
    parts = []
    for part in (1, 2, 3):
        path = tmp_path / f"part-{part}.csv"
        cli("sweep", "--vary", "benefit=2,3", "--runs", "5", "--seed", "3", "--rounds", "10",
            "--shard", f"{part}/3", "--output", str(path))
        parts.append(path)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        merged = zantrel.read_study(parts)
    pd.testing.assert_frame_equal(merged, study.runs)
    # in the study's order whatever the order of the parts
    pd.testing.assert_frame_equal(zantrel.read_study(parts[::-1]), study.runs)
    with pytest.warns(UserWarning, match="misses 3 of its 10 runs"):
        zantrel.read_study(parts[:2])
    with pytest.warns(UserWarning, match="has 4 runs more than once"):
        zantrel.read_study([parts[0], parts[0], parts[1], parts[2]])
    bad = tmp_path / "bad.csv"
    bad.write_text(parts[0].read_text().replace(",3,", ",x,", 1))
    with pytest.raises(ValueError, match="bad.csv:2"):
        zantrel.read_study(bad)
    with pytest.raises(ValueError, match="it is a folder"):
        zantrel.read_study(tmp_path)
    with pytest.raises(ValueError, match="No such file"):
        zantrel.read_study(tmp_path / "none.csv")
