"""Who invades whom: fixation of mutants in every ordered pair of strategies, and the
small-mutation limit, as ``zantrel-cli invasion``."""

from __future__ import annotations

import os
import warnings
from typing import Any, Optional, Sequence, Union

from . import _settings, _study, _zantrel


class Invasion:
    """An invasion study that has run, or been read back with read_study().

    Attributes:
        method: "runs" (runs to fixation) or "rounds" (sampled rounds at every mix of each pair).
        pairs: DataFrame of one row per ordered pair in the study's order: resident and mutant
            (strategy ids, int64) with resident_name and mutant_name ("s21 C_Alt 10.0 v1").
            Of runs: runs, fixed (the mutant took over), lost (the resident did), undecided (the
            round limit came first), rho (fixed of runs) with its 95 % Wilson interval (rho_low,
            rho_high), the same over the neutral mutants/agents (rho_n, rho_n_low, rho_n_high;
            1 is neutral), and the mean and quartiles of the rounds to fixation
            (rounds_to_fixation_mean, rounds_to_fixation_q1..q3; NaN where none).
            Of sampled rounds: rounds (the pair's, shared by its two directions), rho from the
            chain's formula with its 95 % bootstrap interval, and rho_n as above (NaN where a
            mix of the pair has no rounds).
        stationary: DataFrame of the small-mutation limit's stationary distribution: strategy
            (id), name, share, low, high (its 95 % interval: a parametric bootstrap of the runs,
            NaN for runs of common seeds, see intervals; or the resamples of the rounds); empty
            when the rows do not hold every pair or the distribution is not unique (see
            stationary_note).
        intervals: whether the stationary shares have intervals (pairs of independent seeds,
            or sampled rounds).
        runs: DataFrame of the study CSV's rows, as read_study() gives them.
        summary_text: the table exactly as the command line prints it.
        resamples, bootstrap_seed: the bootstrap's resamples and seed, the same for every study.
        warnings: pairs with more than 1 % undecided runs (also issued as UserWarning).
        study: the sweep that ran it, a Study (None when read back); seed: its first seed.
    """

    def __init__(self, rows_text: str, tables: dict,
                 study: Optional[_study.Study] = None) -> None:
        import pandas as pd

        self._rows_text = rows_text
        self.runs = study.runs if study is not None else _study._frame(rows_text)
        self.method: str = tables["method"]
        columns = _PAIR_COLUMNS if self.method == "runs" else _SAMPLED_PAIR_COLUMNS
        floats = (["rounds_to_fixation_mean", "rounds_to_fixation_q1", "rounds_to_fixation_q2",
                   "rounds_to_fixation_q3"] if self.method == "runs" else
                  ["rho", "rho_low", "rho_high", "rho_n", "rho_n_low", "rho_n_high"])
        self.pairs = pd.DataFrame(tables["pairs"], columns=columns).astype(
            {"resident": "int64", "mutant": "int64", **{name: float for name in floats}})
        self.stationary = pd.DataFrame(tables["stationary"],
                                       columns=["strategy", "name", "share", "low", "high"]
                                       ).astype({"strategy": "int64", "low": float, "high": float})
        self.intervals: bool = tables["intervals"]
        self.stationary_note: str = tables["stationary_note"]
        self.summary_text: str = tables["summary_text"]
        self.resamples: int = tables["resamples"]
        self.bootstrap_seed: int = tables["bootstrap_seed"]
        self.agents: int = tables["agents"]
        self.mutants: int = tables["mutants"]
        self.warnings: list = list(tables["warnings"])
        #: The sweep that ran it (its seed, summaries and files); None when read back.
        self.study = study
        self.seed = study.seed if study is not None else None

    def to_csv(self) -> str:
        """The study CSV, byte for byte as ``--output`` writes it."""
        return self._rows_text

    def __repr__(self) -> str:
        return (f"<zantrel.Invasion: {len(self.pairs)} ordered pairs, "
                f"{self.mutants} mutant(s) among {self.agents} agents>")


_PAIR_COLUMNS = ["resident", "mutant", "resident_name", "mutant_name", "runs", "fixed", "lost",
                 "undecided", "rho", "rho_low", "rho_high", "rho_n", "rho_n_low", "rho_n_high",
                 "rounds_to_fixation_mean", "rounds_to_fixation_q1", "rounds_to_fixation_q2",
                 "rounds_to_fixation_q3"]
_SAMPLED_PAIR_COLUMNS = ["resident", "mutant", "resident_name", "mutant_name", "rounds", "rho",
                         "rho_low", "rho_high", "rho_n", "rho_n_low", "rho_n_high"]

