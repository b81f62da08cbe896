"""zantrel-cli as the tests call it: the program built beside the module."""

import os
import signal
import subprocess
import sys
import time

CLI = os.environ["ZANTREL_CLI"]
SOURCE = os.environ["ZANTREL_SOURCE_DIR"]


def cli(*args, check=True):
    done = subprocess.run([CLI, *args], capture_output=True, text=True)
    if check and done.returncode != 0:
        raise AssertionError(f"zantrel-cli {' '.join(args)} failed: {done.stderr}")
    return done


def interrupted(program, *args, after=1.0):
    """What a Python program prints when Ctrl-C reaches it `after` seconds after it printed
    "started"."""
    process = subprocess.Popen([sys.executable, "-c", program, *args], stdout=subprocess.PIPE,
                               text=True, env=os.environ)
    try:
        assert process.stdout.readline().strip() == "started"
        time.sleep(after)
        process.send_signal(signal.SIGINT)
        output, _ = process.communicate(timeout=30)
    finally:
        process.kill()
    return output
