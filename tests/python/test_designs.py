"""Sampling designs and sensitivity indices from Python: the same study and the same indices as
the command line's, and its refusals."""

import os
import subprocess

import pytest

import zantrel

CLI = os.environ["ZANTREL_CLI"]


def test_a_design_and_its_indices_are_the_command_lines(tmp_path):
    study = zantrel.sweep({"benefit": "1:3", "selection": "1:6"}, runs=2, seed=3, rounds=20,
                          design="saltelli:6", design_seed=8, trajectories=True, measures=True,
                          progress=False, jobs=2)
    subprocess.run([CLI, "sweep", "--runs", "2", "--seed", "3", "--rounds", "20", "--design",
                    "saltelli:6", "--design-seed", "8", "--vary", "benefit=1:3", "--vary",
                    "selection=1:6", "--output", str(tmp_path / "s.csv"), "--trajectories",
                    str(tmp_path / "t.csv"), "--measures"], check=True, capture_output=True)
    assert study.to_csv() == (tmp_path / "s.csv").read_text()
    # Interleaved: run 0 of all 24 points first.
    assert list(study.runs["run"][:24]) == [0] * 24
    assert list(study.runs["point"][:3]) == [0, 1, 2]

    indices = zantrel.sensitivity(study, outcomes=["rounds", "payoff_g5"])
    subprocess.run([CLI, "sensitivity", str(tmp_path / "s.csv"), "--trajectories",
                    str(tmp_path / "t.csv"), "--outcome", "rounds", "--outcome", "payoff_g5",
                    "--output", str(tmp_path / "i.csv")], check=True, capture_output=True)
    assert indices.csv == (tmp_path / "i.csv").read_text()
    assert indices.settings == ["benefit", "selection"]
    assert (indices.base_points, indices.points, indices.runs) == (6, 24, 48)
    row = indices.indices.set_index(["outcome", "setting"]).loc[("payoff_g5", "benefit")]
    assert row["first_low"] <= row["first"] <= row["first_high"]
    # From the files, the same.
    again = zantrel.sensitivity(tmp_path / "s.csv", outcomes=["payoff_g5"],
                                trajectories=tmp_path / "t.csv")
    assert again.indices.equals(indices.indices[indices.indices["outcome"] == "payoff_g5"]
                                .reset_index(drop=True))


@pytest.mark.parametrize("arguments,error,message", [
    ({"design": "cube:4", "seed": 1}, ValueError, "^design=\"cube:4\": use lhs:N"),
    ({"design": "lhs:4"}, ValueError, "^design=lhs:4 draws its points from a seed: give seed= "
                                      "or design_seed=,"),
    ({"design": "lhs:4", "seed": 1, "order": "sideways"}, ValueError,
     '^order "sideways": use by-point'),
    ({"design": "lhs:4", "design_seed": -1}, ValueError, "^design_seed must be a whole number"),
    ({"design": 4, "seed": 1}, TypeError, "design= takes a text"),
    ({"seed": 1}, ValueError, "only a design samples: give design=\"lhs:N\", \"sobol:N\" or "
                              "\"saltelli:N\", or a range \"FROM:STEP:TO\"$"),
    ({"vary": {"benefit": [1, 2]}, "design": "lhs:4", "seed": 1}, ValueError,
     "^vary benefit=1,2: a design samples intervals: give \"FROM:TO\"$"),
    ({"vary": {"benefit": [1, 1.0]}, "seed": 1}, ValueError,
     '^vary benefit: the value "1" is given again as "1.0"'),
    ({"vary": {"update": ["truncation", "moran"]}, "design": "lhs:4", "seed": 1}, ValueError,
     r"\(give the others a value with a keyword argument such as benefit=3\)$"),
])
def test_designs_that_cannot_run_are_refused(arguments, error, message):
    """Refusals in the module's words, never the command line's options."""
    arguments.setdefault("vary", {"benefit": "1:3"})
    with pytest.raises(error, match=message) as refused:
        zantrel.sweep(runs=1, rounds=2, progress=False, **arguments)
    assert "--" not in str(refused.value)


def test_sensitivity_refuses_what_is_no_saltelli_design():
    grid = zantrel.sweep({"benefit": [1, 2, 3, 4, 5, 6]}, runs=1, seed=1, rounds=3,
                         progress=False)
    with pytest.raises(ValueError, match="not a Saltelli design"):
        zantrel.sensitivity(grid)
    with pytest.raises(ValueError, match="unknown outcome"):
        zantrel.sensitivity(grid, outcomes=["bonus"])


def test_sensitivity_reads_only_study_csvs_and_says_what_it_takes(tmp_path):
    """A FIFO without a writer (which once waited for good), a device without end (/dev/zero,
    once read into memory until MemoryError), a folder and paths of every type are refused at
    once with a message that names what was given; bytes are a path; an outcome counts once."""
    study = zantrel.sweep({"benefit": "1:3", "selection": "1:6"}, runs=1, seed=3, rounds=5,
                          design="saltelli:4", progress=False, jobs=2,
                          output=tmp_path / "s.csv")
    fifo = tmp_path / "fifo.csv"
    os.mkfifo(fifo)
    path = str(tmp_path / "s.csv")
    cases = [
        ({"study": fifo}, ValueError, "fifo.csv\": it is not a regular file"),
        ({"study": "/dev/zero"}, ValueError, "it is not a regular file"),
        ({"study": tmp_path}, ValueError, "it is a folder"),
        ({"study": path, "trajectories": fifo}, ValueError, "it is not a regular file"),
        ({"study": None}, TypeError, "takes the Study of a sweep, the path of its study CSV .* "
                                     "not NoneType"),
        ({"study": 3}, TypeError, "not int"),
        ({"study": [path, 3]}, TypeError, "takes a path \\(str, bytes or os.PathLike\\), not int"),
        ({"study": []}, ValueError, "was given no study CSV"),
        ({"study": path, "outcomes": ["rounds", "rounds"]}, ValueError,
         "outcomes= \"rounds\" names rounds again: give each outcome once"),
        ({"study": path, "outcomes": [5]}, TypeError, "names of outcomes \\(str\\), not int"),
        ({"study": path, "outcomes": ["given_total"]}, ValueError,
         "give trajectories= written with measures=True"),
    ]
    for arguments, error, message in cases:
        with pytest.raises(error, match=message):
            zantrel.sensitivity(**arguments)
    # The file's path as str, bytes and os.PathLike, given once or twice (a part given twice is
    # warned of, as the command line warns), all the study's own indices.
    expected = zantrel.sensitivity(study).csv
    for given in [path, os.fsencode(path), tmp_path / "s.csv"]:
        assert zantrel.sensitivity(given).csv == expected
    with pytest.warns(UserWarning, match="more than once"):
        zantrel.sensitivity([path, path])
