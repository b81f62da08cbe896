"""Fuzzes the Python module's conversion of its arguments: run, batch, sweep (of a grid or a
design), invasion, sensitivity and read_study called with values drawn from the saved ones
(CORPUS_DIR/values.txt, one Python expression a line) and mutations of them, under settings, the
scenario, rounds, seed, runs, jobs, vary, a design's options, flags, strategies, mutants,
outcomes and paths.

Each call must succeed or raise TypeError or ValueError with the module's own message; anything
else (another exception, a codec's error, the compiled part's "incompatible function arguments",
a warning such as numpy's deprecations, a crash, a wait of more than 20 s) is a fault.
Runs stop at their first round end and studies are one round of one iteration, so that an
accepted value costs little.

    python3 tests/python/argument_fuzz.py CORPUS_DIR [--cases N] [--seconds S] [--seed K]
"""

import argparse
import decimal  # noqa: F401 (the saved values use it)
import faulthandler
import fractions  # noqa: F401
import os
import pathlib
import random
import sys
import tempfile
import time
import warnings

import numpy as np

import zantrel


class Stop(Exception):
    """Raised at the first round end: the run's arguments were taken."""


def stop(view):
    raise Stop()


NAMES = list(zantrel.SETTING_NAMES)


def saved_values(corpus):
    namespace = {"np": np, "decimal": decimal, "fractions": fractions, "pathlib": pathlib}
    lines = (pathlib.Path(corpus) / "values.txt").read_text().splitlines()
    return [eval(line, namespace) for line in lines if line.strip()]  # noqa: S307 (our own file)


def mutate(rng, value):
    """A saved value, or a text changed in a way that parsers treat specially."""
    if not isinstance(value, str) or rng.random() < 0.4:
        return value
    pieces = ["\0", "\x1b", "\n", " ", "e", "-", "+", ".", ",", ":", "1", "9" * 40, "\ud800", "\u00e9",
              "_"]
    at = rng.randrange(len(value) + 1)
    return value[:at] + rng.choice(pieces) + value[at + rng.randrange(3):]


