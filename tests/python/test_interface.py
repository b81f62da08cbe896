"""What a researcher sees of the module before and around the runs: numbers of every numpy
width, help and type stubs from the command line's settings table, and progress that suits
where it is shown."""

import ast
import importlib.util
import io
import os
import pydoc
import re
import subprocess
import sys

import numpy as np
import pytest

import zantrel
from command_line import cli

SCALARS = [
    # keyword arguments with numpy scalars, the --set texts they stand for
    (dict(discount=np.float32(0.1)), ["discount=0.100000001490116119384765625"]),
    (dict(benefit=np.float64(2.5), error=np.float16(0.25)), ["benefit=2.5", "error=0.25"]),
    (dict(mutation=np.longdouble(1) / 8), ["mutation=0.125"]),
    (dict(agents=np.int16(30), selection=np.uint8(3), iterations=np.int64(20),
          start="1:10,41:20"),
     ["agents=30", "selection=3", "iterations=20", "start=1:10,41:20"]),
]


@pytest.mark.parametrize("kwargs,texts", SCALARS)
def test_numpy_scalars_of_every_width_are_taken_by_their_exact_value(kwargs, texts):
    result = zantrel.run(seed=np.uint64(2 ** 64 - 1), rounds=np.int8(4), **kwargs)
    args = ["--seed", str(2 ** 64 - 1), "--rounds", "4"]
    for text in texts:
        args += ["--set", text]
    assert result.to_csv() == cli("run", *args).stdout
    assert result.changed_settings == dict(text.split("=", 1) for text in texts)


def test_numpy_bools_are_refused_like_bools():
    with pytest.raises(TypeError, match="bool"):
        zantrel.run(seed=1, benefit=np.bool_(True))


# Every flag of every function, with the call that takes it.
FLAGS = [
    ("agent_strategies", lambda **flag: zantrel.run(seed=1, rounds=1, iterations=1, **flag)),
    ("payoffs", lambda **flag: zantrel.run(seed=1, rounds=1, iterations=1, **flag)),
    ("payoffs", lambda **flag: zantrel.run(seed=1, rounds=1, iterations=1).to_csv(**flag)),
    ("agents", lambda **flag: zantrel.run(seed=1, rounds=1, iterations=1).to_csv(**flag)),
] + [
    (name, lambda function=function, **flag: function(
        runs=1, seed=1, rounds=1, iterations=1, progress=False, **flag))
    for function, names in [
        (zantrel.batch, ("trajectories", "measures", "strategy_counts", "resume")),
        (lambda **kw: zantrel.sweep({"benefit": [1, 2]}, **kw),
         ("trajectories", "measures", "strategy_counts", "resume", "yes"))]
    for name in names
] + [
    ("resume", lambda **flag: zantrel.invasion(strategies=[1, 2], runs=1, seed=1, rounds=1,
                                               iterations=1, progress=False, **flag)),
    ("progress", lambda **flag: zantrel.batch(runs=1, seed=1, rounds=1, iterations=1, **flag)),
]


@pytest.mark.filterwarnings("ignore:.*undecided")
@pytest.mark.parametrize("name,call", FLAGS)
def test_flags_take_true_or_false_and_nothing_that_only_looks_like_it(name, call):
    """resume="no" once resumed a file and yes="no" started two million runs: a flag takes
    Python's and numpy's bools, and refuses a text, a number or None before anything starts."""
    for value in ("no", "", 1, 0, None, [True]):
        if name == "progress" and value in (0, None):
            continue  # progress=None is no progress, as documented
        with pytest.raises(TypeError, match=f"{name}="):
            call(**{name: value})
    for value in (False, np.bool_(False)):
        call(**{name: value})


@pytest.mark.parametrize("function", [zantrel.run, zantrel.batch, zantrel.sweep])
def test_help_lists_every_setting_with_its_default_and_range(function):
    text = pydoc.render_doc(function, renderer=pydoc.plaintext)
    for setting in zantrel.SETTINGS:
        assert f"{setting.name}: default {setting.default}" in text, setting.name
        assert " ".join(setting.range.split()) in " ".join(text.split()), setting.name
    assert [setting.name for setting in zantrel.SETTINGS] == list(zantrel.SETTING_NAMES)


def test_the_stubs_type_every_setting_of_the_table():
    stubs = os.path.join(os.path.dirname(zantrel.__file__), "__init__.pyi")
    with open(stubs) as file:
        tree = ast.parse(file.read())
    functions = {node.name: node for node in tree.body if isinstance(node, ast.FunctionDef)}
    for name in ("run", "batch", "sweep"):
        typed = {argument.arg: ast.unparse(argument.annotation)
                 for argument in functions[name].args.kwonlyargs}
        assert functions[name].args.kwarg is None, name  # no **settings to hide a typo in
        for setting in zantrel.SETTINGS:
            assert setting.name in typed, (name, setting.name)
        for setting in zantrel.SETTINGS:
            if setting.kind == "choice":
                assert typed[setting.name] == "Literal[" + ", ".join(
                    repr(choice) for choice in setting.choices) + "]"
    # the names read from the range are the model's own
    update = next(setting for setting in zantrel.SETTINGS if setting.name == "update")
    assert update.kind == "choice" and update.choices == zantrel.UPDATE_RULE_NAMES


CHECKED = """\
import numpy as np
import zantrel
zantrel.run(seed=1, eror=0.1)
zantrel.batch(runs=2, update="pairwise", beta=0.5)
zantrel.sweep(vary={"benefit": [1, 2]}, runs=2, stop=["steady"], update="moran",
              discount=np.float32(0.9), agents=100, output="rows.csv")
zantrel.batch(runs=2, stop="sometimes")
"""


