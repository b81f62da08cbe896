"""The model's settings as Python sees them: the command line's table (names, defaults, ranges),
values turned into the texts that ``--set`` takes, and texts back into typed values."""

from __future__ import annotations

import fractions
import operator
import textwrap
from typing import Any, Mapping, NamedTuple, Optional

import numpy as np

from . import _zantrel


class Setting(NamedTuple):
    """One setting as ``--set`` takes it.

    Attributes:
        name: its name.
        default: its default, as the command line writes it.
        range: what it takes, in the words of the command line's refusals.
        kind: "int", "float", "choice" (one of choices, such as update's rules), "stop" (stop
            rules) or "text".
        choices: the names a "choice" takes.
    """

    name: str
    default: str
    range: str
    kind: str
    choices: tuple = ()


#: Every setting of ``--set``, in the order the command line shows them.
SETTINGS: tuple = tuple(Setting(**{**row, "choices": tuple(row["choices"])})
                        for row in _zantrel.SETTINGS)
SETTING_NAMES: tuple = tuple(setting.name for setting in SETTINGS)
_KINDS = {setting.name: setting.kind for setting in SETTINGS}
#: The update rules and the stop rules that ``stop`` may combine ("none": only the round limit).
UPDATE_RULE_NAMES: tuple = tuple(_zantrel.UPDATE_RULE_NAMES)
STOP_RULE_NAMES: tuple = tuple(_zantrel.STOP_RULE_NAMES)

# Settings whose values hold lists: the command line joins their parts with ',' in --set and
# with '+' inside a --vary list.
_LIST_SETTINGS = ("stop", "start")


def kind_of(name: str) -> str:
    """A column's or setting's kind: a setting's, or "text" for the scenario, "int" for the
    round limit."""
    if name == "round_limit":
        return "int"
    return _KINDS.get(name, "text")


def _exact_decimal(value: Any) -> str:
    """The exact decimal value of a binary floating-point number, every digit of it."""
    ratio = fractions.Fraction(*value.as_integer_ratio())
    sign = "-" if ratio < 0 else ""
    ratio = abs(ratio)
    whole, rest = divmod(ratio.numerator, ratio.denominator)
    digits = []
    # The denominator is a power of two, so the expansion ends.
    while rest:
        rest *= 10
        digit, rest = divmod(rest, ratio.denominator)
        digits.append(str(digit))
    return sign + str(whole) + ("." + "".join(digits) if digits else "")


def text(value: str, name: str) -> str:
    """A text as the command line could be given it: one that UTF-8 can carry."""
    try:
        value.encode("utf-8")
    except UnicodeEncodeError:
        raise ValueError(f"{name}= {value!r:.80} holds a lone surrogate, which no UTF-8 text can "
                         "carry") from None
    return value


def value_text(name: str, value: Any, separator: str = ",") -> str:
    """The text of a setting's value as the command line would be given it. A Python float (and
    numpy's float64) by its shortest round-trip text, as typed (0.8 is "0.8"); a numpy float of
    another width (float16, float32, longdouble) by its exact value, every digit of the binary
    number it holds (float32(0.1) is 0.100000001490116119384765625), since its shortest text
    is not a double's; integers of any width as they are."""
    if isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{name}= takes a number or a string, not a bool")
    if isinstance(value, float):  # float and numpy.float64
        return float.__repr__(float(value))
    if isinstance(value, np.floating):
        return _exact_decimal(value) if np.isfinite(value) else float.__repr__(float(value))
    if isinstance(value, str):
        return text(value, name)
    if name in _LIST_SETTINGS and isinstance(value, (list, tuple)):
        return separator.join(value_text(name, part) for part in value)
    try:
        return str(operator.index(value))
    except TypeError:
        pass
    raise TypeError(f"{name}= takes a number or a string, not {kind(value)}")


def message(text: str) -> str:
    """A message's text as every front end shows it: control bytes escaped, long values cut."""
    return _zantrel.message_text(text.encode("utf-8", "surrogateescape"))


def kind(value: Any) -> str:
    """The name of a value's type as a message shows it: a class of the caller's may be named
    with any characters, invisible ones too."""
    return message(type(value).__name__)


def unknown_setting(function: str, name: str) -> TypeError:
    return TypeError(message(f"{function}() got an unexpected keyword argument {name!r}: the "
                             f"settings are {', '.join(SETTING_NAMES)}"))


def whole(value: Any, name: str) -> int:
    if isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{name}= takes a whole number, not a bool")
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(f"{name}= takes a whole number, not {kind(value)}") from None


def flag(value: Any, name: str) -> bool:
    """A flag's value: True or False, Python's or numpy's. Anything else is refused, so that a
    text such as "no" or a number is never taken for what its truth would say."""
    if isinstance(value, (bool, np.bool_)):
        return bool(value)
    raise TypeError(message(f"{name}= takes True or False, not {kind(value)} "
                            f"{value!r:.60}"))


def positive(value: Any, name: str) -> int:
    return _zantrel.parse_positive(str(whole(value, name)), name)


def seed(value: Any) -> Optional[int]:
    if value is None:
        return None
    return _zantrel.parse_seed(str(whole(value, "seed")), "seed")


def assignments(function: str, scenario: Any, rounds: Any, settings: Mapping[str, Any]) -> list:
    """(name, text) pairs as the command line's --scenario, --rounds and --set give them."""
    fixed = []
    if scenario is not None:
        if isinstance(scenario, (bool, np.bool_)) or not isinstance(scenario,
                                                                    (str, int, np.integer)):
            raise TypeError("scenario= takes a scenario's name or its index 0..3, not "
                            f"{kind(scenario)}")
        fixed.append(("scenario", str(_zantrel.parse_scenario(text(str(scenario), "scenario")))))
    if rounds is not None:
        fixed.append(("rounds", str(positive(rounds, "rounds"))))
    for name, value in settings.items():
        if name not in SETTING_NAMES:
            raise unknown_setting(function, name)
        fixed.append((name, value_text(name, value)))
    return fixed


def typed(name: str, text: str) -> Any:
    """A setting's text as the value of its kind: int, float, or the text itself; the stop rules
    as the text too ("steady,uniform-group", "none"), as they are given."""
    kind = kind_of(name)
    if kind == "int":
        return int(text)
    if kind == "float":
        return float(text)
    return text


def typed_settings(texts: Mapping[str, Any]) -> dict:
    """Every setting of a run, from the texts of the compiled part, typed."""
    return {name: typed(name, str(text)) for name, text in texts.items()}


def describe() -> str:
    """The settings as help() lists them: name, default and range of each."""
    lines = []
    for setting in SETTINGS:
        default = setting.default
        if setting.name == "mutation":
            default += " (the scenario's: 0.015 in C_Alt and C/I_Alt, else 0)"
        elif setting.name == "start":
            default += " (the scenario)"
        lines.append(textwrap.fill(f"{setting.name}: default {default}; {setting.range}.",
                                   width=96, initial_indent="    ",
                                   subsequent_indent="        ", break_on_hyphens=False))
    return "\n".join(lines)
