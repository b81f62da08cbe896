"""Batches and sweeps through the studies library, their files, and study CSVs read back."""

from __future__ import annotations

import io
import os
import stat
import warnings
from typing import Any, Callable, Iterable, Mapping, Optional, Sequence, Union

import numpy as np

from . import _progress, _run, _settings, _zantrel

_GROUPS = tuple(_zantrel.GROUP_NAMES)
_MEASURES = ("given_noncoop", "given_calt", "given_ialt", "given_total",
             *[f"payoff_g{g}" for g in range(1, 10)], *[f"standing_{k}" for k in range(1, 5)])
_TEXT_COLUMNS = ("scenario", "stopped_by", "seeds")
# A sampled round's chances of the next event.
_CHANCES = ("p_plus", "p_minus")


def _dtype(column: str):
    """One dtype for a column of a study CSV or a trajectory CSV, whatever its values: a setting
    by its kind, the seed unsigned 64-bit, the measures float64 (NaN where a round has no value),
    every count and number int64, names strings."""
    if column in ("seed", "first_seed"):
        return np.uint64
    if column in _MEASURES or column in _CHANCES:
        return np.float64
    if column in _TEXT_COLUMNS:
        return "string"
    if column in _settings.SETTING_NAMES:
        kind = _settings.kind_of(column)
        return {"int": np.int64, "float": np.float64}.get(kind, "string")
    return np.int64


def _frame(text: Union[str, bytes]):
    """A study CSV's or a trajectory CSV's text as a DataFrame, its columns as they are, each of
    one dtype. Floats are read to the nearest double, exactly as written."""
    import pandas as pd

    first = text[:text.index(b"\n" if isinstance(text, bytes) else "\n")]
    header = (first.decode() if isinstance(first, bytes) else first).split(",")
    dtypes = {column: _dtype(column) for column in header}
    # Only a measure may be empty (a mean over no agents); no other field is ever missing, and
    # "none" is a stop rule.
    missing = {column: [""] for column in header if column in _MEASURES}
    source = io.BytesIO(text) if isinstance(text, bytes) else io.StringIO(text)
    return pd.read_csv(source, dtype=dtypes, keep_default_na=False,
                       na_values=missing, float_precision="round_trip")


def _typed_values(frame, varied: Sequence[str]):
    """The varied settings' texts of a summary as columns of their settings' dtypes."""
    for name in varied:
        dtype = _dtype(name)
        column = frame[name]
        if dtype is np.int64:
            frame[name] = column.astype(np.int64)
        elif dtype is np.float64:
            frame[name] = column.astype(np.float64)
        else:
            frame[name] = column.astype("string")
    return frame


def _column(name: str) -> str:
    """A varied setting's column as the study CSV names it: the tables' "round limit" is
    round_limit."""
    return name.replace(" ", "_")


def _long(rows: list, varied: Sequence[str], renames: Mapping[str, str], order: Sequence[str]):
    import pandas as pd

    records = []
    for row in rows:
        record = dict(row)
        values = {_column(name): value for name, value in record.pop("values").items()}
        record = {"point": record.pop("point"), **values, **record}
        records.append(record)
    frame = pd.DataFrame.from_records(records, columns=["point", *varied, *order])
    frame = frame.rename(columns=renames)
    return _typed_values(frame, varied)


