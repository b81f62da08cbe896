"""Builds the Python module `zantrel` with the project's own CMake, for pip or a wheel:

    /usr/bin/python3 -m venv --system-site-packages VENV
    VENV/bin/pip install --no-build-isolation --no-index .
    /usr/bin/python3 -m build --no-isolation --wheel      (dist/zantrel-VERSION-*.whl)

CMake and setuptools build outside the source tree (ZANTREL_PIP_BUILD_DIR, by default a folder in
the system's temporary folder that is kept, so that installing again builds only what changed).
"""

import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = os.path.dirname(os.path.abspath(__file__))


def build_folder() -> str:
    given = os.environ.get("ZANTREL_PIP_BUILD_DIR")
    if given:
        return os.path.abspath(given)
    # One per source tree and Python, so that two checkouts or two venvs do not share one.
    key = hashlib.sha256(f"{SOURCE}\0{sys.executable}".encode()).hexdigest()[:12]
    return os.path.join(tempfile.gettempdir(), f"zantrel-pip-build-{os.getuid()}-{key}")


BUILD = build_folder()
os.makedirs(BUILD, exist_ok=True)  # setuptools needs the folder of egg_base to exist


def version() -> str:
    """The version that the module itself reports: project()'s number and, from a git
    checkout, the commit (a local version label, 1.0.0+g0123456789)."""
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as file:
        for line in file:
            if line.startswith("project(") and " VERSION " in line:
                number = line.split(" VERSION ")[1].split()[0]
                break
        else:
            raise RuntimeError("no project version in CMakeLists.txt")
    return subprocess.check_output(
        ["cmake", f"-DNUMBER={number}", f"-DSOURCE_DIR={SOURCE}", "-P",
         os.path.join(SOURCE, "version", "write_version.cmake")], text=True).strip()


def prebuilt_folder() -> str:
    """The package folder of a CMake build whose module is taken as it is
    (ZANTREL_PREBUILT_MODULE_DIR=build/python/zantrel), so that a wheel of a finished build
    compiles nothing again; it must be the version that this checkout names."""
    folder = os.path.abspath(os.environ["ZANTREL_PREBUILT_MODULE_DIR"])
    built = subprocess.check_output(
        [sys.executable, "-c", "import zantrel; print(zantrel.__version__)"], text=True,
        env={**os.environ, "PYTHONPATH": os.path.dirname(folder)}).strip()
    if built != version():
        raise RuntimeError(f"the module in {folder} is version {built}, the checkout "
                           f"{version()}: build it again")
    return folder


class CMakeBuild(build_ext):
    """The compiled part built by CMake's target zantrel_python_module, then put beside the
    Python layer."""

    def run(self) -> None:
        if os.environ.get("ZANTREL_PREBUILT_MODULE_DIR"):
            self.copy_module(prebuilt_folder())
            return
        cmake_build = os.path.join(BUILD, "cmake")
        subprocess.check_call([
            "cmake", "-S", SOURCE, "-B", cmake_build, "-G", "Ninja",
            "-DCMAKE_BUILD_TYPE=Release", f"-DPython3_EXECUTABLE={sys.executable}",
            "-DZANTREL_BUILD_PYTHON=ON", "-DZANTREL_BUILD_UI=OFF", "-DZANTREL_WITH_MPI=OFF",
            "-DZANTREL_BUILD_TESTS=OFF", "-DZANTREL_BUILD_BENCH=OFF",
            "-DZANTREL_BUILD_EXAMPLES=OFF"])
        subprocess.check_call(["cmake", "--build", cmake_build, "--target",
                               "zantrel_python_module", "zantrel_python_stubs"])
        self.copy_module(os.path.join(cmake_build, "python", "zantrel"))

    def copy_module(self, folder: str) -> None:
        for extension in self.extensions:
            built = os.path.join(folder, os.path.basename(self.get_ext_filename(extension.name)))
            target = self.get_ext_fullpath(extension.name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(built, target)
        # The type stubs, written by the build from the module's settings table.
        shutil.copyfile(os.path.join(folder, "__init__.pyi"),
                        os.path.join(os.path.dirname(target), "__init__.pyi"))


setup(
    name="zantrel",
    version=version(),
    description="Zantrel Simulation: runs, batches and sweeps of the indirect giving game",
    packages=["zantrel"],
    package_dir={"": "python"},
    package_data={"zantrel": ["py.typed"]},
    ext_modules=[Extension("zantrel._zantrel", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    python_requires=">=3.9",
    # Results come as numpy arrays and pandas DataFrames.
    install_requires=["numpy", "pandas"],
    license="Apache-2.0",
    license_files=["LICENSE"],
    options={"build": {"build_base": os.path.join(BUILD, "setuptools")},
             "egg_info": {"egg_base": BUILD}},
    zip_safe=False,
)
