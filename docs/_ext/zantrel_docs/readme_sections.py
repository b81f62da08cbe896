"""The README's sections in the site's pages, while the README still holds them.

A page takes a section with MyST's include directive, from its heading line to the next one:

    ## Experiments

    ```{include} ../../README.md
    :start-after: "\\n## Experiments\\n"
    :end-before: "\\n## Who invades whom\\n"
    :relative-images:
    :relative-docs: examples/
    ```

The build checks that every section of the README (a "## " heading but the title's part above
the first) is taken by exactly one page, whole, under a heading of its own name, so that a
section added to the README, or one that moved, fails the build instead of going missing from
the site. The README's links to a section ("[Experiments](#experiments)") lead to the page that
holds it.
"""

from __future__ import annotations

import os
import re
from dataclasses import dataclass

from sphinx.errors import ExtensionError
from sphinx.util import logging
from sphinx.util.matching import Matcher
from sphinx.util.nodes import make_refnode

logger = logging.getLogger(__name__)


def readme_headings(text: str) -> list:
    """The "## " headings of a Markdown text, outside fenced code, in order."""
    headings = []
    fenced = False
    for line in text.splitlines():
        if line.startswith("```"):
            fenced = not fenced
        elif not fenced and line.startswith("## "):
            headings.append(line[3:].strip())
    return headings


@dataclass
class Include:
    page: str
    start: str  # the heading the taken text starts after
    end: str | None  # the heading it ends before, None at the README's end
    heading_above: str | None  # the page's last heading above the directive


_INCLUDE = re.compile(r"^```\{include\}\s+(?P<path>\S+)\n(?P<options>(?::[^\n]*\n)*)",
                      re.MULTILINE)
_MARKER = re.compile(r'^"\\n## (?P<heading>.*)\\n"$')


def includes_of(page: str, text: str, is_readme=lambda path: path.endswith("/README.md")) -> list:
    """The README includes of a page's source, with what each takes; is_readme tells the
    README's path, as the page names it, from another file's."""
    found = []
    for match in _INCLUDE.finditer(text):
        if not is_readme(match["path"]):
            continue
        options = {}
        for line in match["options"].splitlines():
            key, _, value = line[1:].partition(":")
            options[key] = value.strip() or None
        markers = {}
        for key in ("start-after", "end-before"):
            value = options.get(key)
            marker = _MARKER.match(value) if value else None
            if value is not None and not marker:
                raise ExtensionError(f"{page}: the README is taken by its heading lines, "
                                     f'{key}: "\\n## Heading\\n", not {value}')
            markers[key] = marker["heading"] if marker else None
        if markers["start-after"] is None:
            raise ExtensionError(f"{page}: a README include needs start-after a heading line")
        headings_above = re.findall(r"^#+ (.*)$", text[:match.start()], re.MULTILINE)
        found.append(Include(page, markers["start-after"], markers["end-before"],
                             headings_above[-1].strip() if headings_above else None))
    return found


def coverage_problems(headings: list, includes: list) -> list:
    """What keeps the includes from taking every section of the README exactly once."""
    problems = []
    taken = {heading: [] for heading in headings}
    for include in includes:
        if include.start not in taken:
            problems.append(f"{include.page} takes the README after '## {include.start}', "
                            "which is none of its headings")
            continue
        first = headings.index(include.start)
        if include.end is None:
            last = len(headings)
        elif include.end in headings[first + 1:]:
            last = headings.index(include.end, first + 1)
        else:
            problems.append(f"{include.page} takes the README up to '## {include.end}', which "
                            f"is no heading after '## {include.start}'")
            continue
        if include.heading_above != include.start:
            problems.append(f"{include.page} takes '## {include.start}' under a heading of "
                            f"another name ({include.heading_above!r}): its links would not "
                            "find it")
        if last > first + 1:
            problems.append(f"{include.page} takes '## {include.start}' together with "
                            f"{', '.join(repr(h) for h in headings[first + 1:last])}: give each "
                            "section an include of its own, under its own heading")
        for heading in headings[first:last]:
            taken[heading].append(include.page)
    for heading, pages in taken.items():
        if not pages:
            problems.append(f"the README's section '## {heading}' is on no page of the site")
        elif len(pages) > 1:
            problems.append(f"the README's section '## {heading}' is on {', '.join(pages)}")
    return problems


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


def check_readme_coverage(app) -> None:
    """Fails the build when the README's sections are not each on one page; notes which pages
    hold them, and which page holds each file included whole, for the links below."""
    with open(os.path.join(app.config.zantrel_source_dir, "README.md"), encoding="utf-8") as file:
        headings = readme_headings(file.read())
    includes = []
    app.env.zantrel_whole_pages = {}
    readme = os.path.join(app.config.zantrel_source_dir, "README.md")
    for page, path, text in page_sources(app):
        folder = os.path.dirname(path)
        includes.extend(includes_of(page, text, lambda name: os.path.normpath(
            os.path.join(folder, name)) == os.path.normpath(readme)))
        for included in whole_includes(path, text):
            app.env.zantrel_whole_pages[included] = os.path.splitext(page)[0]
    problems = coverage_problems(headings, includes)
    if problems:
        raise ExtensionError("the README's sections in the site:\n  " + "\n  ".join(problems) +
                             "\n(each goes on a page of docs/ by an include of its own: see "
                             "docs/README-MOVE.md)")
    app.env.zantrel_readme_pages = sorted({include.page for include in includes})


def resolve_file_link(app, env, node, contnode):
    """A link to a file of the repository from a file a page includes (the README's
    "[ARCHITECTURE.md](ARCHITECTURE.md)") leads to the page that includes that file whole."""
    target = node.get("reftarget", "")
    source = node.source or ""
    if node.get("reftype") not in ("myst", "any") or not source or "#" in target:
        return None
    path = os.path.normpath(os.path.join(os.path.dirname(source), target))
    docname = getattr(env, "zantrel_whole_pages", {}).get(path)
    if docname is None:
        return None
    return make_refnode(app.builder, node["refdoc"], docname, "", contnode)


def resolve_section_link(app, env, node, contnode):
    """A link "#slug" that its own page does not hold leads to the page whose heading has that
    slug: a README section's link to another section. Several pages with it: the one of the
    README's sections, else none, and the build names the link."""
    target = node.get("reftarget", "")
    if node.get("reftype") not in ("myst", "any") or not target.startswith("#"):
        return None
    slug = target[1:]
    std = env.get_domain("std")
    found = [(key, value) for key, value in std.anonlabels.items()
             if "#" in key and key.rsplit("#", 1)[1] == slug]
    if len(found) > 1:
        readme_pages = getattr(env, "zantrel_readme_pages", [])
        found = [(key, value) for key, value in found if key.rsplit("#", 1)[0] in readme_pages]
    if len(found) != 1:
        return None
    docname, label = found[0][1]
    return make_refnode(app.builder, node["refdoc"], docname, label, contnode)
