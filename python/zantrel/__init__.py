"""Zantrel Simulation from Python: runs, batches and sweeps of the indirect giving game.

The model and the studies are those of ``zantrel-cli``, bit for bit: ``run`` gives the run of
``zantrel-cli run``, ``batch`` and ``sweep`` the rows of ``zantrel-cli batch`` and ``sweep`` as
pandas DataFrames, ``read_study`` reads the study CSVs they write.

Settings are keyword arguments with the names of ``--set`` (agents, iterations, discount,
benefit, selection, mutation, stop, start, error, update). A float is taken by its shortest
round-trip text (``discount=0.8`` is ``--set discount=0.8``), a string as the command line reads
it. A bad value raises ValueError with the command line's message, a value of the wrong type
TypeError.
"""

from __future__ import annotations

import io
import operator
import os
import stat
import warnings
from typing import Any, Callable, Iterable, Mapping, NamedTuple, Optional, Sequence, Union

import numpy as np

from . import _zantrel

__all__ = ["run", "batch", "sweep", "read_study", "Run", "RoundView", "Study", "SETTING_NAMES",
           "SCENARIO_NAMES", "GROUP_NAMES"]
__version__ = _zantrel.__version__

#: The names that ``--set`` takes, in the order the command line shows them.
SETTING_NAMES: tuple = tuple(_zantrel.SETTING_NAMES)
#: The four scenarios, by index.
SCENARIO_NAMES: tuple = tuple(_zantrel.SCENARIO_NAMES)
#: The nine strategy groups g1..g9 by name.
GROUP_NAMES: tuple = tuple(_zantrel.GROUP_NAMES)

# Settings whose values hold lists: the command line joins their parts with ',' in --set and
# with '+' inside a --vary list.
_LIST_SETTINGS = ("stop", "start")


def _is_bool(value: Any) -> bool:
    """True for Python's and numpy's bools, which are refused where a number is expected."""
    return isinstance(value, (bool, np.bool_))


def _text(value: str, name: str) -> str:
    """A text as the command line could be given it: one that UTF-8 can carry."""
    try:
        value.encode("utf-8")
    except UnicodeEncodeError:
        raise ValueError(f"{name}= {value!r:.80} holds a lone surrogate, which no UTF-8 text can "
                         "carry") from None
    return value


def _path(value: Any, what: str) -> str:
    """A path given as str, bytes (read as the file system names files, os.fsdecode) or
    os.PathLike, as a str; a NUL byte, which no file name holds, is refused."""
    try:
        name = os.fspath(value)
    except TypeError:
        raise TypeError(f"{what} takes a path (str, bytes or os.PathLike), not "
                        f"{type(value).__name__}") from None
    if isinstance(name, bytes):
        name = os.fsdecode(name)
    if "\0" in name:
        raise ValueError(f"{what}: the path {name!r:.200} holds a NUL byte, which no file name "
                         "can")
    try:
        os.fsencode(name)
    except UnicodeEncodeError:
        raise ValueError(f"{what}: the path {name!r:.200} holds a lone surrogate, which no file "
                         "name can") from None
    return name


def _value_text(name: str, value: Any, separator: str = ",") -> str:
    """The text of a setting's value as the command line would be given it."""
    if _is_bool(value):
        raise TypeError(f"{name}= takes a number or a string, not a bool")
    if isinstance(value, float):
        # The shortest text that reads back as this double: 0.8 is "0.8", as typed.
        return float.__repr__(value)
    if isinstance(value, str):
        return _text(value, name)
    if name in _LIST_SETTINGS and isinstance(value, (list, tuple)):
        return separator.join(_value_text(name, part) for part in value)
    try:
        return str(operator.index(value))
    except TypeError:
        pass
    raise TypeError(f"{name}= takes a number or a string, not {type(value).__name__}")


def _unknown_setting(function: str, name: str) -> TypeError:
    return TypeError(f"{function}() got an unexpected keyword argument {name!r}: the settings "
                     f"are {', '.join(SETTING_NAMES)}")


def _assignments(function: str, scenario: Any, rounds: Any,
                 settings: Mapping[str, Any]) -> list:
    """(name, text) pairs as the command line's --scenario, --rounds and --set give them."""
    fixed = []
    if scenario is not None:
        if _is_bool(scenario) or not isinstance(scenario, (str, int, np.integer)):
            raise TypeError("scenario= takes a scenario's name or its index 0..3, not "
                            f"{type(scenario).__name__}")
        fixed.append(("scenario", str(_zantrel.parse_scenario(_text(str(scenario), "scenario")))))
    if rounds is not None:
        fixed.append(("rounds", str(_positive(rounds, "rounds"))))
    for name, value in settings.items():
        if name not in SETTING_NAMES:
            raise _unknown_setting(function, name)
        fixed.append((name, _value_text(name, value)))
    return fixed


