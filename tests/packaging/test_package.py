"""The Debian package that `make package` makes: its control fields, its files, lintian's verdict,
and the programs run from the package unpacked into a scratch folder (dpkg-deb -x), where they
give the bytes that the build's programs give and find their plugins in the package."""

import glob
import os
import pathlib
import re
import subprocess

import pytest

from installed_files import CLI, SOURCE, expected_files, files_below

NUMBER = os.environ["ZANTREL_PROJECT_VERSION"]
BUILT = pathlib.Path(os.environ["ZANTREL_VERSION_FILE"]).read_text().strip()
MPI = {**os.environ, "OMPI_ALLOW_RUN_AS_ROOT": "1", "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM": "1",
       "OMPI_MCA_btl_base_warn_component_unused": "0", "QT_QPA_PLATFORM": "offscreen"}


@pytest.fixture(scope="module")
def package():
    found = glob.glob(os.path.join(os.environ["ZANTREL_PACKAGE_DIR"], "zantrel_*.deb"))
    assert len(found) == 1, found
    return found[0]


@pytest.fixture(scope="module")
def unpacked(package, tmp_path_factory):
    root = tmp_path_factory.mktemp("unpacked")
    subprocess.run(["dpkg-deb", "-x", package, str(root)], check=True)
    return root


def field(package, name):
    return subprocess.run(["dpkg-deb", "--field", package, name], capture_output=True,
                          text=True, check=True).stdout.strip()


def test_the_control_fields_name_the_version_and_what_it_links(package):
    assert os.path.basename(package) == f"zantrel_{NUMBER}-1_amd64.deb"
    assert field(package, "Version") == f"{NUMBER}-1"
    depends = [entry.split()[0] for entry in field(package, "Depends").split(", ")]
    # Found by dpkg-shlibdeps in the programs and plugins, and the fonts they draw with.
    for needed in ("libc6", "libstdc++6", "libqt6widgets6", "libqt6charts6", "libqt6svg6",
                   "libopenmpi3", "libtomlplusplus3", "fonts-liberation", "fonts-lato",
                   "fonts-ipafont-gothic"):
        assert needed in depends
    assert field(package, "Section") == "science"


def test_it_holds_the_programs_plugins_pages_completions_and_examples(unpacked):
    assert files_below(unpacked) == {"usr/" + path for path in expected_files(
        "vendor-completions", ["changelog.gz", "changelog.Debian.gz"])}
    for program in ("usr/bin/zantrel", "usr/bin/zantrel-cli"):
        assert os.access(unpacked / program, os.X_OK)


def test_lintian_finds_no_error(package):
    done = subprocess.run(["lintian", "--no-tag-display-limit", package], capture_output=True,
                          text=True)
    print(done.stdout, done.stderr)
    errors = [line for line in done.stdout.splitlines() if line.startswith("E:")]
    assert errors == [] and done.returncode in (0, 1)


def test_the_desktop_entry_is_valid_and_opens_the_window(unpacked):
    entry = unpacked / "usr/share/applications/zantrel.desktop"
    subprocess.run(["desktop-file-validate", str(entry)], check=True)
    assert "\nExec=zantrel\n" in entry.read_text()


def run_both(unpacked, arguments, folder, environment=None, launcher=()):
    """The build's zantrel-cli and the package's, in two folders, with the same arguments."""
    results = []
    for name, program in (("build", CLI), ("package", str(unpacked / "usr/bin/zantrel-cli"))):
        work = folder / name
        work.mkdir()
        done = subprocess.run([*launcher, program, *arguments], cwd=work, capture_output=True,
                              env=environment or MPI, timeout=300)
        assert done.returncode == 0, done.stderr.decode()
        # A study's closing line tells its rate and time, which vary.
        stderr = re.sub(rb"[0-9.]+ runs/s, took [0-9hms ]+", b"R runs/s, took T", done.stderr)
        results.append((done.stdout, stderr, {path: (work / path).read_bytes()
                                                   for path in files_below(work)}))
    return results


# name, arguments, the launcher (mpirun for the cluster plugin)
RUNS = [
    ("version", ["--version"], ()),
    ("a run and its picture (the drawing plugin)",
     ["run", "--seed", "5", "--rounds", "10", "--agents", "--payoffs", "--png", "run.png"], ()),
    ("a batch on two ranks (the cluster plugin)",
     ["batch", "--runs", "4", "--seed", "3", "--rounds", "8", "--jobs", "1", "--output",
      "rows.csv"], ("mpirun", "-np", "2", "--oversubscribe")),
]


@pytest.mark.parametrize("arguments,launcher", [case[1:] for case in RUNS],
                         ids=[case[0] for case in RUNS])
def test_the_unpacked_program_gives_the_builds_bytes(unpacked, tmp_path, arguments, launcher):
    build, packaged = run_both(unpacked, arguments, tmp_path, launcher=launcher)
    assert packaged == build
    if arguments == ["--version"]:
        assert packaged[0].decode() == f"zantrel-cli {BUILT}\n"
    assert all(content for content in packaged[2].values())


def test_the_unpacked_program_finds_its_plugins_in_the_package(unpacked, tmp_path):
    # Without the package's drawing plugin, the unpacked program says where it looked.
    plugin = unpacked / "usr/lib/zantrel/zantrel-drawing.so"
    hidden = plugin.with_suffix(".hidden")
    plugin.rename(hidden)
    try:
        done = subprocess.run([str(unpacked / "usr/bin/zantrel-cli"), "run", "--seed", "1",
                               "--rounds", "1", "--png", str(tmp_path / "a.png")],
                              capture_output=True, text=True, env=MPI)
    finally:
        hidden.rename(plugin)
    assert done.returncode != 0
    assert f"looked in {unpacked}/usr/bin or {unpacked}/usr/lib/zantrel" in done.stderr


def test_every_manual_page_reads_without_warnings(unpacked):
    pages = sorted((unpacked / "usr/share/man/man1").glob("*.1.gz"))
    help_text = subprocess.run([CLI, "run", "--help"], capture_output=True, text=True,
                               check=True).stdout
    for page in pages:
        done = subprocess.run(["man", "--warnings", "-l", str(page)], capture_output=True,
                              text=True, env={**os.environ, "MANWIDTH": "100", "LC_ALL": "C.UTF-8"})
        assert done.returncode == 0 and done.stderr == "", (page.name, done.stderr)
        assert done.stdout.count("\n") > 10
        if page.name == "zantrel-cli-run.1.gz":
            shown = re.sub(r"\s+", " ", done.stdout.replace("\u2010\n", "").replace("-\n", "-"))
            for option in re.findall(r"^  (--[a-z-]+)", help_text, flags=re.M):
                assert option in shown
