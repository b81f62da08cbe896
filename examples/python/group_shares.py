"""The small-mutation limit of invasion studies summed by group, each sum with its 95 % interval.

`zantrel-cli invasion` gives each strategy's stationary share with a parametric-bootstrap
interval; a group's share is the sum of its strategies', whose interval this script finds the same
way: 2,000 resamples, each drawing every ordered pair's fixations anew from the binomial of its
runs and its rho drawn towards 1/2 by half a run, (fixed + 1/2) / (runs + 1), as the program
draws them, and the 2.5th and 97.5th nearest-rank percentiles of the resampled sums (from its own
fixed seed, so the same rows give the same intervals). The resamples take the pairs for
independent: a study of runs to fixation whose pairs took common seeds gets its sums without
intervals.

A study of sampled rounds (`--method rounds`) is resampled as the program resamples it: 1,000
times, each drawing for every mix of every pair as many of its rounds as it has, with
replacement, over the rounds in the order of their seeds, and each resample's rho both ways from
the chain's formula. The draws are this script's own (seed 1), so a group's interval is not made
of the very resamples of the program's, though the shares themselves are the program's.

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


ROUND_RESAMPLES = 1000


def chain_fixation(gain, loss):
    """rho of one mutant both ways from T+(k) and T-(k), k = 1..N-1 (the last axis), in logs so
    that long products neither overflow nor vanish; a count that cannot move on gives 0."""
    with np.errstate(divide="ignore", invalid="ignore"):
        up = np.where(gain > 0, np.log(loss) - np.log(gain), np.inf)
        down = np.where(loss > 0, np.log(gain) - np.log(loss), np.inf)
    def fixation(logs):
        paths = np.cumsum(logs, axis=-1)
        top = np.max(paths, axis=-1, keepdims=True)
        with np.errstate(invalid="ignore"):
            total = np.where(np.isinf(top[..., 0]), top[..., 0],
                             top[..., 0] + np.log(np.exp(paths - top).sum(axis=-1)))
        return np.exp(-np.logaddexp(0.0, total))
    return fixation(up), fixation(down[..., ::-1])


def sampled_group_shares(study, names, member):
    index = {name: k for k, name in enumerate(names)}
    rows = study.runs.sort_values("seed")
    random = np.random.default_rng(1)
    estimate = np.zeros((len(names), len(names)))
    resampled = np.zeros((ROUND_RESAMPLES, len(names), len(names)))
    for (low, high), pair in rows.groupby(["resident", "mutant"], sort=True):
        gains, losses, drawn_gains, drawn_losses = [], [], [], []
        for _, mix in pair.groupby("mutants", sort=True):
            plus, minus = mix["p_plus"].to_numpy(), mix["p_minus"].to_numpy()
            gains.append(plus.mean())
            losses.append(minus.mean())
            picks = random.integers(0, len(plus), size=(ROUND_RESAMPLES, len(plus)))
            drawn_gains.append(plus[picks].mean(axis=1))
            drawn_losses.append(minus[picks].mean(axis=1))
        a, b = index[low], index[high]
        estimate[a, b], estimate[b, a] = chain_fixation(np.array(gains), np.array(losses))
        resampled[:, a, b], resampled[:, b, a] = chain_fixation(np.array(drawn_gains).T,
                                                                np.array(drawn_losses).T)
    sums = np.array([member @ stationary(rho) for rho in resampled])
    ordered = np.sort(sums, axis=0)
    low = ordered[int(np.ceil(0.025 * ROUND_RESAMPLES)) - 1]
    high = ordered[int(np.ceil(0.975 * ROUND_RESAMPLES)) - 1]
    return member @ stationary(estimate), low, high


def group_shares(path):
    study = zantrel.read_study(path)
    if study.method != "runs":
        names = sorted(int(name) for name in study.stationary["strategy"])
        groups = sorted({(name - 1) // 5 + 1 for name in names})
        member = np.array([[(name - 1) // 5 + 1 == g for name in names] for g in groups])
        estimate, low, high = sampled_group_shares(study, names, member)
        return [(zantrel.GROUP_NAMES[g - 1], estimate[k], low[k], high[k])
                for k, g in enumerate(groups)]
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
