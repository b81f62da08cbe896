"""One version in every front end of a build, the number that CMake's project() sets, and the
licence and citation that name it: --version of both programs, zantrel.__version__, the page's
module, CITATION.cff, REUSE.toml and LICENSE."""

import datetime
import json
import os
import pathlib
import re
import subprocess
import sys
import tomllib

import pytest
import yaml
from jsonschema import Draft7Validator

SOURCE = pathlib.Path(os.environ["ZANTREL_SOURCE_DIR"])
NUMBER = os.environ["ZANTREL_PROJECT_VERSION"]
BUILT = pathlib.Path(os.environ["ZANTREL_VERSION_FILE"]).read_text().strip()
HERE = pathlib.Path(__file__).parent


def output_of(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, check=True, timeout=120,
                          **options).stdout.strip()


def cli():
    return output_of(os.environ["ZANTREL_CLI"], "--version")


def window():
    return output_of(os.environ["ZANTREL_WINDOW"], "--version")


def python_module():
    return "zantrel " + output_of(
        "/usr/bin/python3", "-c", "import zantrel; print(zantrel.__version__)",
        env={**os.environ, "PYTHONPATH": os.environ["ZANTREL_PYTHONPATH"],
             "PYTHONDONTWRITEBYTECODE": "1"})


def page_module():
    site = os.environ["ZANTREL_WEB_SITE"]
    script = ("require(require('path').resolve(process.argv[1], 'zantrel.js'))()"
              ".then((zantrel) => console.log(zantrel.version()))")
    return "zantrel " + output_of(os.environ["ZANTREL_NODE"], "--no-experimental-fetch", "-e",
                                  script, site)


# name, what it prints, what it prints before the version, the variable that tells where it is
FRONT_ENDS = [
    ("zantrel-cli --version", cli, "zantrel-cli", "ZANTREL_CLI"),
    ("zantrel --version", window, "zantrel", "ZANTREL_WINDOW"),
    ("zantrel.__version__", python_module, "zantrel", "ZANTREL_PYTHONPATH"),
    ("the page's module", page_module, "zantrel", "ZANTREL_WEB_SITE"),
]


@pytest.mark.parametrize("shown,program,variable", [case[1:] for case in FRONT_ENDS],
                         ids=[case[0] for case in FRONT_ENDS])
def test_every_front_end_names_the_version_of_the_build(shown, program, variable):
    if not os.environ.get(variable):
        pytest.skip(f"this build has no {program} ({variable} is not set)")
    assert shown() == f"{program} {BUILT}"


def test_the_version_is_the_number_and_the_commit_of_the_checkout():
    form = re.fullmatch(r"(\d+\.\d+\.\d+)(?:\+g([0-9a-f]{10})(\.dirty)?)?", BUILT)
    assert form, BUILT
    assert form.group(1) == NUMBER
    if (SOURCE / ".git").exists():
        head = output_of("git", "-C", str(SOURCE), "rev-parse", "HEAD")
        assert form.group(2) == head[:10], (
            f"built from {form.group(2)}, the checkout is at {head[:10]}: build again")
    else:
        assert form.group(2) is None


def read_citation():
    # YAML reads an unquoted date as a date; the format's dates are strings.
    def as_text(value):
        if isinstance(value, dict):
            return {key: as_text(item) for key, item in value.items()}
        if isinstance(value, list):
            return [as_text(item) for item in value]
        return value.isoformat() if isinstance(value, datetime.date) else value
    return as_text(yaml.safe_load((SOURCE / "CITATION.cff").read_text(encoding="utf-8")))


def test_the_citation_is_valid_and_names_the_number_and_the_licence():
    citation = read_citation()
    schema = json.loads((HERE / "citation_schema.json").read_text())
    errors = [f"{'/'.join(map(str, error.path))}: {error.message}"
              for error in Draft7Validator(schema).iter_errors(citation)]
    assert errors == []
    assert str(citation["version"]) == NUMBER
    assert str(citation["preferred-citation"]["version"]) == NUMBER
    assert citation["license"] == citation["preferred-citation"]["license"] == "Apache-2.0"
    assert citation["authors"] == [{"name": "Zantrel Simulation developers"}]


def test_the_schema_refuses_what_the_format_does_not_allow():
    schema = Draft7Validator(json.loads((HERE / "citation_schema.json").read_text()))
    valid = read_citation()
    broken = [
        {key: value for key, value in valid.items() if key != "authors"},
        {**valid, "cff-version": "1.1.0"},
        {**valid, "date-released": "4 January 2027"},
        {**valid, "authors": [{"given-name": "Misspelt"}]},
        {**valid, "licence": "Apache-2.0"},
        {**valid, "preferred-citation": {"title": "Zantrel Simulation", "type": "software"}},
    ]
    for citation in broken:
        assert not schema.is_valid(citation), citation


def glob_pattern(path):
    # REUSE.toml's globs: ** matches across folders, * within one, \* is a star.
    parts = re.split(r"(\\\*|\*\*|\*)", path)
    return re.compile("".join({"\\*": re.escape("*"), "**": ".*", "*": "[^/]*"}.get(part, re.escape(part))
                              for part in parts))


def test_every_file_is_under_a_licence_whose_text_is_shipped():
    statement = tomllib.loads((SOURCE / "REUSE.toml").read_text())
    assert statement["version"] == 1
    annotations = statement["annotations"]
    for annotation in annotations:
        assert (SOURCE / "LICENSES" / f"{annotation['SPDX-License-Identifier']}.txt").is_file()
        assert annotation["SPDX-FileCopyrightText"]
    licence = (SOURCE / "LICENSE").read_text()
    assert (SOURCE / "LICENSES" / "Apache-2.0.txt").read_text() == licence
    assert re.match(r"\s*Apache License\s+Version 2\.0, January 2004\s", licence)
    assert "END OF TERMS AND CONDITIONS" in licence
    if not (SOURCE / ".git").exists():
        pytest.skip("not a git checkout: no list of the project's files")
    patterns = [glob_pattern(path) for annotation in annotations
                for path in ([annotation["path"]] if isinstance(annotation["path"], str)
                             else annotation["path"])]
    files = output_of("git", "-C", str(SOURCE), "ls-files").splitlines()
    uncovered = [file for file in files if not any(p.fullmatch(file) for p in patterns)]
    assert files and uncovered == []
