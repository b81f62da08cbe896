"""How much must a gift be worth to its receiver for giving to win? A sweep over the benefit in
"C/I_Alt", the runs as a DataFrame, the share of runs each family wins per benefit, and a figure.

    python3 examples/python/benefit_sweep.py [FIGURE.png]
"""

import sys

import matplotlib

matplotlib.use("Agg")  # no display needed: the figure goes to a file
import matplotlib.pyplot as plt

import zantrel

figure_path = sys.argv[1] if len(sys.argv) > 1 else "benefit.png"

study = zantrel.sweep(vary={"benefit": [1.0, 1.2, 1.6, 2.0]}, runs=10, seed=1, rounds=50,
                      scenario="C/I_Alt", progress=False)
runs = study.runs

# The group with the most agents at the end of each run (the first of a tie), and its family.
groups = [f"g{g}" for g in range(1, 10)]
winner = runs[groups].idxmax(axis=1).str[1:].astype(int)
runs["family"] = winner.map(lambda g: "NonCoop" if g == 1 else "C_Alt" if g <= 5 else "I_Alt")

shares = (runs.groupby("benefit")["family"].value_counts(normalize=True)
          .unstack(fill_value=0.0).reindex(columns=["NonCoop", "C_Alt", "I_Alt"], fill_value=0.0))
print(shares.round(2).to_string())

axes = shares.plot(marker="o", figsize=(6, 4))
axes.set_xlabel("benefit of a gift to its receiver")
axes.set_ylabel("share of runs won")
axes.set_title(f"C/I_Alt, {study.runs_per_point} runs per benefit, seeds from {study.seed}")
plt.tight_layout()
plt.savefig(figure_path)
print(f"figure: {figure_path}")
