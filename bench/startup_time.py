#!/usr/bin/python3
"""Whole-process time of zantrel-cli commands that draw nothing: wall and CPU (user + system) of
each run, several runs, minimum and median. Start-up is most of what such a command costs, and a
user who starts one process per run pays it every time.

usage: bench/startup_time.py [ZANTREL_CLI] [RUNS]
"""
import os
import statistics
import subprocess
import sys
import time

CLI = sys.argv[1] if len(sys.argv) > 1 else "build/cli/zantrel-cli"
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 30

COMMANDS = [
    ["--version"],
    ["run", "--seed", "1", "--rounds", "1"],
    ["run", "--seed", "1", "--rounds", "50"],
]


def measure(arguments):
    """One process: its wall time and the CPU time it and its children used, in ms."""
    start = time.perf_counter()
    process = subprocess.Popen([CLI] + arguments, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(arguments)}: exit code {os.waitstatus_to_exitcode(status)}")
    return wall * 1000, (usage.ru_utime + usage.ru_stime) * 1000


def main():
    print(f"{CLI}, {RUNS} runs each; ms as minimum / median")
    for arguments in COMMANDS:
        measure(arguments)  # the first run fills the page cache
        walls, cpus = zip(*(measure(arguments) for _ in range(RUNS)))
        print(f"  {' '.join(arguments):32} wall {min(walls):6.1f} / {statistics.median(walls):6.1f}"
              f"   cpu {min(cpus):6.1f} / {statistics.median(cpus):6.1f}")


if __name__ == "__main__":
    main()
