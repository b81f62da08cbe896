"""zantrel.invasion against zantrel-cli invasion: the same rows, table and stationary shares;
read_study of its CSV gives the same."""

import os
import subprocess
import warnings

import pandas as pd
import pytest

import zantrel

CLI = os.environ["ZANTREL_CLI"]

STUDY = dict(strategies=[41, 1, 21], runs=6, rounds=80, seed=4, agents=12, iterations=5,
             update="moran")
OPTIONS = ["--strategies", "41,1,21", "--runs", "6", "--rounds", "80", "--seed", "4", "--set",
           "agents=12", "--set", "iterations=5", "--set", "update=moran"]


def cli(*args):
    done = subprocess.run([CLI, *args], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done


def test_the_rows_and_tables_are_the_command_lines(tmp_path):
    study = zantrel.invasion(**STUDY, jobs=3, progress=False)
    out = tmp_path / "rows.csv"
    done = cli("invasion", *OPTIONS, "--jobs", "1", "--output", str(out))
    assert study.to_csv() == out.read_text()
    assert study.summary_text == done.stdout
    pairs = study.pairs
    # ids as numbers, names beside them; no column name with a space
    assert list(pairs[["resident", "mutant"]].itertuples(index=False, name=None)) == [
        (1, 21), (1, 41), (21, 1), (21, 41), (41, 1), (41, 21)]
    assert pairs["resident"].dtype == "int64" and pairs["mutant_name"][0] == "s21 C_Alt 10.0 v1"
    assert not any(" " in column for column in [*pairs.columns, *study.stationary.columns])
    assert (pairs["fixed"] + pairs["lost"] + pairs["undecided"] == 6).all()
    assert (pairs["rho"] == pairs["fixed"] / 6).all()
    assert (pairs["rho_n"] - pairs["rho"] * 12).abs().max() < 1e-12
    assert (pairs["rho_low"] <= pairs["rho"]).all() and (pairs["rho"] <= pairs["rho_high"]).all()
    # Rounds to fixation only where a mutant took over.
    assert pairs.loc[pairs["fixed"] == 0, "rounds_to_fixation_mean"].isna().all()
    assert pairs.loc[pairs["fixed"] > 0, "rounds_to_fixation_mean"].notna().all()
    assert list(study.stationary.columns) == ["strategy", "name", "share", "low", "high"]
    assert study.intervals and study.stationary["low"].notna().all()
    assert abs(study.stationary["share"].sum() - 1) < 1e-12
    assert len(study.runs) == 36 and study.runs["seed"].dtype == "uint64"

    back = zantrel.read_study(out)
    assert isinstance(back, zantrel.Invasion)
    pd.testing.assert_frame_equal(back.pairs, study.pairs)
    pd.testing.assert_frame_equal(back.stationary, study.stationary)
    pd.testing.assert_frame_equal(back.runs, study.runs)
    # Any other study still reads as its rows.
    batch = tmp_path / "batch.csv"
    cli("batch", "--runs", "2", "--rounds", "3", "--seed", "1", "--output", str(batch))
    assert isinstance(zantrel.read_study(batch), pd.DataFrame)


def test_sampled_rounds_are_the_command_lines_and_read_back(tmp_path):
    rounds = dict(STUDY, runs=None, rounds=None, rounds_per_mix=4)
    study = zantrel.invasion(**rounds, jobs=2, progress=False)
    out = tmp_path / "rounds.csv"
    done = cli("invasion", *OPTIONS[:2], *OPTIONS[6:], "--method", "rounds", "--rounds-per-mix",
               "4", "--output", str(out))
    assert study.method == "rounds"
    assert study.to_csv() == out.read_text()
    assert study.summary_text == done.stdout
    assert len(study.runs) == 3 * 11 * 4
    assert list(study.runs.columns[-7:]) == ["resident", "mutant", "mutants", "sample", "seed",
                                             "p_plus", "p_minus"]
    assert study.runs["p_plus"].dtype == "float64"
    pairs = study.pairs
    assert list(pairs.columns) == ["resident", "mutant", "resident_name", "mutant_name", "rounds",
                                   "rho", "rho_low", "rho_high", "rho_n", "rho_n_low", "rho_n_high"]
    assert (pairs["rounds"] == 44).all()
    assert ((pairs["rho_low"] <= pairs["rho"]) & (pairs["rho"] <= pairs["rho_high"])).all()
    assert study.intervals
    back = zantrel.read_study(out)
    assert back.method == "rounds"
    pd.testing.assert_frame_equal(back.pairs, study.pairs)
    pd.testing.assert_frame_equal(back.stationary, study.stationary)
    # Runs and sampled rounds are read apart.
    runs = tmp_path / "runs.csv"
    cli("invasion", *OPTIONS, "--output", str(runs))
    with pytest.raises(ValueError, match="read_study the CSVs of each apart"):
        zantrel.read_study([out, runs])


def test_its_file_is_written_and_resumed_as_the_command_line_does(tmp_path):
    whole = zantrel.invasion(**STUDY, progress=False)
    out = tmp_path / "cut.csv"
    lines = whole.to_csv().splitlines(keepends=True)
    out.write_text("".join(lines[:9]) + lines[9][:12])  # cut inside a row
    resumed = zantrel.invasion(**STUDY, output=out, resume=True, progress=False)
    assert out.read_text() == whole.to_csv()
    assert resumed.study.resumed == 8
    pd.testing.assert_frame_equal(resumed.pairs, whole.pairs)


def test_an_experiment_file_and_the_warnings(tmp_path):
    toml = tmp_path / "study.toml"
    toml.write_text('runs = 6\nseed = 4\nrounds = 80\n[set]\nagents = 12\niterations = 5\n'
                    'update = "moran"\n[invasion]\nstrategies = [1, 21, 41]\n')
    from_file = zantrel.invasion(experiment=toml, progress=False)
    assert from_file.to_csv() == zantrel.invasion(**STUDY, progress=False).to_csv()
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        short = zantrel.invasion(strategies="21,41", runs=10, rounds=1, seed=1, agents=12,
                                 iterations=5, update="moran", progress=False)
    assert (short.pairs["undecided"] > 0).any()
    assert any("reached the round limit undecided" in str(w.message) for w in caught)
    assert short.warnings


@pytest.mark.parametrize("kwargs, message", [
    (dict(strategies=[1, 6], runs=2, mutation=0.01), "mutation=0.01 is not for it"),
    (dict(strategies=[1, 6], runs=2, stop="steady"), "stop=steady is not for it"),
    (dict(strategies=[1, 1], runs=2), "names strategy 1 twice"),
    (dict(strategies=[1, 6], runs=2, mutants=50), "at most 49 of 100 agents"),
    (dict(strategies=[1, 6], runs=2, scenario="C_Alt"), "leave out scenario"),
    (dict(runs=2), "strategies is required"),
    (dict(strategies=[1, 6], selection=3), "runs is required"),
    (dict(strategies=[1, 6], method="rounds", runs=5), "runs is for method=\"runs\""),
    (dict(strategies=[1, 6], rounds_per_mix=5, runs=5), "rounds_per_mix is for method=\"rounds\""),
    (dict(strategies=[1, 6], method="rounds", mutants=2), "mutants 2 is for method=\"runs\""),
    (dict(strategies=[1, 6], method="fast"), "method \"fast\": use runs"),
])
def test_bad_input_is_refused_with_the_valid_values(kwargs, message):
    with pytest.raises(ValueError, match=message):
        zantrel.invasion(progress=False, **kwargs)


def test_an_invasion_cut_short_carries_what_it_did_as_an_invasion():
    with pytest.raises(RuntimeError, match="/dev/full") as raised:
        zantrel.invasion(**STUDY, output="/dev/full", progress=False)
    partial = raised.value.partial
    assert isinstance(partial, zantrel.Invasion)
    assert list(partial.pairs.columns[:4]) == ["resident", "mutant", "resident_name",
                                               "mutant_name"]
    assert partial.study is not None and not partial.study.complete
