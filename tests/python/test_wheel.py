"""The wheel, built offline with Debian's build tools from this build's module
(python3 -m build --no-isolation), installed into a fresh virtual environment that takes numpy
and pandas from Debian, and used there: its metadata, a run and a batch with the bytes of
zantrel-cli, and the example notebook on the installed module."""

import json
import os
import pathlib
import subprocess
import sys
import zipfile

import pytest

SOURCE = pathlib.Path(os.environ["ZANTREL_SOURCE_DIR"])
CLI = os.environ["ZANTREL_CLI"]
MODULE = pathlib.Path(os.environ["PYTHONPATH"]) / "zantrel"
# Nothing of the build folder or the user's site on the path of the environment's Python.
CLEAN = {name: value for name, value in os.environ.items()
         if name not in ("PYTHONPATH", "PYTHONHOME")} | {"PYTHONNOUSERSITE": "1"}


def built_version():
    return subprocess.run(["/usr/bin/python3", "-c", "import zantrel; print(zantrel.__version__)"],
                          capture_output=True, text=True, check=True,
                          env={**CLEAN, "PYTHONPATH": str(MODULE.parent)}).stdout.strip()


@pytest.fixture(scope="module")
def wheel(tmp_path_factory):
    folder = tmp_path_factory.mktemp("wheel")
    subprocess.run(["/usr/bin/python3", "-m", "build", "--no-isolation", "--wheel", "--outdir",
                    str(folder / "dist"), str(SOURCE)], check=True, capture_output=True,
                   env={**CLEAN, "ZANTREL_PREBUILT_MODULE_DIR": str(MODULE),
                        "ZANTREL_PIP_BUILD_DIR": str(folder / "build")})
    (found,) = (folder / "dist").glob("zantrel-*.whl")
    return found


@pytest.fixture(scope="module")
def venv(wheel, tmp_path_factory):
    root = tmp_path_factory.mktemp("venv")
    subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", str(root)],
                   check=True, env=CLEAN)
    subprocess.run([str(root / "bin/pip"), "install", "--no-index", "--no-build-isolation",
                    str(wheel)], check=True, capture_output=True, env=CLEAN)
    return root


def in_venv(venv, code, cwd):
    return subprocess.run([str(venv / "bin/python"), "-c", code], capture_output=True, text=True,
                          check=True, cwd=cwd, env=CLEAN).stdout


def cli(*arguments):
    return subprocess.run([CLI, *arguments], capture_output=True, text=True, check=True).stdout


def test_the_wheel_holds_the_module_its_stubs_its_licence_and_its_version(wheel):
    version = built_version()
    python = f"cp{sys.version_info.major}{sys.version_info.minor}"
    assert wheel.name == f"zantrel-{version}-{python}-{python}-linux_x86_64.whl"
    with zipfile.ZipFile(wheel) as archive:
        names = set(archive.namelist())
        metadata = archive.read(f"zantrel-{version}.dist-info/METADATA").decode()
    for name in ("__init__.py", "__init__.pyi", "py.typed", "_study.py", "_run.py"):
        assert f"zantrel/{name}" in names
    assert any(name.startswith("zantrel/_zantrel.") and name.endswith(".so") for name in names)
    assert f"zantrel-{version}.dist-info/LICENSE" in names
    for line in (f"Version: {version}", "License: Apache-2.0", "Requires-Dist: numpy",
                 "Requires-Dist: pandas"):
        assert line in metadata.splitlines()


def test_installed_it_runs_and_batches_as_zantrel_cli(venv, tmp_path):
    # The system's Python has no zantrel: what runs below is the environment's.
    system = subprocess.run(["/usr/bin/python3", "-c", "import zantrel"], capture_output=True,
                            cwd=tmp_path, env=CLEAN)
    assert system.returncode != 0
    shown = json.loads(in_venv(venv, """
import importlib.metadata, json, zantrel
print(json.dumps({
    "file": zantrel.__file__, "version": zantrel.__version__,
    "metadata": importlib.metadata.version("zantrel"),
    "run": zantrel.run(seed=7, rounds=20, scenario="C_Alt").to_csv(agents=True, payoffs=True),
    "batch": zantrel.batch(runs=4, seed=1, rounds=10, jobs=2, progress=False).summary_text,
}))
""", tmp_path))
    assert shown["file"].startswith(str(venv))
    assert shown["version"] == shown["metadata"] == built_version()
    assert shown["run"] == cli("run", "--seed", "7", "--rounds", "20", "--scenario", "C_Alt",
                               "--agents", "--payoffs")
    assert shown["batch"] == cli("batch", "--runs", "4", "--seed", "1", "--rounds", "10",
                                 "--jobs", "2")


def test_the_example_notebook_runs_on_the_installed_module(venv, tmp_path):
    kernel = "zantrel-wheel-test"
    subprocess.run([str(venv / "bin/python"), "-m", "ipykernel", "install", "--prefix",
                    str(venv), "--name", kernel], check=True, capture_output=True, env=CLEAN)
    subprocess.run([str(venv / "bin/python"), "-m", "nbconvert", "--to", "notebook", "--execute",
                    f"--ExecutePreprocessor.kernel_name={kernel}", "--output-dir", str(tmp_path),
                    "--output", "executed.ipynb", str(SOURCE / "examples/python/study.ipynb")],
                   check=True, capture_output=True, cwd=tmp_path,
                   env={**CLEAN, "JUPYTER_PATH": str(venv / "share/jupyter"),
                        "PYDEVD_DISABLE_FILE_VALIDATION": "1"})
    executed = json.loads((tmp_path / "executed.ipynb").read_text())
    first = next(cell for cell in executed["cells"] if cell["cell_type"] == "code")
    printed = "".join("".join(output["text"]) for output in first["outputs"]
                      if output.get("name") == "stdout")
    assert printed == built_version() + "\n"
