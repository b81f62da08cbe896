"""The small-mutation limit of invasion studies summed by group, each sum with its 95 % interval.

`zantrel-cli invasion` gives each strategy's stationary share with a parametric-bootstrap
interval; a group's share is the sum of its strategies', whose interval this script finds the same
way: 2,000 resamples, each drawing every ordered pair's fixations anew from the binomial of its
runs and its rho drawn towards 1/2 by half a run, (fixed + 1/2) / (runs + 1), as the program
draws them, and the 2.5th and 97.5th nearest-rank percentiles of the resampled sums (from its own
fixed seed, so the same rows give the same intervals). The resamples take the pairs for
independent: a study of runs to fixation whose pairs took common seeds gets its sums without
intervals.

    python3 examples/python/group_shares.py invasion.csv [more.csv ...]
"""

import sys

import numpy as np

import zantrel

RESAMPLES = 2000


def stationary(rho):
    """The stationary distribution of the chain T(r -> m) = rho(r -> m) / (S - 1)."""
    count = len(rho)
    moves = rho / (count - 1)
    np.fill_diagonal(moves, 0.0)
    chain = moves + np.diag(1.0 - moves.sum(axis=1))
    system = np.vstack([chain.T - np.eye(count), np.ones(count)])
    target = np.zeros(count + 1)
    target[-1] = 1.0
    shares, *_ = np.linalg.lstsq(system, target, rcond=None)
    return shares


def group_shares(path):
    study = zantrel.read_study(path)
    if study.method != "runs":
        raise SystemExit(f"{path}: sampled rounds; this script sums the stationary shares of runs")
    pairs = study.pairs
    names = sorted({*pairs["resident"], *pairs["mutant"]})  # strategy ids
    index = {name: k for k, name in enumerate(names)}
    runs = np.zeros((len(names), len(names)), dtype=np.int64)
    fixed = np.zeros_like(runs)
    for row in pairs.itertuples():
        runs[index[row.resident], index[row.mutant]] = row.runs
        fixed[index[row.resident], index[row.mutant]] = row.fixed
    rho = np.divide(fixed, runs, out=np.zeros(runs.shape), where=runs > 0)
    groups = sorted({(name - 1) // 5 + 1 for name in names})
    member = np.array([[(name - 1) // 5 + 1 == g for name in names] for g in groups])
    estimate = member @ stationary(rho)
    if study.intervals:
        drawn = (fixed + 0.5) / (runs + 1.0)
        random = np.random.default_rng(1)
        sums = np.array([member @ stationary(random.binomial(runs, drawn) / np.maximum(runs, 1))
                         for _ in range(RESAMPLES)])
        ordered = np.sort(sums, axis=0)
        low = ordered[int(np.ceil(0.025 * RESAMPLES)) - 1]
        high = ordered[int(np.ceil(0.975 * RESAMPLES)) - 1]
    else:
        low = high = np.full(len(groups), np.nan)
    return [(zantrel.GROUP_NAMES[g - 1], estimate[k], low[k], high[k])
            for k, g in enumerate(groups)]


if __name__ == "__main__":
    for path in sys.argv[1:]:
        print(path)
        for name, share, low, high in group_shares(path):
            print(f"  {name:<12} {100 * share:5.1f} %  {100 * low:5.1f}..{100 * high:5.1f}")
