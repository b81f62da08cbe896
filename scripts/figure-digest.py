#!/usr/bin/python3
"""What a figure shows, apart from how the libraries wrote it down, for scripts/golden-check.sh.

    scripts/figure-digest.py FILE.png|FILE.svg

A PNG by its size and its pixels as 8-bit RGBA, so that another zlib or PNG writer (other
compression, chunks or colour type for the same pixels) gives the same line. An SVG by its drawing:
every shape and text with its geometry, its text and the style it inherits, numbers as numbers, so
that another Qt SVG writer (other nesting of groups, attribute order, spacing, number format, or
boilerplate) gives the same line. An image it cannot read stops it.
"""
import hashlib
import re
import sys
import xml.etree.ElementTree as ElementTree

from PIL import Image


def png_pixels(path):
    with Image.open(path) as image:
        if image.format != "PNG":
            raise ValueError(f"{path}: not a PNG")
        return image.width, image.height, image.convert("RGBA").tobytes()


# The attributes that place or paint a shape; the others (ids, Qt's own defaults for groups that
# draw nothing) say nothing about the picture.
SHAPES = {"rect", "path", "polyline", "polygon", "line", "circle", "ellipse", "text", "image"}
GEOMETRY = {"x", "y", "width", "height", "points", "d", "x1", "y1", "x2", "y2", "cx", "cy", "r",
            "rx", "ry"}
STYLE = {"fill", "fill-opacity", "fill-rule", "stroke", "stroke-opacity", "stroke-width",
         "stroke-linecap", "stroke-linejoin", "stroke-dasharray", "transform", "font-family",
         "font-size", "font-weight", "font-style", "opacity", "text-anchor"}


NUMBER = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")
NUMERIC = GEOMETRY | {"stroke-width", "fill-opacity", "stroke-opacity", "opacity", "font-size",
                      "stroke-dasharray"}


def numbers(text):
    """The numbers of a value as numbers, so that 1.50 and 1.5, or "1,2" and "1 2", are the same;
    a path's commands stay between them."""
    tokens = re.findall(NUMBER.pattern + r"|[A-Za-z]", text)
    return " ".join(t if t.isalpha() else repr(float(t)) for t in tokens)


def matrix(text):
    """A transform list as one matrix (a, b, c, d, e, f)."""
    a, b, c, d, e, f = 1.0, 0.0, 0.0, 1.0, 0.0, 0.0
    for name, arguments in re.findall(r"(\w+)\s*\(([^)]*)\)", text):
        v = [float(n) for n in NUMBER.findall(arguments)]
        if name == "matrix":
            m = v
        elif name == "translate":
            m = [1, 0, 0, 1, v[0], v[1] if len(v) > 1 else 0]
        elif name == "scale":
            m = [v[0], 0, 0, v[1] if len(v) > 1 else v[0], 0, 0]
        else:
            raise ValueError(f"transform {name} not read here")
        a, b, c, d, e, f = (a * m[0] + c * m[1], b * m[0] + d * m[1], a * m[2] + c * m[3],
                            b * m[2] + d * m[3], a * m[4] + c * m[5] + e, b * m[4] + d * m[5] + f)
    return " ".join(repr(round(x, 9) + 0.0) for x in (a, b, c, d, e, f))


def value(name, text):
    if name == "transform":
        return matrix(text)
    return numbers(text) if name in NUMERIC else " ".join(text.lower().split())


# The commit that a figure's metadata names changes with every commit: its release stays.
VERSION = re.compile(r"(zantrel(-cli)? [0-9]+\.[0-9]+\.[0-9]+)\+g[0-9a-f]{10}(\.dirty)?")


def unversioned(text):
    return VERSION.sub(r"\1", text)


def svg_drawing(data):
    root = ElementTree.fromstring(data)
    lines = []

    def walk(element, inherited):
        tag = element.tag.rsplit("}", 1)[-1]
        style = dict(inherited)
        for name in STYLE & element.attrib.keys():
            text = element.attrib[name]
            # Transforms nest: a group's comes first.
            style[name] = style.get(name, "") + " " + text if name == "transform" else text

        if tag in ("title", "desc"):
            lines.append(f"{tag} {unversioned(element.text or '')}")
        if tag in SHAPES:
            geometry = " ".join(f"{name}={numbers(element.attrib[name])}"
                                for name in sorted(GEOMETRY & element.attrib.keys()))
            painted = " ".join(f"{name}={value(name, text)}" for name, text in sorted(style.items()))
            text = "".join(element.itertext()).strip() if tag == "text" else ""
            lines.append(f"{tag} {geometry} | {painted} | {text}")
        for child in element:
            walk(child, style)

    walk(root, {})
    return numbers(root.attrib.get("viewBox", "")), lines


def main():
    path = sys.argv[1]
    if path.endswith(".png"):
        width, height, rgba = png_pixels(path)
        print(f"png {width}x{height} pixels sha256 {hashlib.sha256(rgba).hexdigest()}")
    elif path.endswith(".svg"):
        with open(path, "rb") as file:
            size, lines = svg_drawing(file.read())
        digest = hashlib.sha256("\n".join(lines).encode()).hexdigest()
        print(f"svg {size.replace(' ', ',')} {len(lines)} shapes sha256 {digest}")
    else:
        raise SystemExit(f"figure-digest: {path}: neither .png nor .svg")


if __name__ == "__main__":
    main()
