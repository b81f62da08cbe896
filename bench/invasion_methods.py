"""The two methods of `zantrel-cli invasion` for the same interval width: runs to fixation against
sampled rounds, on a few pairs at 20 and at 100 agents, under the Moran death-birth process with
one event a round.

    PYTHONPATH=build/python /usr/bin/python3 bench/invasion_methods.py build/cli/zantrel-cli
    environment: JOBS (4), SEED (1), CASES (all, or a comma-separated list of their names)

Each study runs as its own process and is charged the CPU time (user and system, every thread)
that the process used, which on a shared machine measures this work alone better than wall time.
A study of runs covers both ordered pairs of its two strategies; each ordered pair is charged its
share of the CPU time by the rounds its runs played. Sampled rounds give both directions from the
same rounds, and each direction is charged all of them. The widths of both kinds of interval
shrink as one over the square root of what is spent (Wilson's for a share of runs, the
bootstrap's for a mean of rounds), so runs reach the width of the rounds' interval with their CPU
time times (runs' width / rounds' width) squared; the ratio is that over the rounds' CPU time.
Pairs whose fixation is 0 in either method (no run fixed, or a chance that cannot rise) have no
width to compare and are left out.
"""

import os
import resource
import subprocess
import sys
import tempfile

import zantrel

CLI = sys.argv[1]
JOBS = os.environ.get("JOBS", "4")
SEED = os.environ.get("SEED", "1")

# name, agents, iterations, pairs, runs per ordered pair, rounds per mix
CASES = [
    ("N20", 20, 30, ["1,22", "21,22"], 2000, 1000),
    ("N100", 100, 300, ["1,21", "21,23"], 200, 10),
]


def children_cpu() -> float:
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def study(arguments: list, output: str) -> float:
    before = children_cpu()
    subprocess.run([CLI, "invasion", *arguments, "--jobs", JOBS, "--seed", SEED, "--output",
                    output], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return children_cpu() - before


def main() -> None:
    wanted = os.environ.get("CASES")
    print("case  pair (resident>mutant)  runs: rho [width] CPU-s   rounds: rho [width] CPU-s   "
          "ratio")
    with tempfile.TemporaryDirectory() as scratch:
        for name, agents, iterations, pairs, runs, per_mix in CASES:
            if wanted and name not in wanted.split(","):
                continue
            model = ["--set", f"agents={agents}", "--set", f"iterations={iterations}", "--set",
                     "update=moran"]
            for pair in pairs:
                rounds_csv = os.path.join(scratch, "rounds.csv")
                runs_csv = os.path.join(scratch, "runs.csv")
                rounds_cpu = study(["--strategies", pair, "--method", "rounds",
                                    "--rounds-per-mix", str(per_mix), *model], rounds_csv)
                runs_cpu = study(["--strategies", pair, "--method", "runs", "--runs", str(runs),
                                  "--rounds", "10000000", *model], runs_csv)
                sampled = zantrel.read_study(rounds_csv).pairs.set_index(["resident", "mutant"])
                ran = zantrel.read_study(runs_csv)
                played = ran.runs.groupby("point")["rounds"].sum()
                for point, row in ran.pairs.iterrows():
                    key = (row["resident"], row["mutant"])
                    other = sampled.loc[key]
                    runs_width = row["rho_high"] - row["rho_low"]
                    rounds_width = other["rho_high"] - other["rho_low"]
                    cpu = runs_cpu * played.iloc[point] / played.sum()
                    line = (f"{name:5} {key[0]:>4}>{key[1]:<4}            "
                            f"{row['rho']:.4f} [{runs_width:.5f}] {cpu:8.1f}   "
                            f"{other['rho']:.4g} [{rounds_width:.5f}] {rounds_cpu:7.1f}   ")
                    if row["fixed"] == 0 or other["rho"] == 0 or rounds_width == 0:
                        print(line + "-")
                        continue
                    ratio = cpu * (runs_width / rounds_width) ** 2 / rounds_cpu
                    print(line + f"{ratio:,.0f}")
                sys.stdout.flush()


main()