class Study:
    """A batch or a sweep that has run (all of it, or up to an interruption: see complete).

    Attributes:
        runs: DataFrame of one row per run, the columns and values of the study CSV that
            ``zantrel-cli batch/sweep --output`` writes, each column of one dtype (settings by
            their kind, seed uint64, counts int64, names strings).
        trajectories: DataFrame of every run's group counts after every round
            ([point,]run,round,g1..g9, then the measures and the strategy counts when asked
            for), when asked for; else None.
        measures: what on_round returned, keyed by (point, run, round): a DataFrame of the
            dicts' keys as columns, or of one column "value"; None without on_round. Only the
            runs this call made (a resumed study's earlier runs are in its files).
        summary: DataFrame in long form, one row per point and group: the point's varied
            settings, its runs, the runs the group won (held the largest count at the end, ties
            included) with their share and its 95 % Wilson interval (share_low, share_high), the
            runs it took over (all), its final counts (final_mean, final_sd, final_p5,
            final_p50, final_p95) and the rounds of the runs it won (rounds_won_mean and the
            quartiles rounds_won_q1..q3, NaN where it won none).
        rounds: DataFrame per point: the rounds run (mean, sd, p5, p50, p95), and the runs in
            which groups tied for the largest count.
        stop_rules: DataFrame per point and stop rule: the runs it ended and their share.
        summary_text: the summary exactly as the command line prints it.
        seed: the seed of run 0 (of every point); seed_drawn: True when drawn from the system.
        points: the points of the grid (1 for a batch); runs_per_point: the runs of each.
        complete: False for what an interrupted study had done; resumed: the runs it found in
            its files; version: the version of the module that ran it.
    """

    def __init__(self, sweep: bool, result: dict) -> None:
        import pandas as pd

        self.sweep = sweep
        self._rows_text: str = result["rows"]
        self._trajectories_text: Optional[str] = result["trajectories"]
        self._wide = result["summary_wide"]
        self.seed: int = result["seed"]
        self.seed_drawn: bool = result["seed_drawn"]
        self.points: int = result["points"]
        self.runs_per_point: int = result["runs"]
        self.summary_text: str = result["summary_text"]
        self.complete: bool = result["complete"]
        self.resumed: int = result["resumed"]
        self.version: str = _zantrel.__version__
        self.runs = _frame(self._rows_text)
        self.trajectories = (None if self._trajectories_text is None
                             else _frame(self._trajectories_text))
        self.measures = None if result["measures"] is None else _measures(result["measures"])

        summary = result["summary"]
        varied = [_column(name) for name in summary["varied"]]
        # Points without runs (of an interrupted study) have nothing to summarize.
        groups = [row for row in summary["groups"] if row["runs"] > 0]
        distribution = ("mean", "sd", "p5", "p50", "p95")
        won = ("rounds_won_mean", "rounds_won_q1", "rounds_won_q2", "rounds_won_q3")
        self.summary = _long(
            groups, varied, {name: f"final_{name}" for name in distribution},
            ["group", "runs", "won", "share", "share_low", "share_high", "all", *distribution,
             *won])
        # The group as the CSVs name its column (g1..g9), its name beside it, both in order.
        names = self.summary["group"]
        self.summary["group"] = pd.Categorical(
            [f"g{_GROUPS.index(name) + 1}" for name in names],
            categories=[f"g{g}" for g in range(1, len(_GROUPS) + 1)])
        self.summary.insert(self.summary.columns.get_loc("group") + 1, "group_name",
                            pd.Categorical(names, categories=_GROUPS))
        for column in won:
            self.summary[column] = self.summary[column].astype(np.float64)
        for column in ("runs", "won", "all", "final_p5", "final_p50", "final_p95"):
            self.summary[column] = self.summary[column].astype(np.int64)
        rounds = [row for row in summary["rounds"] if row["runs"] > 0]
        self.rounds = _long(rounds, varied, {},
                            ["runs", *distribution, "tied_for_most"])
        summarized = {row["point"] for row in rounds}
        stopped = [row for row in summary["stopped_by"] if row["point"] in summarized]
        self.stop_rules = _long(stopped, varied, {}, ["stopped_by", "runs", "share"])
        self.stop_rules["stopped_by"] = self.stop_rules["stopped_by"].astype("string")

    def summary_wide(self):
        """The summary in the earlier wide shape: a batch's table per group (mean, sd, p5, p50,
        p95 of the final counts, most, all), a sweep's per point ('mean GROUP', 'won % GROUP',
        'stopped % RULE', 'mean rounds')."""
        import pandas as pd

        if self.sweep:
            names = {name: _column(name) for name in self._wide["varied"]}
            frame = pd.DataFrame(self._wide["rows"]).rename(columns=names)
            varied = list(names.values())
            return _typed_values(frame, varied).set_index("point")
        rows = [row for row in self._wide["rows"] if row["group"] != "rounds run"]
        return pd.DataFrame(rows).astype({"most": np.int64, "all": np.int64}).set_index("group")

    def to_csv(self) -> str:
        """The study CSV, byte for byte as ``--output`` writes it."""
        return self._rows_text

    def trajectories_csv(self) -> Optional[str]:
        """The trajectory CSV, byte for byte as ``--trajectories`` writes it, or None."""
        return self._trajectories_text

    def __repr__(self) -> str:
        kind = "sweep" if self.sweep else "batch"
        done = "" if self.complete else f", interrupted after {len(self.runs)} run(s)"
        return (f"<zantrel.Study {kind}: {self.points} point(s) x {self.runs_per_point} run(s), "
                f"seed {self.seed}{done}>")


