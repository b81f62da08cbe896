"""Every code block of the site's own pages is run by the build: a transcript, a doctest, or what
a program printed when the page was made. A block written on a page and shown unchecked would
drift from the program unseen, so it fails the build. Blocks taken from files (the README's
sections, an example file shown whole) are those files' own."""

from __future__ import annotations

import os

from docutils import nodes
from sphinx.directives.code import LiteralInclude
from sphinx.util import logging

logger = logging.getLogger(__name__)


def unchecked_blocks(doctree, page_path: str) -> list:
    """The literal blocks of a page's doctree that come from its own text and that nothing runs."""
    found = []
    for block in doctree.findall(lambda node: isinstance(node, (nodes.literal_block,
                                                                nodes.doctest_block))):
        if block.get("zantrel_checked") or block.get("zantrel_file") or block.get("testnodetype"):
            continue
        source = block.source or page_path
        if os.path.abspath(source) != os.path.abspath(page_path):
            continue
        found.append(block)
    return found


def check_blocks(app, doctree) -> None:
    page_path = app.env.doc2path(app.env.docname)
    for block in unchecked_blocks(doctree, page_path):
        logger.warning("a code block that the build does not run: write it as a transcript "
                       "({transcript}) or a doctest, or show a file with {literalinclude}",
                       location=block, type="zantrel", subtype="unchecked")


class ShownFile(LiteralInclude):
    """literalinclude, its block marked as a file's own text."""

    def run(self):
        result = super().run()
        for node in result:
            for block in node.findall(nodes.literal_block):
                block["zantrel_file"] = True
        return result
