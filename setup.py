"""Builds the Python module `zantrel` with the project's own CMake, for pip:

    /usr/bin/python3 -m venv --system-site-packages VENV
    VENV/bin/pip install --no-build-isolation --no-index .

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


def version() -> str:
    """The version that the module itself reports: project()'s number and, from a git
    checkout, the commit (a local version label, 0.1.0+g0123456789)."""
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


class CMakeBuild(build_ext):
    """The compiled part built by CMake's target zantrel_python_module, then put beside the
    Python layer."""

    def run(self) -> None:
        cmake_build = os.path.join(BUILD, "cmake")
        subprocess.check_call([
            "cmake", "-S", SOURCE, "-B", cmake_build, "-G", "Ninja",
            "-DCMAKE_BUILD_TYPE=Release", f"-DPython3_EXECUTABLE={sys.executable}",
            "-DZANTREL_BUILD_PYTHON=ON", "-DZANTREL_BUILD_UI=OFF", "-DZANTREL_WITH_MPI=OFF",
            "-DZANTREL_BUILD_TESTS=OFF", "-DZANTREL_BUILD_BENCH=OFF",
            "-DZANTREL_BUILD_EXAMPLES=OFF"])
        subprocess.check_call(["cmake", "--build", cmake_build, "--target",
                               "zantrel_python_module", "zantrel_python_stubs"])
        for extension in self.extensions:
            built = os.path.join(cmake_build, "python", "zantrel",
                                 os.path.basename(self.get_ext_filename(extension.name)))
            target = self.get_ext_fullpath(extension.name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(built, target)
        # The type stubs, written by the build from the module's settings table.
        shutil.copyfile(os.path.join(cmake_build, "python", "zantrel", "__init__.pyi"),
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
    options={"build": {"build_base": os.path.join(BUILD, "setuptools")},
             "egg_info": {"egg_base": BUILD}},
    zip_safe=False,
)