@pytest.mark.skipif(importlib.util.find_spec("mypy") is None,
                    reason="mypy (python3-mypy) not installed")
def test_a_type_checker_flags_unknown_settings_and_rule_names(tmp_path):
    program = tmp_path / "study.py"
    program.write_text(CHECKED)
    package = os.path.dirname(os.path.dirname(zantrel.__file__))
    checked = subprocess.run(
        [sys.executable, "-m", "mypy", "--no-incremental", "--cache-dir", os.devnull,
         "--ignore-missing-imports", "--no-error-summary", str(program)],
        capture_output=True, text=True, env={**os.environ, "MYPYPATH": package}, cwd=tmp_path)
    flagged = [line for line in checked.stdout.splitlines() if ": error:" in line]
    assert [line.split(":")[1] for line in flagged] == ["3", "4", "7"], checked.stdout
    assert '"eror"' in flagged[0] and "pairwise" in flagged[1]


class Clock:
    """time.monotonic for the progress, moved by hand."""

    def __init__(self):
        self.now = 100.0

    def __call__(self):
        return self.now


def test_text_progress_writes_a_line_every_few_seconds_as_the_command_line(monkeypatch):
    from zantrel import _progress

    clock = Clock()
    monkeypatch.setattr(_progress.time, "monotonic", clock)
    stream = io.StringIO()
    update, close = _progress.progress_for("batch", stream)
    for finished in range(0, 2001):
        clock.now += 0.01  # 2,000 runs in 20 s
        update(2000, finished)
    close()
    lines = stream.getvalue().splitlines()
    assert "\r" not in stream.getvalue()
    # one line per 5 s and the closing one, in the words of zantrel-cli's log lines
    assert len(lines) == 5
    assert re.fullmatch(r"batch: (499|500)/2000 runs, 10\d\.\d\d runs/s, about 15s left", lines[0])
    assert re.fullmatch(r"batch: 2000/2000 runs, 100\.\d\d runs/s, took 20s", lines[-1])


def test_progress_on_a_terminal_is_the_command_lines_bar_redrawn_in_place(monkeypatch):
    from zantrel import _progress

    class Terminal(io.StringIO):
        def isatty(self):
            return True

    clock = Clock()
    monkeypatch.setattr(_progress.time, "monotonic", clock)
    stream = Terminal()
    update, close = _progress.progress_for("batch", stream)
    for finished in range(0, 101):
        clock.now += 0.05  # a redraw every 0.2 s
        update(100, finished)
    close()
    text = stream.getvalue()
    draws = text.split("\r")[1:]
    assert 20 <= len(draws) <= 27 and text.endswith("\033[K\n")
    assert draws[-1].startswith("[" + "#" * 30 + "] 100/100 runs, ")
    for draw in draws[:-1]:
        drawn = re.fullmatch(r"\[([#.]{30})\] (\d+)/100 runs, .*\033\[K", draw)
        bar, done = drawn.groups()
        assert bar.count("#") == 30 * int(done) // 100 and "." * (30 - bar.count("#")) in bar


def test_progress_outside_a_notebook_is_text_and_a_bad_stream_does_not_end_the_study():
    class Broken(io.StringIO):
        def write(self, text):
            raise OSError("gone")

    study = zantrel.batch(runs=3, seed=1, rounds=4, progress=Broken())
    assert len(study.runs) == 3
    with pytest.raises(TypeError, match="progress="):
        zantrel.batch(runs=3, seed=1, rounds=4, progress="widget")


class Widget:
    """A stand-in for an ipywidgets widget: what it was made with and its value."""

    made = []

    def __init__(self, *children, **fields):
        self.__dict__.update(fields)
        Widget.made.append(self)


@pytest.mark.parametrize("version,widgets", [("6.0.0", False), ("8.1.1", True)])
def test_a_notebook_gets_a_widget_bar_only_from_ipywidgets_that_front_ends_draw(
        monkeypatch, version, widgets):
    from zantrel import _progress

    fake = type(sys)("ipywidgets")
    fake.__version__ = version
    fake.IntProgress = fake.Label = fake.HBox = Widget
    display = type(sys)("IPython.display")
    display.display = lambda box: None
    monkeypatch.setitem(sys.modules, "ipywidgets", fake)
    monkeypatch.setitem(sys.modules, "IPython.display", display)
    monkeypatch.setattr(_progress, "_in_kernel", lambda: True)
    Widget.made.clear()
    stream = io.StringIO()
    monkeypatch.setattr(sys, "stderr", stream)
    update, close = _progress.progress_for("batch", True)
    update(4, 0)
    update(4, 4)
    close()
    if widgets:
        bar, label = Widget.made[:2]
        assert bar.value == 4 and label.value.startswith("4/4 runs")
        assert stream.getvalue() == ""
    else:
        assert not Widget.made
        assert stream.getvalue().startswith("batch: 4/4 runs")


def test_messages_escape_invisible_characters_of_values_and_type_names():
    """A right-to-left override (U+202E) could make a refusal read backwards: in a value or in
    the name of a caller's class, every message shows it escaped."""
    hidden = type("Gift\u202etxet", (), {})()
    for call in (lambda: zantrel.run(seed=1, benefit=hidden),
                 lambda: zantrel.run(seed=1, scenario="\u202eC_Alt"),
                 lambda: zantrel.batch(runs=1, seed=1, progress=False, resume=hidden)):
        with pytest.raises((TypeError, ValueError)) as raised:
            call()
        assert "\u202e" not in str(raised.value)
        assert "\\u202E" in str(raised.value)
