import os
from typing import Any, Callable, Mapping, NamedTuple, Optional, Sequence, Union

import numpy as np
import pandas as pd

__version__: str
SETTING_NAMES: tuple[str, ...]
SCENARIO_NAMES: tuple[str, ...]
GROUP_NAMES: tuple[str, ...]

_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]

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

class Run:
    seed: int
    seed_drawn: bool
    rounds: int
    stopped_by: tuple[str, ...]
    scenario: str
    settings: dict[str, str]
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
    summary: pd.DataFrame
    stop_rules: Optional[pd.DataFrame]
    summary_text: str
    seed: int
    seed_drawn: bool
    points: int
    runs_per_point: int
    def to_csv(self) -> str: ...
    def trajectories_csv(self) -> Optional[str]: ...

def run(scenario: Union[str, int, None] = ..., rounds: Optional[int] = ...,
        seed: Optional[int] = ..., *, agent_strategies: bool = ..., payoffs: bool = ...,
        on_round: Optional[Callable[[RoundView], Any]] = ..., **settings: Any) -> Run: ...
def batch(runs: int, seed: Optional[int] = ..., jobs: Optional[int] = ...,
          trajectories: bool = ..., *, progress: bool = ...,
          scenario: Union[str, int, None] = ..., rounds: Optional[int] = ...,
          **settings: Any) -> Study: ...
def sweep(vary: Union[Mapping[str, Any], _Path, None] = ..., runs: Optional[int] = ...,
          seed: Optional[int] = ..., jobs: Optional[int] = ..., trajectories: bool = ..., *,
          experiment: Optional[_Path] = ..., progress: bool = ...,
          scenario: Union[str, int, None] = ..., rounds: Optional[int] = ...,
          **settings: Any) -> Study: ...
def read_study(path: Union[_Path, Sequence[_Path]]) -> pd.DataFrame: ...
