"""The example that sums the small-mutation limit by group: of sampled rounds, its chain and
resamples must be the program's, so that a group's share is the sum of the program's shares and
its interval comes out of resamples like the program's."""

import os
import sys

import numpy as np
import pytest

import zantrel

sys.path.insert(0, os.path.join(os.environ["ZANTREL_SOURCE_DIR"], "examples", "python"))
import group_shares  # noqa: E402


@pytest.fixture(scope="module")
def sampled(tmp_path_factory):
    path = tmp_path_factory.mktemp("groups") / "rounds.csv"
    zantrel.invasion(strategies=[1, 21, 25, 41, 45], method="rounds", rounds_per_mix=30, seed=7,
                     agents=10, iterations=10, update="moran", observation=0.5,
                     output=path, progress=False)
    return path


# Each strategy its own group: the estimates must be the program's shares to rounding, and the
# intervals, from other draws of the same resampling, within 0.15 of the program's interval's
# width of its ends (seen: within 0.05; shares of 6 % to 53 % here).
def test_sampled_rounds_give_the_programs_shares(sampled):
    study = zantrel.read_study(sampled)
    names = sorted(int(name) for name in study.stationary["strategy"])
    share, low, high = group_shares.sampled_group_shares(study, names, np.eye(len(names)))
    np.testing.assert_allclose(share, study.stationary["share"], rtol=0, atol=1e-12)
    width = (study.stationary["high"] - study.stationary["low"]).to_numpy()
    assert np.all(np.abs(low - study.stationary["low"]) <= 0.15 * width)
    assert np.all(np.abs(high - study.stationary["high"]) <= 0.15 * width)
    assert np.all(low <= share) and np.all(share <= high)


def test_groups_sum_their_strategies(sampled):
    study = zantrel.read_study(sampled)
    shares = dict(zip(study.stationary["strategy"], study.stationary["share"]))
    rows = {name: (share, low, high) for name, share, low, high in
            group_shares.group_shares(sampled)}
    assert rows.keys() == {"NonCoop", "C_Alt 10.0", "I_Alt 10.0"}
    assert rows["C_Alt 10.0"][0] == pytest.approx(shares[21] + shares[25], abs=1e-12)
    assert rows["I_Alt 10.0"][0] == pytest.approx(shares[41] + shares[45], abs=1e-12)
    assert sum(share for share, _, _ in rows.values()) == pytest.approx(1, abs=1e-12)
    for share, low, high in rows.values():
        assert low <= share <= high and low < high
