"""One run of the model, as ``zantrel-cli run`` makes it, and what a round's view holds."""

from __future__ import annotations

import os
from typing import Any, Callable, Mapping, NamedTuple, Optional, Union

import numpy as np

from . import _settings, _zantrel


class RoundView(NamedTuple):
    """What one round did, as on_round sees it at the round's end. The arrays are read-only
    copies, indexed by agent from 0 (agent a1 of the CSV is index 0) or by strategy s1..s45 and
    group g1..g9 from 0.

    Attributes:
        round: the round, from 1.
        iterations: the iterations of the round.
        played_strategy: int32, the strategy each agent played the round with.
        strategy: int32, each agent's strategy after the round's selection and mutation.
        payoff: float64, each agent's round payoff (earned with played_strategy).
        given: float64, what each agent gave away over the round's iterations.
        standing_level: int8, the highest standing level 0..4 of each agent after the round's
            last iteration.
        strategy_counts: int32, the agents per strategy after the round (45 values).
        group_counts: int32, the agents per group after the round (9 values).
        point: the run's point of a sweep (0 in a batch and a single run).
        run: the run's number at its point (0 for a single run).
        seed: the run's seed.
        settings: every setting of the run, typed, with its scenario and round_limit.
    """

    round: int
    iterations: int
    played_strategy: np.ndarray
    strategy: np.ndarray
    payoff: np.ndarray
    given: np.ndarray
    standing_level: np.ndarray
    strategy_counts: np.ndarray
    group_counts: np.ndarray
    point: int = 0
    run: int = 0
    seed: int = 0
    settings: Mapping[str, Any] = {}


def measures_of(values: list):
    """What on_round returned in one run: a DataFrame indexed by round when every value is a
    dict, else the list."""
    if values and all(isinstance(value, Mapping) for value in values):
        import pandas as pd

        frame = pd.DataFrame(list(values))
        frame.index = pd.RangeIndex(1, len(values) + 1, name="round")
        return frame
    return values


class Run:
    """One run: how it went, round by round.

    Attributes:
        seed: the seed of the run (drawn from the system when none was given; see seed_drawn).
        seed_drawn: True when the seed was drawn from the operating system.
        rounds: the rounds run; round_limit: the most it could run.
        stopped_by: the stop rules that ended it ("steady", "round-limit", "uniform-group",
            "uniform-gift"), as a tuple.
        scenario: the scenario's name, or the explicit starting population.
        settings: every setting of the run, typed (ints, floats, texts), by the names of --set.
        changed_settings: the settings that differ from their defaults, as the command line
            writes them.
        version: the version of the module that made it.
        group_counts: int32 array (rounds + 1) x 9, the agents per group g1..g9 after the set-up
            (row 0) and after every round.
        strategy_counts: int32 array (rounds + 1) x 45, the agents per strategy s1..s45.
        agent_strategies: int32 array (rounds + 1) x N of each agent's strategy id, when asked
            for with agent_strategies=True; else None.
        payoffs: float64 array (rounds + 1) x N of each agent's round payoff (row 0 is NaN),
            when asked for with payoffs=True; else None.
        measures: what on_round returned at every round end: a list, or a DataFrame when they
            are dicts; None without on_round.
    """

    def __init__(self, assignments: list, result: dict, seed_drawn: bool) -> None:
        self._assignments = assignments
        self.seed: int = result["seed"]
        self.seed_drawn: bool = seed_drawn
        self.rounds: int = result["rounds"]
        self.round_limit: int = result["round_limit"]
        self.stopped_by: tuple = tuple(result["stopped_by"])
        self.scenario: str = result["scenario"]
        all_settings = _settings.typed_settings(result["settings"])
        self.settings: dict = {name: all_settings[name] for name in _settings.SETTING_NAMES}
        self.changed_settings: dict = dict(result["changed"])
        self.version: str = _zantrel.__version__
        self.group_counts: np.ndarray = result["group_counts"]
        self.strategy_counts: np.ndarray = result["strategy_counts"]
        self.agent_strategies: Optional[np.ndarray] = result["agent_strategies"]
        self.payoffs: Optional[np.ndarray] = result["payoffs"]
        self.measures = None if result["measures"] is None else measures_of(result["measures"])

    def to_csv(self, agents: bool = False, payoffs: bool = False) -> str:
        """The CSV that ``zantrel-cli run --seed SEED [--agents] [--payoffs]`` writes for this
        run, byte for byte (the run is made again from its seed by the command line's own
        recorder)."""
        return _zantrel.run_csv(self._assignments, self.seed, _settings.flag(agents, "agents"),
                                _settings.flag(payoffs, "payoffs"))

    def __repr__(self) -> str:
        return (f"<zantrel.Run seed={self.seed} scenario={self.scenario!r} rounds={self.rounds} "
                f"stopped_by={'+'.join(self.stopped_by)}>")


def check_on_round(on_round: Any) -> None:
    if on_round is not None and not callable(on_round):
        raise TypeError(f"on_round= takes a function, not {_settings.kind(on_round)}")


def run(scenario: Union[str, int, None] = None, rounds: Optional[int] = None,
        seed: Optional[int] = None, *, agent_strategies: bool = False, payoffs: bool = False,
        on_round: Optional[Callable[[RoundView], Any]] = None, threads: Optional[int] = None,
        **settings: Any) -> Run:
    """One run of the model, as ``zantrel-cli run``.

    Args:
        scenario: "C_Alt", "5% C_Alts", "C/I_Alt" or "5% I_Alt", or the index 0..3; default
            "C/I_Alt".
        rounds: the round limit, from 1; default 50.
        seed: 0..2**64-1; without it one is drawn from the operating system's entropy source,
            as the command line does, and reported as the result's seed.
        agent_strategies: keep every agent's strategy after every round (``agents`` is the
            setting of the number of agents).
        payoffs: keep every agent's payoff of every round (payoffs).
        on_round: a function called at every round end with the round's RoundView; what it
            returns is collected into the result's measures (a DataFrame by round when the
            values are dicts). An exception raised in it stops the run and propagates as it is.
        threads: how many threads share the run under ``sampling="direct"``, at least 20,000
            agents each, and private reputations under either sampling, at least 1,000 agents
            each; the result is the same for any number. Default: every core, as
            ``zantrel-cli run --threads``.
        **settings: the model's settings by the names of ``--set`` (below).

    Raises:
        ValueError: a value the command line refuses, with its message.
        TypeError: a value of the wrong type, or an unknown setting.
    """
    assignments = _settings.assignments("run", scenario, rounds, settings)
    texts = _zantrel.check_settings(assignments)
    given = _settings.seed(seed)
    drawn = given is None
    if drawn:
        given = _zantrel.system_seed()
    check_on_round(on_round)
    threads = (os.cpu_count() or 1) if threads is None else _settings.positive(threads, "threads")
    keep_strategies = _settings.flag(agent_strategies, "agent_strategies")
    keep_payoffs = _settings.flag(payoffs, "payoffs")
    call = None
    if on_round is not None:
        typed = _settings.typed_settings(texts)

        def call(*fields):
            return on_round(RoundView(*fields, 0, 0, given, typed))

    result = _zantrel.run(assignments, given, keep_strategies, keep_payoffs, call, threads)
    return Run(assignments, result, drawn)
