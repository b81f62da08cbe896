"""The Debian package installed into this system with dpkg -i, used there, and removed with
dpkg -r (then purged), leaving nothing behind. It changes the system, so it runs only as root and only where
asked for (ZANTREL_SYSTEM_INSTALL_TESTS=1, as CI does on its own machine), and never over a
zantrel package already installed; elsewhere it is skipped (exit code 77) and says why."""

import glob
import os
import pathlib
import subprocess
import sys

SKIPPED = 77


def skip(reason):
    print(f"skipped: {reason}")
    sys.exit(SKIPPED)


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, **options)


def installed():
    status = run("dpkg-query", "-W", "-f=${db:Status-Status}", "zantrel").stdout
    return status not in ("", "not-installed")


def main():
    if os.environ.get("ZANTREL_SYSTEM_INSTALL_TESTS") != "1":
        skip("installs into this system: set ZANTREL_SYSTEM_INSTALL_TESTS=1 to run it "
             "(CI does)")
    if os.geteuid() != 0:
        skip("dpkg -i needs root")
    if installed():
        skip("a zantrel package is installed here already, which this test would replace")
    (package,) = glob.glob(os.path.join(os.environ["ZANTREL_PACKAGE_DIR"], "zantrel_*.deb"))
    built = pathlib.Path(os.environ["ZANTREL_VERSION_FILE"]).read_text().strip()

    failures = []

    def check(what, condition, detail=""):
        print(("ok   " if condition else "FAIL ") + what + (f": {detail}" if detail and not condition else ""))
        if not condition:
            failures.append(what)

    done = run("dpkg", "-i", package)
    check("dpkg -i installs it", done.returncode == 0, done.stderr)
    try:
        files = [line for line in run("dpkg", "-L", "zantrel").stdout.splitlines()
                 if os.path.isfile(line)]
        check("dpkg -L lists its files", "/usr/bin/zantrel-cli" in files, files)
        shown = run("/usr/bin/zantrel-cli", "--version").stdout
        check("zantrel-cli on the PATH names the build's version",
              shown == f"zantrel-cli {built}\n", shown)
        page = run("man", "-w", "zantrel-cli-sweep").stdout.strip()
        check("man finds the pages", page == "/usr/share/man/man1/zantrel-cli-sweep.1.gz", page)
        picture = run("/usr/bin/zantrel-cli", "run", "--seed", "3", "--rounds", "2", "--png",
                      "/tmp/zantrel-installed-check.png",
                      env={**os.environ, "QT_QPA_PLATFORM": "offscreen"})
        check("run --png draws with the installed plugin", picture.returncode == 0,
              picture.stderr)
        if os.path.exists("/tmp/zantrel-installed-check.png"):
            os.remove("/tmp/zantrel-installed-check.png")
    finally:
        done = run("dpkg", "-r", "zantrel")
        check("dpkg -r removes it", done.returncode == 0, done.stderr)
    left = [path for path in files if os.path.exists(path)]
    check("no file of it is left", left == [], left)
    # A package with a maintainer script stays known until purged, for its postrm.
    done = run("dpkg", "--purge", "zantrel")
    check("dpkg --purge forgets it", done.returncode == 0 and not installed(), done.stderr)
    print(f"{len(failures)} failed" if failures else "the package installs, runs and goes")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
