"""The Python module's cost: a batch from Python against `zantrel-cli batch` for the same study
(the same runs, the same rows written into a file, the same summary), timed in turn so that a machine whose speed drifts affects both
alike; and what on_round costs per round.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_batch.py build/cli/zantrel-cli [PAIRS]
    environment: RUNS (200), JOBS (2), ROUNDS (50), SEED (1)
"""

import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

import zantrel

cli = sys.argv[1]
pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
runs = int(os.environ.get("RUNS", 200))
jobs = int(os.environ.get("JOBS", 2))
rounds = int(os.environ.get("ROUNDS", 50))
seed = int(os.environ.get("SEED", 1))


# CPU time (every thread's, user and system) as well as wall time: on a machine shared with other
# work the wall time measures the others too.
def python_batch() -> tuple:
    wall, cpu = time.perf_counter(), time.process_time()
    zantrel.batch(runs=runs, seed=seed, jobs=jobs, rounds=rounds, progress=False,
                  output=os.path.join(scratch, "python-rows.csv"))
    return time.perf_counter() - wall, time.process_time() - cpu


def children_cpu() -> float:
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def cli_batch(rows: str) -> tuple:
    wall, cpu = time.perf_counter(), children_cpu()
    subprocess.run([cli, "batch", "--runs", str(runs), "--seed", str(seed), "--jobs", str(jobs),
                    "--rounds", str(rounds), "--output", rows], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - wall, children_cpu() - cpu


print(f"batch of {runs} runs, {rounds} rounds, jobs {jobs}: Python / zantrel-cli")
wall_ratios, cpu_ratios = [], []
with tempfile.TemporaryDirectory() as scratch:
    rows = os.path.join(scratch, "rows.csv")
    for pair in range(pairs):
        python, command = python_batch(), cli_batch(rows)
        wall_ratios.append(python[0] / command[0])
        cpu_ratios.append(python[1] / command[1])
        print(f"  pair {pair + 1}: wall {python[0]:.3f} s / {command[0]:.3f} s = "
              f"{wall_ratios[-1]:.3f}, CPU {python[1]:.3f} s / {command[1]:.3f} s = "
              f"{cpu_ratios[-1]:.3f}")
print(f"median ratio: wall {statistics.median(wall_ratios):.3f}, "
      f"CPU {statistics.median(cpu_ratios):.3f}")

# on_round: the same run with a function that returns at once, and with none; the difference per
# round is what calling it costs (the view's arrays made, the GIL taken, the value kept), in CPU
# time.
# Rounds of one iteration, so that the model's own work does not drown the call's cost in noise.
run_rounds = 20000
settings = dict(seed=seed, rounds=run_rounds, stop="none", iterations=1)
costs = []
for repetition in range(pairs):
    start = time.process_time()
    zantrel.run(**settings)
    bare = time.process_time() - start
    start = time.process_time()
    zantrel.run(on_round=lambda view: None, **settings)
    called = time.process_time() - start
    costs.append((called - bare) / run_rounds)
    print(f"  run of {run_rounds} rounds of 1 iteration: {bare:.3f} s bare, {called:.3f} s "
          f"with on_round, {costs[-1] * 1e6:.1f} us per round")
print(f"on_round costs {statistics.median(costs) * 1e6:.1f} us per round (median)")