def case(rng, values, folder):
    """A call as (label, function of no arguments)."""
    pick = lambda: mutate(rng, rng.choice(values))  # noqa: E731
    kind = rng.choice(["run", "run", "batch", "sweep", "design", "invasion", "sensitivity",
                       "read_study"])
    # Never both agents and iterations from the values: one round of 10,000 agents is quick, one
    # of 100,000 iterations too, the two together are not.
    names = rng.sample([n for n in NAMES if n != rng.choice(["agents", "iterations"])],
                       rng.randrange(1, 3))
    settings = {name: pick() for name in names}
    settings.setdefault("iterations", 1)
    if kind == "run":
        fixed = {"scenario": pick()} if rng.random() < 0.3 else {}
        if rng.random() < 0.3:
            fixed["rounds"] = pick()
        seed = pick() if rng.random() < 0.4 else 1
        return (f"run(seed={seed!r:.80}, {fixed!r:.200}, {settings!r:.300})",
                lambda: zantrel.run(seed=seed, on_round=stop, **fixed, **settings))
    if kind in ("batch", "sweep"):
        runs = pick() if rng.random() < 0.3 else 1
        if isinstance(runs, int) and not isinstance(runs, bool) and 1 < runs < 2 ** 64:
            runs = 2  # a value that is taken would be that many runs
        jobs = pick() if rng.random() < 0.2 else 1
        if isinstance(jobs, int) and not isinstance(jobs, bool) and jobs > 4:
            jobs = 2
        if kind == "batch":
            return (f"batch(runs={runs!r:.80}, jobs={jobs!r:.80}, {settings!r:.300})",
                    lambda: zantrel.batch(runs, seed=1, jobs=jobs, rounds=1, progress=False,
                                          **settings))
        vary = {rng.choice(NAMES + ["x"]): [pick() for _ in range(rng.randrange(1, 3))]}
        return (f"sweep(vary={vary!r:.300}, runs={runs!r:.80}, {settings!r:.300})",
                lambda: zantrel.sweep(vary, runs=runs, seed=1, jobs=jobs, rounds=1,
                                      progress=False, **settings))
    if kind == "design":
        # A design's runs stop at their first round end, so that a design of a million points
        # costs its checks and a run, not a million runs.
        options = {name: pick() for name in ("design", "design_seed", "order", "resume", "yes")
                   if rng.random() < (0.9 if name == "design" else 0.3)}
        options.setdefault("seed", pick() if rng.random() < 0.2 else 1)
        vary = {rng.choice(NAMES + ["rounds", "x"]): pick() for _ in range(rng.randrange(1, 3))}
        return (f"sweep(vary={vary!r:.300}, {options!r:.300}, {settings!r:.200})",
                lambda: zantrel.sweep(vary, runs=1, jobs=1, rounds=1, progress=False,
                                      on_round=stop, **options, **settings))
    if kind == "invasion":
        options = {name: pick() for name in ("strategies", "mutants", "runs", "resume")
                   if rng.random() < (0.9 if name == "strategies" else 0.3)}
        if isinstance(options.get("runs"), int) and not isinstance(options["runs"], bool):
            options["runs"] = 1  # a value that is taken would be that many runs per pair
        options.setdefault("runs", 1)
        if options["runs"] is None:
            # Without runs a study samples rounds, 200 at every count of every pair unless told:
            # one round a count keeps the case to its checks and a few rounds.
            options["rounds_per_mix"] = 1
        return (f"invasion({options!r:.300})",
                lambda: zantrel.invasion(seed=1, jobs=1, rounds=1, iterations=1, progress=False,
                                         **options))
    if kind == "sensitivity":
        study = pick() if rng.random() < 0.5 else "s.csv"
        options = {name: pick() for name in ("outcomes", "trajectories") if rng.random() < 0.4}
        return (f"sensitivity({study!r:.200}, {options!r:.200})",
                lambda: zantrel.sensitivity(study, **options))
    path = pick()
    if isinstance(path, (str, bytes)) and rng.random() < 0.5:
        path = os.path.join(os.fsencode(folder) if isinstance(path, bytes) else folder, path)
    if rng.random() < 0.2:
        path = [path, os.path.join(folder, "h.csv")]
    return f"read_study({path!r:.300})", lambda: zantrel.read_study(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("corpus")
    parser.add_argument("--cases", type=int, default=2000)
    parser.add_argument("--seconds", type=float, default=5)
    parser.add_argument("--seed", type=int, default=1)
    options = parser.parse_args()
    values = saved_values(options.corpus)
    rng = random.Random(options.seed)
    faults = 0
    tried = 0
    with tempfile.TemporaryDirectory() as folder:
        os.chdir(folder)
        study = zantrel.batch(3, seed=1, rounds=3, progress=False)
        pathlib.Path("h.csv").write_text(study.to_csv())
        pathlib.Path(os.fsdecode(b"h\xff.csv")).write_text(study.to_csv())
        design = zantrel.sweep({"benefit": "1:3", "error": "0:0.2"}, runs=1, seed=1, rounds=2,
                               iterations=1, design="saltelli:3", progress=False)
        pathlib.Path("s.csv").write_text(design.to_csv())
        os.mkfifo("fifo.csv")
        values += ["fifo.csv", "/dev/null", folder, "/dev/zero"]
        deadline = time.monotonic() + options.seconds
        while tried < options.cases and time.monotonic() < deadline:
            label, call = case(rng, values, folder)
            tried += 1
            faulthandler.dump_traceback_later(20, exit=True)
            try:
                with warnings.catch_warnings():
                    warnings.simplefilter("error")
                    warnings.simplefilter("ignore", UserWarning)  # read_study's runs twice
                    call()
            except (Stop, TypeError, ValueError) as error:
                # The module's own message: not a codec's, nor the compiled part's signature.
                text = str(error)
                if not isinstance(error, Stop) and (
                        not text or isinstance(error, UnicodeError) or
                        "incompatible function arguments" in text):
                    faults += 1
                    if faults <= 5:
                        print(f"FAIL {label}: {type(error).__name__}: {text[:200]}")
            except Exception as error:  # noqa: BLE001 (any other is the fault looked for)
                faults += 1
                if faults <= 5:
                    print(f"FAIL {label}: {type(error).__name__}: {str(error)[:200]}")
            finally:
                faulthandler.cancel_dump_traceback_later()
    print(f"{'ok  ' if faults == 0 else 'FAIL'} {tried} calls (seed {options.seed}), "
          f"{faults} with a fault")
    return 0 if faults == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