def _measures(delivered: list):
    """on_round's values of every run, in the study's order, keyed by point, run and round."""
    import pandas as pd

    keys, values = [], []
    for point, run, returned in delivered:
        for round_number, value in enumerate(returned, start=1):
            keys.append((point, run, round_number))
            values.append(value)
    index = pd.MultiIndex.from_tuples(keys, names=["point", "run", "round"]) if keys else \
        pd.MultiIndex.from_arrays([[], [], []], names=["point", "run", "round"])
    if values and all(isinstance(value, Mapping) for value in values):
        frame = pd.DataFrame.from_records(values, index=index)
    else:
        frame = pd.DataFrame({"value": pd.Series(values, index=index, dtype=object)})
    # A design that interleaves its points runs them out of order; the table is in the study's.
    return frame if index.is_monotonic_increasing else frame.sort_index(kind="stable")


def _text_option(value: Any, name: str) -> Optional[str]:
    if value is None:
        return None
    if isinstance(value, str):
        return _settings.text(value, name)
    raise TypeError(_settings.message(f"{name}= takes a text, not {_settings.kind(value)}"))


# What the library's resume messages call the command line's options, in this module's words.
_RESUME_WORDS = (("--strategy-counts", "strategy_counts=True"), ("--measures", "measures=True"),
                 ("--trajectories", "trajectories_output="), ("--runs", "runs="),
                 ("--vary", "vary="), ("--seed", "seed="))


# What the library's design refusals call the command line's options, in this module's words
# ("--design-seed" before "--design", which it starts with).
_DESIGN_WORDS = (("--design-seed", "design_seed="), ("--design ", "design="), ("--seed", "seed="),
                 ("--vary NAME=FROM:TO", 'vary={NAME: "FROM:TO"}'))


def _in_python_words(message: str) -> str:
    words = _DESIGN_WORDS if message.startswith("--design ") else _RESUME_WORDS
    for option, argument in words:
        message = message.replace(option, argument)
    return message


def _jobs(jobs: Optional[int]) -> int:
    if jobs is None:
        return os.cpu_count() or 1
    return _settings.positive(jobs, "jobs")


def _file_name(value: Any, what: str) -> str:
    """A path given as str, bytes (read as the file system names files, os.fsdecode) or
    os.PathLike, as a str; a NUL byte, which the C library would take for the name's end, and a
    lone surrogate, which no file name holds, are refused."""
    try:
        name = os.fspath(value)
    except TypeError:
        raise TypeError(f"{what} takes a path (str, bytes or os.PathLike), not "
                        f"{_settings.kind(value)}") from None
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


def _path(value: Any, name: str) -> bytes:
    """An output's path as the file system's bytes, so that any name a folder can hold is
    written; empty for none."""
    if value is None:
        return b""
    path = _file_name(value, f"{name}=")
    if not path:
        raise ValueError(f"{name}= takes a file's path, not an empty one")
    return os.fsencode(path)


def _round_calls(on_round: Optional[Callable]) -> Optional[Callable]:
    """What the compiled part calls at every round of every run, under the GIL."""
    if on_round is None:
        return None
    typed = {}

    def call(context, *fields):
        point, run, seed, texts = context
        settings = typed.get(point)
        if settings is None:
            settings = typed[point] = _settings.typed_settings(texts)
        return on_round(_run.RoundView(*fields, point, run, seed, settings))

    return call


