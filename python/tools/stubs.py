"""Writes the type stubs of the module `zantrel` (zantrel/__init__.pyi) from the settings table
the command line checks settings by, so that each setting is typed by its kind: numbers, Literal
names for the update and the stop rules. The build runs it on the module it has just built:

    PYTHONPATH=build/python /usr/bin/python3 python/tools/stubs.py build/python/zantrel/__init__.pyi
"""

import os
import sys

import zantrel

_HEAD = '''\
# Written by python/tools/stubs.py from the settings table when the module is built.
import os
from typing import Any, Callable, List, Literal, Mapping, NamedTuple, Optional, Sequence, TextIO, Union

import numpy as np
import pandas as pd

__version__: str
SETTING_NAMES: tuple[str, ...]
SCENARIO_NAMES: tuple[str, ...]
GROUP_NAMES: tuple[str, ...]
STOP_RULE_NAMES: tuple[str, ...]
UPDATE_RULE_NAMES: tuple[str, ...]

_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
# A number may also be given as the command line's text ("0.123456789012345678901234").
_Int = Union[int, np.integer[Any], str]
_Float = Union[float, int, np.floating[Any], np.integer[Any], str]
_Progress = Union[bool, Literal["text"], TextIO]
'''

_CLASSES = '''
class Setting(NamedTuple):
    name: str
    default: str
    range: str
    kind: str
    choices: tuple[str, ...]

SETTINGS: tuple[Setting, ...]

class RoundView(NamedTuple):
    round: int
    iterations: int
    played_strategy: np.ndarray
    strategy: np.ndarray
    payoff: np.ndarray
    given: np.ndarray
    standing_level: np.ndarray
    strategy_counts: np.ndarray
    group_counts: np.ndarray
    point: int
    run: int
    seed: int
    settings: Mapping[str, Any]

class Run:
    seed: int
    seed_drawn: bool
    rounds: int
    round_limit: int
    stopped_by: tuple[str, ...]
    scenario: str
    settings: dict[str, Any]
    changed_settings: dict[str, str]
    version: str
    group_counts: np.ndarray
    strategy_counts: np.ndarray
    agent_strategies: Optional[np.ndarray]
    payoffs: Optional[np.ndarray]
    measures: Union[list[Any], pd.DataFrame, None]
    def to_csv(self, agents: bool = ..., payoffs: bool = ...) -> str: ...

class Study:
    sweep: bool
    runs: pd.DataFrame
    trajectories: Optional[pd.DataFrame]
    measures: Optional[pd.DataFrame]
    summary: pd.DataFrame
    rounds: pd.DataFrame
    stop_rules: pd.DataFrame
    summary_text: str
    seed: int
    seed_drawn: bool
    points: int
    runs_per_point: int
    complete: bool
    resumed: int
    version: str
    def summary_wide(self) -> pd.DataFrame: ...
    def to_csv(self) -> str: ...
    def trajectories_csv(self) -> Optional[str]: ...

class Invasion:
    runs: pd.DataFrame
    pairs: pd.DataFrame
    stationary: pd.DataFrame
    stationary_note: str
    summary_text: str
    resamples: int
    bootstrap_seed: int
    agents: int
    mutants: int
    warnings: list[str]
    study: Optional[Study]
    seed: Optional[int]
    def to_csv(self) -> str: ...

class Sensitivity:
    indices: pd.DataFrame
    settings: List[str]
    constant: List[str]
    base_points: int
    points: int
    runs: int
    table: str
    csv: str
'''

_STUDY_OPTIONS = '''\
measures: bool = ..., strategy_counts: bool = ...,
        on_round: Optional[Callable[[RoundView], Any]] = ..., output: Optional[_Path] = ...,
        trajectories_output: Optional[_Path] = ..., resume: bool = ..., overwrite: bool = ...,
        progress: _Progress = ..., scenario: Union[str, int, None] = ...,
        rounds: Optional[int] = ...,'''


def literal(names) -> str:
    return "Literal[" + ", ".join(f'"{name}"' for name in names) + "]"


def setting_types() -> list:
    """Each setting's parameter with its type, from the table."""
    types = {
        "int": "_Int",
        "float": "_Float",

        "stop": 'Union[_StopRule, Literal["none"], Sequence[_StopRule]]',
        "text": "str",
    }
    return [f"{setting.name}: "
            f"{literal(setting.choices) if setting.kind == 'choice' else types[setting.kind]} = ..."
            for setting in zantrel.SETTINGS]


def stubs() -> str:
    settings = "".join(f"\n        {parameter}," for parameter in setting_types())
    return (_HEAD +
            f"_StopRule = {literal(zantrel.STOP_RULE_NAMES)}\n" + _CLASSES + f'''
def run(scenario: Union[str, int, None] = ..., rounds: Optional[int] = ...,
        seed: Optional[int] = ..., *, agent_strategies: bool = ..., payoffs: bool = ...,
        on_round: Optional[Callable[[RoundView], Any]] = ..., threads: Optional[int] = ...,{settings}) -> Run: ...
def batch(runs: int, seed: Optional[int] = ..., jobs: Optional[int] = ...,
        trajectories: bool = ..., *, {_STUDY_OPTIONS}{settings}) -> Study: ...
def sweep(vary: Union[Mapping[str, Any], _Path, None] = ..., runs: Optional[int] = ...,
        seed: Optional[int] = ..., jobs: Optional[int] = ..., trajectories: bool = ..., *,
        experiment: Optional[_Path] = ..., yes: bool = ..., design: Optional[str] = ...,
        design_seed: Optional[int] = ..., order: Optional[Literal["by-point", "interleaved"]] = ...,
        seeds: Optional[Literal["common", "independent"]] = ...,
        {_STUDY_OPTIONS}{settings}) -> Study: ...
def invasion(strategies: Union[str, Sequence[int], None] = ..., mutants: Optional[int] = ...,
        runs: Optional[int] = ..., rounds: Optional[int] = ..., seed: Optional[int] = ...,
        jobs: Optional[int] = ..., *, experiment: Optional[_Path] = ...,
        output: Optional[_Path] = ..., resume: bool = ..., overwrite: bool = ...,
        progress: _Progress = ..., seeds: Optional[Literal["common", "independent"]] = ...,{settings}) -> Invasion: ...
def read_study(path: Union[_Path, Sequence[_Path]]) -> Union[pd.DataFrame, Invasion]: ...
def sensitivity(study: Union[Study, _Path, Sequence[_Path]], outcomes: Optional[Sequence[str]] = ...,
        trajectories: Optional[_Path] = ...) -> Sensitivity: ...
''')


if __name__ == "__main__":
    # Written beside and moved into place, so that a build stopped half-way leaves no half file.
    target = sys.argv[1]
    with open(target + ".part", "w") as file:
        file.write(stubs())
    os.replace(target + ".part", target)
