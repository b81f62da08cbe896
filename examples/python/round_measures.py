"""A measure of one's own at every round end: the share of its endowment that each family gave,
through on_round, collected as a DataFrame.

    python3 examples/python/round_measures.py
"""

import numpy as np

import zantrel

FAMILIES = {"NonCoop": (1, 5), "C_Alt": (6, 25), "I_Alt": (26, 45)}
ENDOWMENT = 10.0


def share_given(view: zantrel.RoundView) -> dict:
    shares = {}
    for family, (first, last) in FAMILIES.items():
        members = (view.played_strategy >= first) & (view.played_strategy <= last)
        count = int(members.sum())
        # What the family gave over the round, of what it held: count x iterations x 10.0.
        shares[family] = (view.given[members].sum() / (count * view.iterations * ENDOWMENT)
                          if count else np.nan)
    shares["mean payoff"] = view.payoff.mean()
    return shares


result = zantrel.run(scenario="C/I_Alt", rounds=50, seed=42, on_round=share_given)
print(result)
print(result.measures.round(3).to_string())
