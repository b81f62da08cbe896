"""Files of the repository that a page includes whole, as the development pages do with
ARCHITECTURE.md, studies/README.md and CHANGELOG.md:

    ```{include} ../../ARCHITECTURE.md
    ```

Such a file's links to another file so included ("[ARCHITECTURE.md](ARCHITECTURE.md)") lead to
the page that includes it.
"""

from __future__ import annotations

import os
import re

from sphinx.util.matching import Matcher
from sphinx.util.nodes import make_refnode

_INCLUDE = re.compile(r"^```\{include\}\s+(?P<path>\S+)\n(?P<options>(?::[^\n]*\n)*)",
                      re.MULTILINE)


def page_sources(app):
    """(page, path, text) of every page of the site."""
    excluded = Matcher(app.config.exclude_patterns)
    for folder, _, files in os.walk(app.srcdir):
        for name in sorted(files):
            path = os.path.join(folder, name)
            page = os.path.relpath(path, app.srcdir)
            if name.endswith(".md") and not excluded(page):
                with open(path, encoding="utf-8") as file:
                    yield page, path, file.read()


def whole_includes(path: str, text: str) -> list:
    """The files a page includes whole (no start or end), by their absolute paths."""
    return [os.path.normpath(os.path.join(os.path.dirname(path), match["path"]))
            for match in _INCLUDE.finditer(text)
            if ":start-" not in match["options"] and ":end-" not in match["options"]]


def note_whole_includes(app) -> None:
    """Notes which page includes each file whole, for the links below."""
    app.env.zantrel_whole_pages = {}
    for page, path, text in page_sources(app):
        for included in whole_includes(path, text):
            app.env.zantrel_whole_pages[included] = os.path.splitext(page)[0]


def resolve_file_link(app, env, node, contnode):
    """A link to a file of the repository from a file a page includes whole leads to the page
    that includes that file."""
    target = node.get("reftarget", "")
    source = node.source or ""
    if node.get("reftype") not in ("myst", "any") or not source or "#" in target:
        return None
    path = os.path.normpath(os.path.join(os.path.dirname(source), target))
    docname = getattr(env, "zantrel_whole_pages", {}).get(path)
    if docname is None:
        return None
    return make_refnode(app.builder, node["refdoc"], docname, "", contnode)