def _whole(value: Any, name: str) -> int:
    if _is_bool(value):
        raise TypeError(f"{name}= takes a whole number, not a bool")
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(f"{name}= takes a whole number, not {type(value).__name__}") from None


def _positive(value: Any, name: str) -> int:
    return _zantrel.parse_positive(str(_whole(value, name)), name)


def _seed(value: Any) -> Optional[int]:
    if value is None:
        return None
    return _zantrel.parse_seed(str(_whole(value, "seed")), "seed")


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


def _measures(values: list):
    """What on_round returned: a DataFrame indexed by round when every value is a dict, else the
    list."""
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
        rounds: the rounds run.
        stopped_by: the stop rules that ended it ("steady", "round-limit", "uniform-group",
            "uniform-gift"), as a tuple.
        scenario: the scenario's name, or the explicit starting population.
        settings: the settings that differ from their defaults, as the command line writes them.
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
        self.stopped_by: tuple = tuple(result["stopped_by"])
        self.scenario: str = result["scenario"]
        self.settings: dict = dict(result["settings"])
        self.group_counts: np.ndarray = result["group_counts"]
        self.strategy_counts: np.ndarray = result["strategy_counts"]
        self.agent_strategies: Optional[np.ndarray] = result["agent_strategies"]
        self.payoffs: Optional[np.ndarray] = result["payoffs"]
        self.measures = None if result["measures"] is None else _measures(result["measures"])

    def to_csv(self, agents: bool = False, payoffs: bool = False) -> str:
        """The CSV that ``zantrel-cli run --seed SEED [--agents] [--payoffs]`` writes for this
        run, byte for byte (the run is made again from its seed by the command line's own
        recorder)."""
        return _zantrel.run_csv(self._assignments, self.seed, bool(agents), bool(payoffs))

    def __repr__(self) -> str:
        return (f"<zantrel.Run seed={self.seed} scenario={self.scenario!r} rounds={self.rounds} "
                f"stopped_by={'+'.join(self.stopped_by)}>")


def run(scenario: Union[str, int, None] = None, rounds: Optional[int] = None,
        seed: Optional[int] = None, *, agent_strategies: bool = False, payoffs: bool = False,
        on_round: Optional[Callable[[RoundView], Any]] = None, **settings: Any) -> Run:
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
        **settings: the model's settings by the names of ``--set``.

    Raises:
        ValueError: a value the command line refuses, with its message.
        TypeError: a value of the wrong type, or an unknown setting.
    """
    assignments = _assignments("run", scenario, rounds, settings)
    _zantrel.check_settings(assignments)
    given = _seed(seed)
    drawn = given is None
    if drawn:
        given = _zantrel.system_seed()
    if on_round is not None and not callable(on_round):
        raise TypeError(f"on_round= takes a function, not {type(on_round).__name__}")
    call = None if on_round is None else (lambda *fields: on_round(RoundView(*fields)))
    result = _zantrel.run(assignments, given, bool(agent_strategies), bool(payoffs), call)
    return Run(assignments, result, drawn)


def _progress_bar(enabled: bool, description: str) -> tuple:
    """A callback for the study's progress, drawing a tqdm bar when tqdm is installed; and the
    bar's closer."""
    if not enabled:
        return None, lambda: None
    try:
        from tqdm.auto import tqdm
    except ImportError:
        return None, lambda: None
    bar = []

    def update(total: int, finished: int) -> None:
        if not bar:
            bar.append(tqdm(total=total, desc=description, unit="run"))
        bar[0].update(finished - bar[0].n)

    def close() -> None:
        if bar:
            bar[0].close()

    return update, close


def _frame(text: str, seed_column: bool = True):
    """A study CSV's text as a DataFrame: its columns as they are, seeds unsigned 64-bit."""
    import pandas as pd

    dtype = {"seed": np.uint64} if seed_column else None
    # No field of a study CSV is ever missing, so nothing is read as NA ("none" is a stop rule).
    return pd.read_csv(io.StringIO(text), dtype=dtype, keep_default_na=False, na_filter=False)


