#!/usr/bin/env python3
"""Writes what the commands of a page's transcripts print into the page, after a change that is
meant to change it (new help text, a new column), as golden-check.sh --record does for the
command line:

    scripts/docs-record.py BUILD_DIR docs/how-to/resume.md...

Every transcript of a page runs as the docs build runs it (in order, in one fresh folder with a
copy of examples/). A step whose output still matches what the page shows, abbreviations ("...")
included, is left as it is; any other gets the output printed, the commit of the version left
out. Look at the diff before committing it.
"""

from __future__ import annotations

import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "docs", "_ext"))
from zantrel_docs import transcripts  # noqa: E402

FENCE = re.compile(r"^```\{transcript\}[^\n]*\n(?P<body>.*?)^```$", re.MULTILINE | re.DOTALL)


def recorded(body: str, folder: str, environment: dict) -> str:
    lines = body.splitlines()
    options = []
    while lines and lines[0].startswith(":"):
        options.append(lines.pop(0))
    written = list(options)
    for step in transcripts.parse("\n".join(lines)):
        outcome = transcripts.run_step(step, folder, environment, timeout=600)
        if outcome.status != 0:
            raise SystemExit(f"`{step.command}` {outcome.problem}")
        written.extend(step.typed)
        if outcome.problem:
            written.extend(transcripts.without_commit(line) for line in outcome.output)
        else:
            written.extend(step.expected)
    return "\n".join(written) + "\n"


def main(arguments: list) -> int:
    if len(arguments) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(arguments[0])
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    for page in arguments[1:]:
        folder = tempfile.mkdtemp()
        try:
            shutil.copytree(os.path.join(source, "examples"), os.path.join(folder, "examples"))
            environment = transcripts.environment_for(build, folder)
            with open(page, encoding="utf-8") as file:
                text = file.read()
            text = FENCE.sub(lambda match: match[0].replace(
                match["body"], recorded(match["body"], folder, environment)), text)
            with open(page, "w", encoding="utf-8") as file:
                file.write(text)
        finally:
            shutil.rmtree(folder)
        print(f"docs-record: {page}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
