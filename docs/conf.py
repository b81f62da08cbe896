# The documentation site, built by scripts/docs-build.sh (make docs) from these pages and from
# the built programs, which it asks for what they can tell: their help, their settings, the
# columns of their files, the module's docstrings. ZANTREL_BUILD_DIR names the build.
import os
import re
import sys

here = os.path.dirname(os.path.abspath(__file__))
zantrel_source_dir = os.path.dirname(here)
zantrel_build_dir = os.environ.get("ZANTREL_BUILD_DIR", "")
if not os.path.isfile(os.path.join(zantrel_build_dir, "cli", "zantrel-cli")):
    raise RuntimeError("ZANTREL_BUILD_DIR must name a build folder with cli/zantrel-cli "
                       f"(got {zantrel_build_dir!r}): make docs sets it")
zantrel_docs_work = os.environ.get("ZANTREL_DOCS_WORK") or os.path.join(zantrel_build_dir,
                                                                          "docs", "work")
sys.path.insert(0, os.path.join(here, "_ext"))
sys.path.insert(0, os.path.join(zantrel_build_dir, "python"))

project = "Zantrel Simulation"
author = "Zantrel Simulation developers"
copyright = "Zantrel Simulation developers, Apache License 2.0"
# The number of the build, without its commit: the pages are the same for every commit of it.
with open(os.path.join(zantrel_build_dir, "version", "version.txt"), encoding="utf-8") as file:
    release = re.sub(r"\+.*", "", file.read().strip())
version = release

extensions = ["myst_parser", "sphinx.ext.autodoc", "sphinx.ext.napoleon", "sphinx.ext.doctest",
              "zantrel_docs"]
source_suffix = {".md": "markdown"}
root_doc = "index"
# The working note and the extension's own files are not pages.
exclude_patterns = ["_ext", "README-MOVE.md"]
myst_heading_anchors = 4
# The README's sections start at their second level under a page's first: not a fault.
suppress_warnings = ["myst.header"]
highlight_language = "none"
# The programs' words as they print them: "--measures" stays two hyphens, quotes stay straight.
smartquotes = False

autodoc_member_order = "bysource"
autodoc_typehints = "signature"
napoleon_google_docstring = True
napoleon_numpy_docstring = False
# The attributes a class's docstring lists are fields of its entry, not entries of their own,
# which autodoc already makes of a named tuple's fields.
napoleon_use_ivar = True

# Each page's doctests run in a folder of their own that holds a copy of examples/, as a clone's
# top folder does, so that the examples read the same paths a reader types.
doctest_global_setup = f"""
import os, shutil, tempfile
_zantrel_folder = tempfile.mkdtemp(dir={zantrel_docs_work!r})
shutil.copytree({os.path.join(zantrel_source_dir, "examples")!r},
                os.path.join(_zantrel_folder, "examples"))
_zantrel_previous_folder = os.getcwd()
os.chdir(_zantrel_folder)
"""
# pandas pads its headers with spaces, which an editor may take from the page's lines.
import doctest  # noqa: E402
doctest_default_flags = (doctest.ELLIPSIS | doctest.IGNORE_EXCEPTION_DETAIL |
                         doctest.DONT_ACCEPT_TRUE_FOR_1 | doctest.NORMALIZE_WHITESPACE)
doctest_global_cleanup = """
os.chdir(_zantrel_previous_folder)
"""

html_theme = "furo"
html_title = f"Zantrel Simulation {release}"
html_static_path = []
html_last_updated_fmt = None
html_copy_source = False
html_show_sourcelink = False
