"""`cmake --install` into a prefix: the files where their tools look for them, and the installed
programs, which find their plugins below the prefix."""

import os
import pathlib
import subprocess

import pytest

from installed_files import expected_files, files_below

BUILT = pathlib.Path(os.environ["ZANTREL_VERSION_FILE"]).read_text().strip()


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    root = tmp_path_factory.mktemp("prefix")
    subprocess.run(["cmake", "--install", os.environ["ZANTREL_BUILD_DIR"], "--prefix", str(root)],
                   check=True, capture_output=True)
    return root


def test_the_prefix_holds_what_an_installation_holds(prefix):
    assert files_below(prefix) == expected_files("site-functions", ["LICENSE", "CHANGELOG.md"])


def test_the_installed_programs_run_and_draw_with_the_installed_plugin(prefix, tmp_path):
    for program in ("zantrel", "zantrel-cli"):
        shown = subprocess.run([str(prefix / "bin" / program), "--version"], capture_output=True,
                               text=True, check=True).stdout
        assert shown == f"{program} {BUILT}\n"
    picture = tmp_path / "run.png"
    subprocess.run([str(prefix / "bin/zantrel-cli"), "run", "--seed", "2", "--rounds", "3",
                    "--png", str(picture)], check=True, capture_output=True,
                   env={**os.environ, "QT_QPA_PLATFORM": "offscreen"})
    assert picture.read_bytes().startswith(b"\x89PNG")


def test_man_finds_every_page_below_the_prefix(prefix):
    for page in ("zantrel", "zantrel-cli", "zantrel-cli-sweep"):
        found = subprocess.run(["man", "-M", str(prefix / "share/man"), "-w", page],
                               capture_output=True, text=True, check=True).stdout.strip()
        assert found == str(prefix / f"share/man/man1/{page}.1.gz")