def _whole_text(value: Any, name: str) -> Optional[str]:
    """A whole number as the library reads its text; None when not given."""
    return None if value is None else str(_settings.whole(value, name))


def _study(function: str, varied: list, experiment: Optional[tuple], runs: Any, seed: Any,
           jobs: Optional[int], trajectories: bool, measures: bool, strategy_counts: bool,
           on_round: Any, output: Any, trajectories_output: Any, resume: bool, progress: Any,
           scenario: Any, rounds: Any, settings: Mapping[str, Any],
           fixed: Optional[list] = None, design: Optional[str] = None,
           design_seed: Optional[int] = None, order: Optional[str] = None, yes: bool = False,
           strategies: Optional[str] = None, mutants: Optional[int] = None,
           method: Optional[str] = None, rounds_per_mix: Optional[str] = None,
           seeds: Optional[str] = None, overwrite: bool = False) -> Study:
    """A batch, a sweep or an invasion study (`function`), its options checked by the library."""
    # A study that makes its own design (invasion) gives its fixed settings whole.
    if fixed is None:
        fixed = _settings.assignments(function, scenario, rounds, settings)
    runs_text = _whole_text(runs, "runs")
    seed_text = _whole_text(seed, "seed")
    design_seed_text = _whole_text(design_seed, "design_seed")
    mutants_text = _whole_text(mutants, "mutants")
    # Flags checked before anything starts: a text such as resume="no" is refused, not taken
    # for True.
    flags = {name: _settings.flag(value, name) for name, value in [
        ("trajectories", trajectories), ("measures", measures),
        ("strategy_counts", strategy_counts), ("resume", resume), ("yes", yes),
        ("overwrite", overwrite)]}
    _run.check_on_round(on_round)
    rows_path = _path(output, "output")
    trajectories_path = _path(trajectories_output, "trajectories_output")

    update, close = _progress.progress_for(function, progress)
    text, name = experiment if experiment else (None, "")
    # The call as the study's description names it: what was given, in the module's words.
    given = [("experiment", name or None), ("vary", varied or None), ("runs", runs),
             ("seed", seed_text), ("design", design), ("design_seed", design_seed),
             ("order", order), ("seeds", seeds), ("strategies", strategies),
             ("mutants", mutants), ("settings", fixed or None),
             ("output", os.fsdecode(rows_path) if rows_path else None),
             ("trajectories_output", os.fsdecode(trajectories_path) if trajectories_path else None)]
    given += [(flag, True) for flag, on in flags.items() if on]
    call = f"zantrel.{function}(" + ", ".join(
        f"{key}={value!r}" for key, value in given if value is not None) + ")"
    try:
        result = _zantrel.run_study(function, fixed, varied, text, name, runs_text, seed_text,
                                    _jobs(jobs), flags["trajectories"], flags["measures"],
                                    flags["strategy_counts"], rows_path, trajectories_path,
                                    flags["resume"], _round_calls(on_round), update,
                                    _text_option(design, "design"), design_seed_text,
                                    _text_option(order, "order"), flags["yes"], strategies,
                                    mutants_text, method, rounds_per_mix,
                                    _text_option(seeds, "seeds"), call, flags["overwrite"])
    except ValueError as error:
        message = str(error)
        if not message.startswith(("cannot resume from", "--design ")):
            raise
        raise ValueError(_in_python_words(message)) from None
    finally:
        close()
    study = Study(function != "batch", result)
    error = result["raised"]
    if error is None and result["failure"] is not None:
        kind, message = result["failure"]
        error = {"ValueError": ValueError}.get(kind, RuntimeError)(message)
    if error is not None:
        # What was done goes with the exception, and the files hold it too.
        error.partial = study
        if hasattr(error, "add_note"):
            kept = (result["kept"] if rows_path else
                    f"{len(study.runs)} of {study.points * study.runs_per_point} runs done; "
                    "with output=FILE they would be kept in a file to resume from too")
            error.add_note(f"zantrel: {kept}; the exception's .partial holds the runs done")
        raise error
    return study


