"""scripts/figure-digest.py, which the golden check describes figures with: the same line for a
figure written down another way, another line for a figure that shows something else."""
import pathlib
import subprocess
import sys

import pytest
from PIL import Image

DIGEST = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "figure-digest.py"


def digest(path):
    return subprocess.run([sys.executable, str(DIGEST), str(path)], check=True,
                          capture_output=True, text=True).stdout


def picture():
    image = Image.new("RGB", (40, 30), "white")
    for x in range(40):
        image.putpixel((x, x * 30 // 40), (200, 30, 30))
    return image


def png_rgba(image, path):
    image.convert("RGBA").save(path)


def png_pixel(image, path):
    image = image.copy()
    image.putpixel((5, 5), (199, 30, 30))
    image.save(path)


def png_size(image, path):
    image.crop((0, 0, 40, 29)).save(path)


PNG_CASES = [
    # name, how the figure is written, same digest as the plain PNG
    ("other compression", lambda image, path: image.save(path, compress_level=1), True),
    ("RGBA for RGB", png_rgba, True),
    ("one pixel", png_pixel, False),
    ("one row less", png_size, False),
]


@pytest.mark.parametrize("name, write, same", PNG_CASES, ids=[c[0] for c in PNG_CASES])
def test_png_by_its_pixels(tmp_path, name, write, same):
    plain, other = tmp_path / "plain.png", tmp_path / "other.png"
    picture().save(plain, compress_level=9)
    write(picture(), other)
    assert plain.read_bytes() != other.read_bytes()
    assert (digest(plain) == digest(other)) == same


def test_png_palette_as_its_colours(tmp_path):
    paletted, plain = tmp_path / "paletted.png", tmp_path / "plain.png"
    picture().convert("P", palette=Image.ADAPTIVE, colors=8).save(paletted)
    Image.open(paletted).convert("RGB").save(plain)
    assert digest(paletted) == digest(plain)


SVG = """<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<svg width="10mm" height="5mm" viewBox="0 0 100 50" xmlns="http://www.w3.org/2000/svg">
<title>a figure</title>
<g fill="none" stroke="#000000" stroke-width="1" transform="matrix(1,0,0,1,10,5)">
<polyline points="0,0 10,20 30,15"/>
<path d="M0,0 L5,5"/>
</g>
<g fill="#000000" font-family="Liberation Sans" font-size="9" transform="matrix(1,0,0,1,0,0)">
<text x="4" y="40">C_Alt 10.0</text>
</g>
</svg>
"""

NESTED = SVG.replace(
    '<g fill="none" stroke="#000000" stroke-width="1" transform="matrix(1,0,0,1,10,5)">\n'
    '<polyline points="0,0 10,20 30,15"/>\n<path d="M0,0 L5,5"/>\n</g>',
    '<g transform="translate(10)">\n'
    '<g fill="none" stroke="#000000" stroke-width="1" transform="translate(0,5)">\n'
    '<polyline points="0,0 10,20 30,15"/>\n<path d="M0,0 L5,5"/>\n</g>\n</g>')

SVG_CASES = [
    # name, the figure written another way, same digest as SVG
    ("attribute order", SVG.replace('fill="none" stroke="#000000"', 'stroke="#000000" fill="none"'),
     True),
    ("number format", SVG.replace('points="0,0 10,20 30,15"', 'points="0 0  10.0 20 3e1,15"'),
     True),
    ("transform over two groups", NESTED, True),
    ("a point moved", SVG.replace("10,20", "10,21"), False),
    ("a path's command", SVG.replace("L5,5", "M5,5"), False),
    ("a text", SVG.replace(">C_Alt 10.0<", ">C_Alt 1.0<"), False),
    ("a colour", SVG.replace('stroke="#000000"', 'stroke="#ff0000"'), False),
    ("a font", SVG.replace("Liberation Sans", "Lato"), False),
    ("a group moved", SVG.replace("matrix(1,0,0,1,10,5)", "matrix(1,0,0,1,10,6)"), False),
]


@pytest.mark.parametrize("name, text, same", SVG_CASES, ids=[c[0] for c in SVG_CASES])
def test_svg_by_its_drawing(tmp_path, name, text, same):
    plain, other = tmp_path / "plain.svg", tmp_path / "other.svg"
    plain.write_text(SVG)
    other.write_text(text)
    assert text != SVG
    assert (digest(plain) == digest(other)) == same
