"""Sobol sensitivity indices of a Saltelli design's study, through the studies library."""

from __future__ import annotations

import os
import warnings
from typing import Any, Iterable, Optional, Sequence, Union

from . import _settings, _zantrel


class Sensitivity:
    """The first- and total-order Sobol indices of a study's outcomes, as
    ``zantrel-cli sensitivity`` computes them.

    Attributes:
        indices: DataFrame of one row per outcome and setting: first (S1, Saltelli 2010) and
            total (ST, Jansen 1999) with their 95 % bootstrap intervals (first_low, first_high,
            total_low, total_high) and the outcome's variance.
        settings: the varied settings, in the design's order.
        constant: the outcomes left out because they are the same at every point.
        base_points, points, runs: the design's N, its N x (k + 2) points and the runs read.
        table: the table as the command line prints it; csv: its --output.
    """

    def __init__(self, result: dict) -> None:
        import pandas as pd

        columns = ["outcome", "setting", "first", "first_low", "first_high", "total",
                   "total_low", "total_high", "variance"]
        self.indices = pd.DataFrame(result["rows"], columns=columns)
        self.indices = self.indices.astype({"outcome": "string", "setting": "string"})
        self.settings: list = list(result["settings"])
        self.constant: list = list(result["constant"])
        self.base_points: int = result["base_points"]
        self.points: int = result["points"]
        self.runs: int = result["runs"]
        self.table: str = result["table"]
        self.csv: str = result["csv"]

    def __repr__(self) -> str:
        return (f"<zantrel.Sensitivity: {len(self.settings)} setting(s), "
                f"{self.indices['outcome'].nunique()} outcome(s), {self.base_points} base points>")


def _paths(study: Any) -> list:
    """The study CSVs' paths, as the file system's bytes, from one path or a list of them."""
    from ._study import _file_name

    if isinstance(study, (str, bytes, os.PathLike)):
        given = [study]
    elif isinstance(study, Iterable):
        given = list(study)
    else:
        raise TypeError(_settings.message(
            "sensitivity() takes the Study of a sweep, the path of its study CSV (str, bytes or "
            f"os.PathLike) or a list of such paths, not {_settings.kind(study)}"))
    if not given:
        raise ValueError("sensitivity() was given no study CSV: give the Study of a sweep or "
                         "the path of its study CSV")
    return [os.fsencode(_file_name(path, "sensitivity()")) for path in given]


def _outcomes(outcomes: Any) -> list:
    if outcomes is None:
        return []
    given = [outcomes] if isinstance(outcomes, str) else outcomes
    if not isinstance(given, Iterable) or isinstance(given, (bytes, bytearray)):
        raise TypeError(_settings.message(
            "outcomes= takes an outcome's name or a list of them, not "
            f"{_settings.kind(outcomes)}"))
    names = list(given)
    for name in names:
        if not isinstance(name, str):
            raise TypeError(_settings.message(
                f"outcomes= takes names of outcomes (str), not {_settings.kind(name)}"))
    return [_settings.text(name, "outcomes") for name in names]


def sensitivity(study: Any, outcomes: Optional[Sequence[str]] = None,
                trajectories: Union[str, bytes, os.PathLike, None] = None) -> Sensitivity:
    """The Sobol indices of a sweep run with design="saltelli:N", as ``zantrel-cli
    sensitivity``: each point's outcome is the mean over its runs, the indices those of that
    mean over the design's settings.

    Args:
        study: the Study that sweep() returned, or the path (or paths, a sharded study's parts)
            of its study CSV: str, bytes (named as the file system does) or os.PathLike. Only a
            regular file is read, as it streams (a FIFO, a device or a folder is refused, never
            waited on).
        outcomes: names of outcomes, each once: a group (NonCoop, "C_Alt 10.0", g5: the share
            of runs it won), "rounds", or a measure of trajectories written with measures=True
            (given_total, payoff_g5, ...); default: every one that differs between points.
        trajectories: with a path as study, the trajectory CSV written with --measures; a Study
            brings its own trajectories.

    Raises:
        ValueError: rows of no Saltelli design, an unknown outcome or one given twice, or a file
            that cannot be read, with the command line's message.
        TypeError: a study, path or outcome of another type.
    """
    names = _outcomes(outcomes)
    if hasattr(study, "to_csv") and hasattr(study, "trajectories_csv"):
        if trajectories is not None:
            raise TypeError("sensitivity() of a Study takes its trajectories from the Study")
        texts = [("the study", study.to_csv())]
        lines = study.trajectories_csv()
        trajectory_text = ("the trajectories", lines) if lines is not None else None
        if trajectory_text is not None and ",given_total," not in lines.split("\n", 1)[0] + ",":
            trajectory_text = None  # written without measures: nothing to add
        result = _zantrel.sensitivity(texts, trajectory_text, names)
    else:
        from ._study import _file_name

        paths = _paths(study)
        trajectory_path = (None if trajectories is None else
                           os.fsencode(_file_name(trajectories, "trajectories=")))
        result = _zantrel.sensitivity_files(paths, trajectory_path, names)
    for problem in result["problems"]:
        warnings.warn(problem, stacklevel=2)
    return Sensitivity(result)