def batch(runs: int, seed: Optional[int] = None, jobs: Optional[int] = None,
          trajectories: bool = False, *, measures: bool = False, strategy_counts: bool = False,
          on_round: Optional[Callable[[_run.RoundView], Any]] = None,
          output: Union[str, os.PathLike, None] = None,
          trajectories_output: Union[str, os.PathLike, None] = None, resume: bool = False,
          overwrite: bool = False, progress: Any = True, scenario: Union[str, int, None] = None,
          rounds: Optional[int] = None, **settings: Any) -> Study:
    """Many runs of one setting, as ``zantrel-cli batch``: run i uses the seed seed + i.

    Args:
        runs: the number of runs, from 1.
        seed: the seed of run 0; drawn from the operating system when None (or, to resume,
            taken from the file).
        jobs: worker threads (default: every core). The results do not depend on it.
        trajectories: also keep every run's group counts after every round.
        measures: add each round's measures to the trajectories (--measures).
        strategy_counts: add each round's strategy counts s1..s45 to them (--strategy-counts).
        on_round: a function called at every round end of every run with its RoundView (which
            names the run's point, run, seed and settings), on the run's thread under the GIL;
            what it returns is gathered in the result's measures, in the study's order whatever
            jobs is. An exception raised in it stops the study as Ctrl-C does.
        output: write the study CSV there row by row, as --output does.
        trajectories_output: write the trajectories there, as --trajectories FILE does.
        resume: continue the study from the rows that output (and trajectories_output) already
            hold, as --resume does: the result is the whole study, the files byte for byte
            those of a study never interrupted.
        overwrite: replace files that output and trajectories_output name. Without it (or
            resume) a file that holds something is refused with ValueError, where the command line
            replaces it.
        progress: True shows it where it can be seen (a widget bar in a notebook that can draw
            one, else text: a bar in a terminal, a line every 5 s elsewhere); "text" always as
            text, or a stream to write the text to; False shows none.
        scenario, rounds, **settings: as for run().

    The GIL is released while the runs go on. Ctrl-C, or any exception, stops the study after
    the runs under way; the exception raised carries what was done as ``.partial`` (a Study),
    and the files written so far are complete rows that resume=True continues.
    """
    return _study("batch", [], None, runs, seed, jobs, trajectories, measures, strategy_counts,
                  on_round, output, trajectories_output, resume, progress, scenario, rounds,
                  settings, overwrite=overwrite)


def _variations(vary: Mapping[str, Any]) -> list:
    """--vary texts NAME=VALUES from a dict of lists or of strings."""
    texts = []
    for name, values in vary.items():
        if not isinstance(name, str):
            raise TypeError(f"vary= takes setting names as keys, not {_settings.kind(name)}")
        _settings.text(name, "vary")
        if isinstance(values, str):
            texts.append(f"{name}={_settings.text(values, name)}")
            continue
        if not isinstance(values, Iterable):
            raise TypeError(_settings.message(
                f"vary={{{name!r}: ...}} takes a list of values or a text V1,V2,... or "
                f"FROM:STEP:TO, not {_settings.kind(values)}"))
        parts = [_settings.value_text(name, value, "+") for value in values]
        if name in ("stop", "start"):
            parts = [part.replace(",", "+") for part in parts]
        texts.append(f"{name}={','.join(parts)}")
    return texts


def _experiment_text(path: Union[str, os.PathLike]) -> tuple:
    """An experiment file's text and name, read with the bound the command line keeps."""
    limit = 1 << 20
    name = _file_name(path, "experiment=")

    def refusal(reason: str) -> ValueError:
        return ValueError(_settings.message(f"cannot read the experiment file \"{name}\": {reason}"))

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
        raise refusal("it is larger than 1 MiB, too large for an experiment file")
    return data.decode("utf-8", errors="surrogateescape"), name


