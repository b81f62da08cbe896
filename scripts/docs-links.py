#!/usr/bin/env python3
"""The internal links of a built site: every link, image, script and style sheet of its HTML
pages that leads into the site must find its file, and its anchor in that file.

    docs-links.py SITE_DIR

Links out of the site (another scheme or host) are counted and left alone: the build has no
network. Exit status 1 with the broken links listed, one a line, as PAGE: LINK (what is wrong).
"""

from __future__ import annotations

import html.parser
import os
import sys
import urllib.parse

LINKING = {("a", "href"), ("link", "href"), ("img", "src"), ("script", "src"),
           ("iframe", "src"), ("source", "src")}


class PageReader(html.parser.HTMLParser):
    def __init__(self) -> None:
        super().__init__(convert_charrefs=True)
        self.anchors: set = set()
        self.links: list = []

    def handle_starttag(self, tag: str, attrs: list) -> None:
        for name, value in attrs:
            if name in ("id", "name") and value:
                self.anchors.add(value)
            if (tag, name) in LINKING and value is not None:
                self.links.append(value)


def read_page(path: str) -> PageReader:
    reader = PageReader()
    with open(path, encoding="utf-8") as file:
        reader.feed(file.read())
    return reader


def broken_links(site: str) -> tuple:
    """(broken, outside): the broken internal links as (page, link, reason), and how many links
    lead out of the site."""
    site = os.path.abspath(site)
    pages = {}
    for folder, _, files in os.walk(site):
        for name in files:
            if name.endswith(".html"):
                path = os.path.join(folder, name)
                pages[path] = read_page(path)
    broken = []
    outside = 0
    for page, reader in sorted(pages.items()):
        for link in reader.links:
            parts = urllib.parse.urlsplit(link)
            if parts.scheme or parts.netloc:
                outside += 1
                continue
            if parts.path:
                target = os.path.normpath(os.path.join(os.path.dirname(page),
                                                       urllib.parse.unquote(parts.path)))
            else:
                target = page
            if os.path.isdir(target):
                target = os.path.join(target, "index.html")
            where = os.path.relpath(page, site)
            if not target.startswith(site + os.sep):
                broken.append((where, link, "leads out of the site's folder"))
            elif not os.path.isfile(target):
                broken.append((where, link, "no such file"))
            elif parts.fragment and target.endswith(".html"):
                anchors = pages[target].anchors if target in pages else read_page(target).anchors
                if urllib.parse.unquote(parts.fragment) not in anchors:
                    broken.append((where, link, "no such anchor"))
    return broken, outside


def main(arguments: list) -> int:
    if len(arguments) != 1 or not os.path.isdir(arguments[0]):
        print("usage: docs-links.py SITE_DIR", file=sys.stderr)
        return 2
    broken, outside = broken_links(arguments[0])
    for page, link, reason in broken:
        print(f"{page}: {link} ({reason})", file=sys.stderr)
    if broken:
        print(f"docs-links: {len(broken)} broken internal links", file=sys.stderr)
        return 1
    print(f"docs-links: every internal link and anchor found ({outside} links out of the site "
          "not followed)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
