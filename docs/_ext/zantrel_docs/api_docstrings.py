"""The module's docstrings as the API page shows them. help() of the functions that take settings
ends with a plain-text list of every setting, which the site has as a table of its own: on the
page the list gives way to a link to that table, made from the same table of the program. And a
docstring's "**" ("**settings", "2**64") is text, not the start of bold."""

from __future__ import annotations

SETTINGS_HEADING = "Settings (keyword arguments, as --set NAME=VALUE takes them):"


def without_settings_list(app, what, name, obj, options, lines) -> None:
    lines[:] = [line.replace("**", r"\*\*") for line in lines]
    for index, line in enumerate(lines):
        if line.strip() == SETTINGS_HEADING:
            del lines[index:]
            lines.extend(["The model's settings are keyword arguments with the names, defaults "
                          "and ranges of :doc:`/reference/settings`.", ""])
            return
