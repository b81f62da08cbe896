"""Sobol sensitivity indices of a Saltelli design's study, through the studies library."""

from __future__ import annotations

import os
import warnings
from typing import Any, Optional, Sequence, Union

from . import _zantrel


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


def _text(path: Union[str, os.PathLike], what: str) -> tuple:
    name = os.fspath(path)
    try:
        with open(name, "rb") as file:
            return name, file.read().decode("utf-8", errors="surrogateescape")
    except OSError as error:
        raise ValueError(f"cannot read the {what} \"{name}\": {error.strerror}") from None


def sensitivity(study: Any, outcomes: Optional[Sequence[str]] = None,
                trajectories: Union[str, os.PathLike, None] = None) -> Sensitivity:
    """The Sobol indices of a sweep run with design="saltelli:N", as ``zantrel-cli
    sensitivity``: each point's outcome is the mean over its runs, the indices those of that
    mean over the design's settings.

    Args:
        study: the Study that sweep() returned, or the path (or paths, a sharded study's parts)
            of its study CSV.
        outcomes: names of outcomes: a group (NonCoop, "C_Alt 10.0", g5: the share of runs it
            won), "rounds", or a measure of trajectories written with measures=True
            (given_total, payoff_g5, ...); default: every one that differs between points.
        trajectories: with a path as study, the trajectory CSV written with --measures; a Study
            brings its own trajectories.

    Raises:
        ValueError: rows of no Saltelli design, an unknown outcome, or a file that cannot be
            read, with the command line's message.
    """
    names = list(outcomes) if outcomes is not None else []
    if isinstance(outcomes, str):
        names = [outcomes]
    if hasattr(study, "to_csv") and hasattr(study, "trajectories_csv"):
        if trajectories is not None:
            raise TypeError("sensitivity() of a Study takes its trajectories from the Study")
        texts = [("the study", study.to_csv())]
        lines = study.trajectories_csv()
        trajectory_text = ("the trajectories", lines) if lines is not None else None
        if trajectory_text is not None and ",given_total," not in lines.split("\n", 1)[0] + ",":
            trajectory_text = None  # written without measures: nothing to add
    else:
        paths = [study] if isinstance(study, (str, os.PathLike)) else list(study)
        texts = [_text(path, "study CSV") for path in paths]
        trajectory_text = None if trajectories is None else _text(trajectories, "trajectory CSV")
    result = _zantrel.sensitivity(texts, trajectory_text, names)
    for problem in result["problems"]:
        warnings.warn(problem, stacklevel=2)
    return Sensitivity(result)
