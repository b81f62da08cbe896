"""A study's progress where the caller sees it, never breaking what shows it: a widget bar in a
notebook whose front end can draw one, else text in the command line's words, in a terminal a
bar redrawn in place, anywhere else (a notebook without widgets, a log file) a line every few
seconds."""

from __future__ import annotations

import sys
import time
from typing import Any, Callable, Optional, Tuple

import numpy as np

from . import _zantrel

_TERMINAL_INTERVAL, _PLAIN_INTERVAL = _zantrel.PROGRESS_INTERVALS


def _in_kernel() -> bool:
    """Whether this runs in a Jupyter kernel (a notebook, nbconvert, a console)."""
    shell = sys.modules.get("IPython")
    if shell is None:
        return False
    try:
        ip = shell.get_ipython()
    except Exception:
        return False
    return ip is not None and type(ip).__name__ == "ZMQInteractiveShell"


def _widget_bar(total: int, label: str, unit: str = "runs"):
    """A widget bar, or None where none can be drawn: outside a kernel, without ipywidgets 7 or
    later (Debian's 6.0 is older than what notebook front ends draw), or when making it fails."""
    if not _in_kernel():
        return None
    try:
        import ipywidgets
        from IPython.display import display

        if int(ipywidgets.__version__.split(".")[0]) < 7:
            return None
        bar = ipywidgets.IntProgress(min=0, max=max(total, 1), value=0, description=label)
        text = ipywidgets.Label(value=_zantrel.progress_text(total, 0, 0.0, unit))
        box = ipywidgets.HBox([bar, text])
        display(box)
        return bar, text
    except Exception:
        return None


class Progress:
    """The progress of one study: update(total, finished) as the runs finish, close() at the
    end. `mode`: True (the best that works here), "text" (lines in the command line's words),
    or a stream to write the text to."""

    def __init__(self, label: str, mode: Any = True, unit: str = "runs") -> None:
        self._label = label
        self._unit = unit
        self._stream = mode if hasattr(mode, "write") else None
        self._widgets_allowed = mode is True
        self._begun: Optional[float] = None
        self._last = 0.0
        self._total = 0
        self._done = 0
        self._widgets: Optional[Tuple[Any, Any]] = None
        self._terminal = False
        self._line_open = False

    def _begin(self, total: int) -> None:
        self._begun = self._last = time.monotonic()
        self._total = total
        if self._widgets_allowed:
            self._widgets = _widget_bar(total, self._label, self._unit)
        if self._widgets is None:
            if self._stream is None:
                self._stream = sys.stderr
            isatty = getattr(self._stream, "isatty", None)
            try:
                self._terminal = bool(isatty and isatty())
            except Exception:
                self._terminal = False

    def update(self, total: int, finished: int, unit: Optional[str] = None) -> None:
        """`unit`, given with the first call, names what is counted when not runs."""
        if unit is not None:
            self._unit = unit
        if self._begun is None:
            self._begin(total)
        self._done = finished
        now = time.monotonic()
        interval = _TERMINAL_INTERVAL if self._terminal or self._widgets else _PLAIN_INTERVAL
        if now - self._last >= interval:
            self._last = now
            self._show(now)

    def _show(self, now: float) -> None:
        elapsed = now - self._begun
        if self._widgets is not None:
            bar, text = self._widgets
            try:
                bar.value = self._done
                text.value = _zantrel.progress_text(self._total, self._done, elapsed, self._unit)
            except Exception:
                self._widgets = None
        elif self._terminal:
            self._write("\r" + _zantrel.progress_bar(self._total, self._done, elapsed, self._unit) +
                        "\033[K")
            self._line_open = True
        else:
            self._write(f"{self._label}: "
                        f"{_zantrel.progress_text(self._total, self._done, elapsed, self._unit)}\n")

    def _write(self, text: str) -> None:
        if self._stream is None:
            return
        try:
            self._stream.write(text)
            self._stream.flush()
        except Exception:
            # A stream that cannot take progress must not end the study: no more of it.
            self._stream = None

    def close(self) -> None:
        """The closing report, always given once the study has begun."""
        if self._begun is None:
            return
        self._show(time.monotonic())
        if self._line_open:
            self._write("\n")
            self._line_open = False
        self._begun = None


def progress_for(label: str, mode: Any) -> Tuple[Optional[Callable[..., None]],
                                                   Callable[[], None]]:
    """The study's progress callback (None without progress) and its closer."""
    if isinstance(mode, np.bool_):
        mode = bool(mode)
    if mode is False or mode is None:
        return None, lambda: None
    if not (mode is True or mode == "text" or hasattr(mode, "write")):
        raise TypeError("progress= takes True, False, \"text\" or a stream to write to, not "
                        f"{mode!r}")
    reporter = Progress(label, mode)
    return reporter.update, reporter.close
