"""How to cite, from CITATION.cff itself: the reference in words and as BibTeX, written from the
file's preferred citation at build time, so that a new version or author is on the page at once.

    ```{citation} ../CITATION.cff
    ```
"""

from __future__ import annotations

import yaml
from docutils import nodes
from sphinx.util.docutils import SphinxDirective

from .program_reference import checked_block


def authors_text(authors: list) -> str:
    names = []
    for author in authors:
        if "name" in author:
            names.append(author["name"])
        else:
            names.append(" ".join(part for part in (author.get("given-names"),
                                                     author.get("family-names")) if part))
    return ", ".join(names)


def bibtex(cited: dict) -> str:
    authors = " and ".join("{" + name + "}" if " " in name else name
                           for name in authors_text(cited["authors"]).split(", "))
    fields = [("author", "{" + authors + "}"), ("title", "{" + cited["title"] + "}"),
              ("version", "{" + str(cited["version"]) + "}"),
              ("year", "{" + str(cited["year"]) + "}")]
    for key, name in (("license", "license"), ("doi", "doi"), ("repository-code", "url"),
                      ("url", "url")):
        if key in cited and name not in dict(fields):
            fields.append((name, "{" + str(cited[key]) + "}"))
    width = max(len(name) for name, _ in fields)
    lines = [f"  {name.ljust(width)} = {value}," for name, value in fields]
    return "@software{zantrel_simulation,\n" + "\n".join(lines) + "\n}"


class Citation(SphinxDirective):
    required_arguments = 1

    def run(self):
        relative, path = self.env.relfn2path(self.arguments[0], self.env.docname)
        self.env.note_dependency(relative)
        with open(path, encoding="utf-8") as file:
            record = yaml.safe_load(file)
        cited = record.get("preferred-citation", record)
        for key in ("authors", "title", "version", "year"):
            if key not in cited:
                raise self.error(f"{self.arguments[0]}: the preferred citation has no {key}")
        words = nodes.paragraph()
        words += nodes.Text(f"{authors_text(cited['authors'])} ({cited['year']}). ")
        words += nodes.emphasis(text=cited["title"])
        words += nodes.Text(f" (version {cited['version']}) [Computer software].")
        if "license" in cited:
            words += nodes.Text(f" Licence: {cited['license']}.")
        if "doi" in cited:
            words += nodes.Text(f" https://doi.org/{cited['doi']}")
        return [nodes.block_quote("", words), checked_block(bibtex(cited), "bibtex")]