def sweep(vary: Union[Mapping[str, Any], str, os.PathLike, None] = None,
          runs: Optional[int] = None, seed: Optional[int] = None, jobs: Optional[int] = None,
          trajectories: bool = False, *, experiment: Union[str, os.PathLike, None] = None,
          design: Optional[str] = None, design_seed: Optional[int] = None,
          order: Optional[str] = None, seeds: Optional[str] = None, measures: bool = False,
          strategy_counts: bool = False,
          on_round: Optional[Callable[[_run.RoundView], Any]] = None,
          output: Union[str, os.PathLike, None] = None,
          trajectories_output: Union[str, os.PathLike, None] = None, resume: bool = False,
          overwrite: bool = False, progress: Any = True, yes: bool = False,
          scenario: Union[str, int, None] = None,
          rounds: Optional[int] = None, **settings: Any) -> Study:
    """Runs over a grid of settings, as ``zantrel-cli sweep``: every point runs the seeds
    seed..seed+runs-1 (seeds="common", a grid's default), or each point its own
    (seeds="independent", a design's default).

    The arguments that batch() takes too (seed, jobs, trajectories, measures, strategy_counts,
    on_round, output, trajectories_output, resume, overwrite, progress, scenario, rounds and the
    settings) are as for batch(), and override what an experiment file says.

    Args:
        vary: {name: values}, values a list ([1.5, 2, 2.5]) or the command line's text
            ("1:0.5:3" for FROM:STEP:TO, "1.5,2,2.5"); the grid is the product, the last name
            varying fastest. Or the path of a TOML experiment file (as experiment=).
        runs: runs per point (from the experiment file when it gives them).
        experiment: a TOML experiment file, as ``zantrel-cli sweep FILE`` reads it.
        yes: run a sweep of more than 1,000,000 runs in all, which is refused without it (as
            the command line's --yes).
        design: "lhs:N", "sobol:N" or "saltelli:N" (as --design): sample the intervals of vary,
            given as "FROM:TO" ({"benefit": "1:5", "selection": "1:10"}), instead of a grid;
            sensitivity() reads a saltelli design's study.
        design_seed: the seed of the design's points (default: seed).
        order: "by-point" or "interleaved" (default: interleaved for a design).
        seeds: "common" (run i of every point with seed + i, so that points compare run by run)
            or "independent" (run i of point p with seed + p x 2^32 + i, the base point's in a
            saltelli design); default: independent for a design, common for a grid.
    """
    if isinstance(vary, (str, bytes, os.PathLike)):
        if experiment is not None:
            raise TypeError("sweep() got an experiment file twice: as vary= and experiment=")
        vary, experiment = None, vary
    if vary is not None and not isinstance(vary, Mapping):
        raise TypeError(f"vary= takes a dict of setting names to values, not "
                        f"{_settings.kind(vary)}")
    texts = _variations(vary or {})
    loaded = _experiment_text(experiment) if experiment is not None else None
    return _study("sweep", texts, loaded, runs, seed, jobs, trajectories, measures,
                  strategy_counts, on_round, output, trajectories_output, resume, progress,
                  scenario, rounds, settings, design=design, design_seed=design_seed,
                  order=order, yes=yes, seeds=seeds, overwrite=overwrite)


def read_study(path: Union[str, bytes, os.PathLike, Sequence[Union[str, bytes, os.PathLike]]]):
    """The rows of study CSVs written by ``batch`` or ``sweep`` (``--output``) as a DataFrame,
    read and checked by the library's reader, in the study's order (point, run) whatever the
    order of the files, with the dtypes of Study.runs. Several files (the parts of a sharded
    study) are merged; runs that they leave out or hold twice are reported with a warning. The
    rows of an invasion study give an Invasion, with .pairs, .stationary and .runs as
    invasion() gives them.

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
                        f"them, not {_settings.kind(path)}")
    # The file system's bytes of each name, so that any name a folder can hold is read.
    result = _zantrel.read_study([os.fsencode(_file_name(p, "read_study()")) for p in paths])
    for problem in result["problems"]:
        warnings.warn(problem, UserWarning, stacklevel=2)
    # An invasion study's rows come with its tables, as invasion() gives them.
    from . import _invasion

    tables = _invasion.tables_of(result["rows"])
    if tables is not None:
        return _invasion.Invasion(result["rows"], tables)
    return _frame(result["rows"])
