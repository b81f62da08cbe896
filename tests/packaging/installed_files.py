"""What an installation holds, derived from the build and the sources, so that a command or an
example added later is expected without anyone listing it: the shared part of the package test
and the install test."""

import os
import pathlib
import subprocess

SOURCE = pathlib.Path(os.environ["ZANTREL_SOURCE_DIR"])
CLI = os.environ["ZANTREL_CLI"]


def commands():
    text = subprocess.run([CLI, "--help"], capture_output=True, text=True, check=True).stdout
    listed = text.split("Subcommands:\n", 1)[1]
    return [line.split()[0] for line in listed.splitlines() if line.startswith("  ")]


def expected_files(zsh_folder, licence_files):
    """Paths below the prefix."""
    doc = "share/doc/zantrel/"
    files = {"bin/zantrel", "bin/zantrel-cli", "lib/zantrel/zantrel-drawing.so",
             "lib/zantrel/zantrel-cluster.so", "share/applications/zantrel.desktop",
             "share/icons/hicolor/scalable/apps/zantrel.svg",
             "share/bash-completion/completions/zantrel",
             "share/bash-completion/completions/zantrel-cli",
             f"share/zsh/{zsh_folder}/_zantrel", f"share/zsh/{zsh_folder}/_zantrel-cli",
             "share/man/man1/zantrel.1.gz", "share/man/man1/zantrel-cli.1.gz",
             doc + "README.md", doc + "CITATION.cff", doc + "copyright", doc + "version.txt"}
    files |= {doc + name for name in licence_files}
    files |= {f"share/man/man1/zantrel-cli-{command}.1.gz" for command in commands()}
    for pattern in ("*.toml", "python/*.py", "python/*.ipynb"):
        files |= {doc + "examples/" + str(path.relative_to(SOURCE / "examples"))
                  for path in (SOURCE / "examples").glob(pattern)}
    return files


def files_below(root):
    return {str(path.relative_to(root)) for path in pathlib.Path(root).rglob("*")
            if path.is_file() or path.is_symlink()}
