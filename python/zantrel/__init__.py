"""Zantrel Simulation from Python: runs, batches and sweeps of the indirect giving game.

The model and the studies are those of ``zantrel-cli``, bit for bit: ``run`` gives the run of
``zantrel-cli run``, ``batch`` and ``sweep`` the rows of ``zantrel-cli batch`` and ``sweep`` as
pandas DataFrames (and their files, resumable, with output=), ``invasion`` who invades whom as
``zantrel-cli invasion``, ``read_study`` reads the study CSVs they write.

Settings are keyword arguments with the names of ``--set`` (SETTINGS lists each with its
default and range). A Python float is taken by its shortest round-trip text (``discount=0.8`` is
``--set discount=0.8``), a numpy float of another width by its exact value, a string as the
command line reads it. A bad value raises ValueError with the command line's message, a value of
the wrong type TypeError.
"""

from __future__ import annotations

from . import _settings, _zantrel
from ._run import RoundView, Run, run
from ._settings import SETTING_NAMES, SETTINGS, STOP_RULE_NAMES, UPDATE_RULE_NAMES, Setting
from ._sensitivity import Sensitivity, sensitivity
from ._study import Study, batch, read_study, sweep
from ._invasion import Invasion, invasion

__all__ = ["run", "batch", "sweep", "invasion", "read_study", "sensitivity", "Run", "RoundView",
           "Study", "Invasion", "Sensitivity", "Setting",
           "SETTINGS", "SETTING_NAMES", "SCENARIO_NAMES", "GROUP_NAMES", "STOP_RULE_NAMES",
           "UPDATE_RULE_NAMES"]
__version__ = _zantrel.__version__

#: The four scenarios, by index.
SCENARIO_NAMES: tuple = tuple(_zantrel.SCENARIO_NAMES)
#: The nine strategy groups g1..g9 by name.
GROUP_NAMES: tuple = tuple(_zantrel.GROUP_NAMES)

# help() of each function lists every setting with its default and range, from the table the
# command line checks them by.
_SETTINGS_HELP = ("\n    Settings (keyword arguments, as --set NAME=VALUE takes them):\n" +
                  _settings.describe() + "\n")
for _function in (run, batch, sweep, invasion):
    _function.__doc__ = (_function.__doc__ or "") + _SETTINGS_HELP
del _function