class Study:
    """A batch or a sweep that has run.

    Attributes:
        runs: DataFrame of one row per run, the columns, values and types of the study CSV that
            ``zantrel-cli batch/sweep --output`` writes (seed as uint64).
        trajectories: DataFrame of every run's group counts after every round
            ([point,]run,round,g1..g9), when asked for with trajectories=True; else None.
        summary: DataFrame of the summary table that the command line prints: per group (and
            the rounds run) of a batch, per point of a sweep.
        stop_rules: for a batch, a DataFrame of the runs each stop rule ended; None for a sweep.
        summary_text: the summary exactly as the command line prints it.
        seed: the seed of run 0 (of every point); seed_drawn: True when drawn from the system.
        points: the points of the grid (1 for a batch); runs_per_point: the runs of each.
    """

    def __init__(self, sweep: bool, result: dict) -> None:
        import pandas as pd

        self.sweep = sweep
        self._rows_text: str = result["rows"]
        self._trajectories_text: Optional[str] = result["trajectories"]
        self.seed: int = result["seed"]
        self.seed_drawn: bool = result["seed_drawn"]
        self.points: int = result["points"]
        self.runs_per_point: int = result["runs"]
        self.summary_text: str = result["summary_text"]
        self.runs = _frame(self._rows_text)
        self.trajectories = (None if self._trajectories_text is None
                             else _frame(self._trajectories_text, seed_column=False))
        summary = result["summary"]
        if sweep:
            frame = pd.DataFrame(summary["rows"])
            for name in summary["varied"]:
                try:
                    frame[name] = pd.to_numeric(frame[name])
                except (ValueError, TypeError):
                    pass
            self.summary = frame.set_index("point")
            self.stop_rules = None
        else:
            # The rounds run have no "most" and "all": those columns are nullable integers.
            self.summary = (pd.DataFrame(summary["rows"])
                            .astype({"most": "Int64", "all": "Int64"}).set_index("group"))
            self.stop_rules = pd.DataFrame(summary["stopped_by"]).set_index("stopped_by")

    def to_csv(self) -> str:
        """The study CSV, byte for byte as ``--output`` writes it."""
        return self._rows_text

    def trajectories_csv(self) -> Optional[str]:
        """The trajectory CSV, byte for byte as ``--trajectories`` writes it, or None."""
        return self._trajectories_text

    def __repr__(self) -> str:
        kind = "sweep" if self.sweep else "batch"
        return (f"<zantrel.Study {kind}: {self.points} point(s) x {self.runs_per_point} run(s), "
                f"seed {self.seed}>")


def _jobs(jobs: Optional[int]) -> int:
    if jobs is None:
        return os.cpu_count() or 1
    return _positive(jobs, "jobs")


def _study(function: str, sweep: bool, varied: list, experiment: Optional[tuple], runs: Any,
           seed: Any, jobs: Optional[int], trajectories: bool, progress: bool, scenario: Any,
           rounds: Any, settings: Mapping[str, Any]) -> Study:
    fixed = _assignments(function, scenario, rounds, settings)
    runs_given = None if runs is None else _positive(runs, "runs")
    update, close = _progress_bar(progress, function)
    text, name = experiment if experiment else (None, "")
    try:
        result = _zantrel.run_study(sweep, fixed, varied, text, name, runs_given, _seed(seed),
                                    _jobs(jobs), bool(trajectories), update)
    finally:
        close()
    return Study(sweep, result)


def batch(runs: int, seed: Optional[int] = None, jobs: Optional[int] = None,
          trajectories: bool = False, *, progress: bool = True,
          scenario: Union[str, int, None] = None, rounds: Optional[int] = None,
          **settings: Any) -> Study:
    """Many runs of one setting, as ``zantrel-cli batch``: run i uses the seed seed + i.

    Args:
        runs: the number of runs, from 1.
        seed: the seed of run 0; drawn from the operating system when None.
        jobs: worker threads (default: every core). The results do not depend on it.
        trajectories: also keep every run's group counts after every round.
        progress: a tqdm progress bar, when tqdm is installed.
        scenario, rounds, **settings: as for run().

    The GIL is released while the runs go on; Ctrl-C stops the batch between runs and raises
    KeyboardInterrupt.
    """
    return _study("batch", False, [], None, runs, seed, jobs, trajectories, progress, scenario,
                  rounds, settings)