# The tables of an invasion study with no pair run yet.
_EMPTY = {"pairs": [], "stationary": [], "stationary_note": "it needs runs of every ordered pair",
          "method": "runs", "intervals": False, "resamples": 0, "bootstrap_seed": 0, "agents": 0, "mutants": 0,
          "warnings": [], "summary_text": ""}


def _strategy_text(strategies: Union[str, Sequence[int]]) -> str:
    if isinstance(strategies, str):
        return _settings.text(strategies, "strategies")
    if isinstance(strategies, (bytes, bytearray)) or not isinstance(strategies, Sequence):
        raise TypeError("strategies= takes a list of strategy ids such as [1, 6, 21, 41], not "
                        f"{_settings.kind(strategies)}")
    return ",".join(str(_settings.whole(s, "strategies")) for s in strategies)


def tables_of(rows_text: str) -> Optional[dict]:
    """The tables of a study CSV's rows when they are an invasion study's, its warnings issued."""
    tables = _zantrel.invasion_tables(rows_text)
    if tables is not None:
        for warning in tables["warnings"]:
            warnings.warn(warning, UserWarning, stacklevel=3)
    return tables


def invasion(strategies: Union[str, Sequence[int], None] = None, mutants: Optional[int] = None,
             runs: Optional[int] = None, rounds: Optional[int] = None,
             seed: Optional[int] = None, jobs: Optional[int] = None, *,
             method: Optional[str] = None, rounds_per_mix: Optional[int] = None,
             experiment: Union[str, os.PathLike, None] = None,
             output: Union[str, os.PathLike, None] = None, resume: bool = False,
             overwrite: bool = False, progress: Any = True, seeds: Optional[str] = None,
             **settings: Any) -> Invasion:
    """Who invades whom, as ``zantrel-cli invasion``: for every ordered pair (resident r,
    mutant m) of the strategies, runs from start=r:N-K,m:K without mutation until one strategy
    holds every agent or the round limit, with one update event a round (selection=1) unless
    selection= says otherwise. A sweep over those starts, so its rows are those of
    ``sweep(vary={"start": [...]}, stop="uniform-strategy", mutation=0, selection=1)``.

    Args:
        strategies: two to 45 strategy ids, [1, 6, 21, 41] or "1,6,21,41".
        mutants: K, the mutants at the start, fewer than the residents (default 1).
        runs: runs per ordered pair; rounds: the round limit.
        method: "runs" (runs to fixation) or "rounds": for every pair a < b and every count
            k = 1..N-1 of b, rounds_per_mix first rounds alone (default 200), each from its own
            seed, whose exact chances of the next event give T+(k) and T-(k) and so the
            fixation both ways. Default: runs when runs= is given or a round is more than one
            event of a rule that moves one agent (selection= above 1, update="imitation"),
            else rounds. Rounds need one event a round and one mutant.
        experiment: a TOML experiment file with an [invasion] table, as the command line reads
            it; the arguments override it.
        overwrite: replace the file that output names (see batch()).
        seeds: "independent" (the default: every ordered pair its own seeds, seed + pair x
            2^32 + run, as the bootstrap of the stationary distribution takes them) or "common"
            (every pair the same seeds; then the stationary shares come without intervals).
        seed, jobs, output, resume, progress, **settings: as for batch(); a mutation other than
            0, a scenario, start or stop are refused.
    """
    if "scenario" in settings:
        raise ValueError("an invasion study sets the starting population itself (resident and "
                         "mutants): leave out scenario")
    fixed = _settings.assignments("invasion", None, rounds, settings)
    loaded = _study._experiment_text(experiment) if experiment is not None else None
    try:
        study = _study._study("invasion", [], loaded, runs, seed, jobs, False, False, False, None,
                              output, None, resume, progress, None, None, {}, fixed=fixed,
                              strategies=None if strategies is None else _strategy_text(strategies),
                              mutants=mutants, method=_study._text_option(method, "method"),
                              rounds_per_mix=_study._whole_text(rounds_per_mix, "rounds_per_mix"),
                              seeds=seeds, overwrite=overwrite)
    except BaseException as error:
        # What was done, as the Invasion it makes so far: its pairs' lines and its rows.
        partial = getattr(error, "partial", None)
        if isinstance(partial, _study.Study):
            rows = partial.to_csv()
            error.partial = Invasion(rows, _zantrel.invasion_tables(rows) or _EMPTY, partial)
        raise
    rows = study.to_csv()
    return Invasion(rows, tables_of(rows), study)
