"""The documentation build's checkers catch what they are there for: a transcript whose output
changed, a broken internal link or anchor, a README section missing from the site or taken
twice, a column or setting the page describes that the program does not write."""

import importlib.util
import os
import subprocess
import sys
import textwrap

import pytest

SOURCE = os.environ.get("ZANTREL_SOURCE_DIR",
                        os.path.dirname(os.path.dirname(os.path.dirname(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "docs", "_ext"))

from zantrel_docs import program_reference, readme_sections, transcripts  # noqa: E402

_links_spec = importlib.util.spec_from_file_location(
    "docs_links", os.path.join(SOURCE, "scripts", "docs-links.py"))
docs_links = importlib.util.module_from_spec(_links_spec)
_links_spec.loader.exec_module(docs_links)


@pytest.mark.parametrize("expected, actual, same", [
    (["a", "b"], ["a", "b"], True),
    (["a", "b"], ["a", "c"], False),
    (["a"], ["a", "b"], False),
    (["a", "b"], ["a"], False),
    # The commit and the number of the version, and a study's rate and time, are not compared.
    (["version: zantrel-cli 0.1.0"], ["version: zantrel-cli 2.0.1+g0123456789.dirty"], True),
    (["version: zantrel-cli 0.1.0"], ["version: zantrel 0.1.0"], False),
    (["batch: 4/4 runs, 12.5 runs/s, took 0s"], ["batch: 4/4 runs, 181.15 runs/s, took 1m 2s"],
     True),
    (["batch: 4/4 runs, 12.5 runs/s, took 0s"], ["batch: 3/4 runs, 12.5 runs/s, took 0s"], False),
    (["done"], ["sweep: 3/9 runs, 1.0 runs/s, 6s left", "done"], True),
    # "..." alone is any lines, none included; a line ending in it any ending of that line.
    (["head", "...", "tail"], ["head", "x", "y", "tail"], True),
    (["head", "...", "tail"], ["head", "tail"], True),
    (["head", "...", "tail"], ["head", "x"], False),
    (["0,12,12..."], ["0,12,12,12,1"], True),
    (["0,12,12..."], ["0,12,11,12,1"], False),
    (["0,12,12..."], ["0,12,12", "more"], False),
])
def test_outputs_match_by_lines_and_masks(expected, actual, same):
    assert transcripts.matches(expected, actual) is same


def test_a_transcript_is_its_commands_and_their_output():
    steps = transcripts.parse("$ one \\\n  --two\nout 1\nout 2\n\n$ three\n$ for x in 1; do\n"
                              ">   echo $x\n> done\n1\n")
    assert [(step.command, step.expected, step.line) for step in steps] == [
        ("one \\\n  --two", ["out 1", "out 2"], 0), ("three", [], 5),
        ("for x in 1; do\n  echo $x\ndone", ["1"], 6)]
    assert steps[2].typed == ["$ for x in 1; do", ">   echo $x", "> done"]
    with pytest.raises(ValueError, match="output before any command"):
        transcripts.parse("stray\n$ one")
    with pytest.raises(ValueError, match="at least one command"):
        transcripts.parse("")


@pytest.mark.parametrize("command, expected, problem", [
    ("echo 1; echo 2 >&2", ["1", "2"], ""),
    ("echo 3", ["2"], "printed other lines than the page shows:\n--- the page\n+++ the program"),
    ("echo refused >&2; exit 2", ["refused"], "ended with exit status 2:\nrefused"),
    ("sleep 5", [], "did not end within 0.5 s"),
])
def test_a_step_that_prints_otherwise_or_fails_is_a_problem(tmp_path, command, expected,
                                                             problem):
    outcome = transcripts.run_step(transcripts.Step(command, expected), str(tmp_path),
                                   dict(os.environ), timeout=0.5)
    assert outcome.problem.startswith(problem) and bool(outcome.problem) == bool(problem)


def test_a_changed_output_fails_the_sphinx_build_naming_the_command(tmp_path):
    """The whole chain: the directive, its warning, and -W making the build fail."""
    (tmp_path / "project" / "examples").mkdir(parents=True)
    (tmp_path / "project" / "README.md").write_text("# Title\n")
    source = tmp_path / "site"
    source.mkdir()
    (source / "conf.py").write_text(textwrap.dedent(f"""
        import sys
        sys.path.insert(0, {os.path.join(SOURCE, "docs", "_ext")!r})
        extensions = ["myst_parser", "zantrel_docs"]
        zantrel_build_dir = {str(tmp_path)!r}
        zantrel_docs_work = {str(tmp_path / "work")!r}
        zantrel_source_dir = {str(tmp_path / "project")!r}
        release = "1.0.0"
        """))
    (source / "index.md").write_text(
        "# Page\n\n```{transcript}\n$ echo 41\n41\n$ echo 43\n42\n```\n")
    built = subprocess.run([sys.executable, "-m", "sphinx", "-W", "-q", "-b", "html", str(source),
                            str(tmp_path / "html")], capture_output=True, text=True)
    assert built.returncode != 0
    assert "index.md:6:the command `echo 43` printed other lines" in built.stderr
    assert "-42\n+43" in built.stderr


def write_site(root, pages):
    for name, text in pages.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def test_the_link_check_finds_missing_files_and_anchors(tmp_path):
    write_site(tmp_path, {
        "index.html": '<a href="guide/a.html#here">a</a> <a href="guide/">folder</a> '
                      '<img src="_images/x.png"> <a href="https://example.org/">out</a> '
                      '<a href="#top" id="top">top</a> <a href="guide/a.html#gone">gone</a> '
                      '<a href="missing.html">missing</a> <script src="../outside.js"></script>',
        "guide/a.html": '<h1 id="here">A</h1><a href="../index.html#top">back</a>',
        "guide/index.html": "<p>folder</p>",
    })
    broken, outside = docs_links.broken_links(str(tmp_path))
    assert broken == [("index.html", "_images/x.png", "no such file"),
                      ("index.html", "guide/a.html#gone", "no such anchor"),
                      ("index.html", "missing.html", "no such file"),
                      ("index.html", "../outside.js", "leads out of the site's folder")]
    assert outside == 1


HEADINGS = ["Layout", "Studies", "Python"]


def include(page, start, end, above=None):
    return readme_sections.Include(page, start, end, start if above is None else above)


@pytest.mark.parametrize("includes, problems", [
    ([include("a.md", "Layout", "Studies"), include("b.md", "Studies", "Python"),
      include("c.md", "Python", None)], []),
    ([include("a.md", "Layout", "Studies"), include("c.md", "Python", None)],
     ["the README's section '## Studies' is on no page of the site"]),
    ([include("a.md", "Layout", "Studies"), include("b.md", "Studies", "Python"),
      include("c.md", "Python", None), include("d.md", "Python", None)],
     ["the README's section '## Python' is on c.md, d.md"]),
    ([include("a.md", "Layout", "Python"), include("c.md", "Python", None)],
     ["a.md takes '## Layout' together with 'Studies': give each section an include of its "
      "own, under its own heading"]),
    ([include("a.md", "Layout", "Studies", above="Folders"), include("b.md", "Studies", "Python"),
      include("c.md", "Python", None)],
     ["a.md takes '## Layout' under a heading of another name ('Folders'): its links would not "
      "find it"]),
    ([include("a.md", "Layout", "Studies"), include("b.md", "Studies", "Layout"),
      include("c.md", "Python", None)],
     ["b.md takes the README up to '## Layout', which is no heading after '## Studies'",
      "the README's section '## Studies' is on no page of the site"]),
])
def test_every_readme_section_is_on_one_page(includes, problems):
    assert readme_sections.coverage_problems(HEADINGS, includes) == problems


def test_a_page_takes_the_readme_by_its_heading_lines():
    page = ('# Studies\n\nText.\n\n```{include} ../../README.md\n:start-after: "\\n## Studies\\n"\n'
            ':end-before: "\\n## Python\\n"\n:relative-images:\n```\n')
    assert readme_sections.includes_of("b.md", page) == [include("b.md", "Studies", "Python")]
    with pytest.raises(Exception, match="by its heading lines"):
        readme_sections.includes_of("b.md", page.replace('"\\n## Studies\\n"', "Studies"))
    assert readme_sections.readme_headings("# T\n## A\n    ## code\n```\n## fenced\n```\n## B\n") \
        == ["A", "B"]


@pytest.mark.parametrize("pattern, column, held", [
    ("s1..s45", "s1", True), ("s1..s45", "s45", True), ("s1..s45", "s46", False),
    ("s1..s45", "seed", False), ("a1..aN", "a1000", True), ("payoff_g1..payoff_g9", "payoff_g9",
                                                            True),
    ("payoff_g1..payoff_g9", "g9", False), ("round", "round", True), ("round", "rounds", False),
])
def test_a_columns_pattern_names_its_columns(pattern, column, held):
    assert program_reference.covers(pattern, column) is held


@pytest.mark.parametrize("message, keys", [
    ('e.toml:1: unknown key "colour": use scenario, rounds, design_seed, a table [set] of '
     "settings and [[vary]] tables, or an [invasion] table",
     ["scenario", "rounds", "design_seed", "[set]", "[[vary]]", "[invasion]"]),
    ('e.toml:4: unknown key "colour" in [[vary]]: use name, and values or from, step and to',
     ["name", "values", "from", "step", "to"]),
])
def test_the_keys_a_refusal_lists(message, keys):
    assert program_reference.keys_of_refusal(message) == keys