def _variations(vary: Mapping[str, Any]) -> list:
    """--vary texts NAME=VALUES from a dict of lists or of strings."""
    texts = []
    for name, values in vary.items():
        if not isinstance(name, str):
            raise TypeError(f"vary= takes setting names as keys, not {type(name).__name__}")
        _text(name, "vary")
        if isinstance(values, str):
            texts.append(f"{name}={_text(values, name)}")
            continue
        if not isinstance(values, Iterable):
            raise TypeError(f"vary={{{name!r}: ...}} takes a list of values or a text "
                            f"V1,V2,... or FROM:STEP:TO, not {type(values).__name__}")
        parts = [_value_text(name, value, "+") for value in values]
        if name in _LIST_SETTINGS:
            parts = [part.replace(",", "+") for part in parts]
        texts.append(f"{name}={','.join(parts)}")
    return texts


def _experiment_text(path: Union[str, os.PathLike]) -> tuple:
    """An experiment file's text and name, read with the bound the command line keeps."""
    limit = 1 << 20
    name = _path(path, "experiment=")

    def refusal(reason: str) -> ValueError:
        return ValueError(f"cannot read the experiment file \"{name}\": {reason}")

    try:
        # Not waiting on open: a FIFO without a writer is refused below rather than waited for.
        descriptor = os.open(os.fsencode(name),
                             os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY | os.O_CLOEXEC)
    except OSError as error:
        raise refusal(error.strerror) from None
    mode = os.fstat(descriptor).st_mode
    if not stat.S_ISREG(mode):
        os.close(descriptor)
        raise refusal("it is a folder" if stat.S_ISDIR(mode) else "it is not a regular file")
    with os.fdopen(descriptor, "rb") as file:
        data = file.read(limit + 1)
    if len(data) > limit:
        raise ValueError(f"cannot read the experiment file \"{name}\": it is larger than 1 MiB, "
                         "too large for an experiment file")
    return data.decode("utf-8", errors="surrogateescape"), name


def sweep(vary: Union[Mapping[str, Any], str, os.PathLike, None] = None,
          runs: Optional[int] = None, seed: Optional[int] = None, jobs: Optional[int] = None,
          trajectories: bool = False, *, experiment: Union[str, os.PathLike, None] = None,
          progress: bool = True, scenario: Union[str, int, None] = None,
          rounds: Optional[int] = None, **settings: Any) -> Study:
    """Runs over a grid of settings, as ``zantrel-cli sweep``: every point runs the seeds
    seed..seed+runs-1.

    Args:
        vary: {name: values}, values a list ([1.5, 2, 2.5]) or the command line's text
            ("1:0.5:3" for FROM:STEP:TO, "1.5,2,2.5"); the grid is the product, the last name
            varying fastest. Or the path of a TOML experiment file (as experiment=).
        runs: runs per point (from the experiment file when it gives them).
        seed, jobs, trajectories, progress, scenario, rounds, **settings: as for batch(); they
            override what an experiment file says.
        experiment: a TOML experiment file, as ``zantrel-cli sweep FILE`` reads it.
    """
    if isinstance(vary, (str, os.PathLike)):
        if experiment is not None:
            raise TypeError("sweep() got an experiment file twice: as vary= and experiment=")
        vary, experiment = None, vary
    if vary is not None and not isinstance(vary, Mapping):
        raise TypeError(f"vary= takes a dict of setting names to values, not "
                        f"{type(vary).__name__}")
    texts = _variations(vary or {})
    loaded = _experiment_text(experiment) if experiment is not None else None
    return _study("sweep", True, texts, loaded, runs, seed, jobs, trajectories, progress,
                  scenario, rounds, settings)


def read_study(path: Union[str, bytes, os.PathLike, Sequence[Union[str, bytes, os.PathLike]]]):
    """The rows of study CSVs written by ``batch`` or ``sweep`` (``--output``) as a DataFrame,
    read and checked by the library's reader. Several files (the parts of a sharded study) are
    merged; runs that they leave out or hold twice are reported with a warning.

    A path is a str, bytes (named as the file system does, os.fsdecode) or os.PathLike; only
    a regular file is read (a FIFO, a device or a folder is refused, never waited on).

    Raises:
        ValueError: a file that cannot be read or is not a study CSV, naming the file and line,
            or a path that holds a NUL byte.
        TypeError: a path of another type.
    """
    if isinstance(path, (str, bytes, os.PathLike)):
        paths = [path]
    elif isinstance(path, Iterable):
        paths = list(path)
    else:
        raise TypeError("read_study() takes a path (str, bytes or os.PathLike) or a list of "
                        f"them, not {type(path).__name__}")
    # The file system's bytes of each name, so that any name a folder can hold is read.
    result = _zantrel.read_study([os.fsencode(_path(p, "read_study()")) for p in paths])
    for problem in result["problems"]:
        warnings.warn(problem, UserWarning, stacklevel=2)
    return _frame(result["rows"])
