"""The reference as the programs tell it, asked at build time: every command's --help, the settings'
names, defaults and ranges, the columns of every file. What the page writes itself (a setting's
meaning, a column's) is matched against what the program says, both ways, so that a setting or a
column added to the program and not to the page, or left on the page after the program dropped
it, fails the build.

    ```{command-help} zantrel-cli batch
    ```

    ```{commands} zantrel-cli
    ```

    ```{settings}
    agents: the number of agents N
    ...
    ```

    ```{columns}
    :command: zantrel-cli run --rounds 1 --seed 1 --agents --output run.csv
    :file: run.csv
    round: the round, 0 for the start
    s1..s45: the agents holding each strategy
    ```

    ```{keys}
    :command: printf 'colour = 1\n' > e.toml && zantrel-cli sweep e.toml
    scenario: ...
    ```
"""

from __future__ import annotations

import os
import re
import subprocess
import tempfile

from docutils import nodes
from docutils.parsers.rst import directives
from sphinx.util.docutils import SphinxDirective

from . import transcripts


def program_output(directive: SphinxDirective, command: str, folder: str | None = None) -> str:
    """What a command prints on stdout, run as the transcripts run theirs; a failure stops the
    build, since the page would then show nothing true."""
    folder = folder or tempfile.mkdtemp(dir=directive.config.zantrel_docs_work)
    environment = transcripts.environment_for(directive.config.zantrel_build_dir, folder)
    completed = subprocess.run(["bash", "-c", command], cwd=folder, env=environment,
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    if completed.returncode != 0:
        raise directive.error(f"`{command}` ended with exit status {completed.returncode}: "
                              f"{completed.stderr.decode('utf-8', 'replace')[-2000:]}")
    return transcripts.without_commit(completed.stdout.decode("utf-8"))


def checked_block(text: str, language: str = "text") -> nodes.literal_block:
    block = nodes.literal_block(text, text, language=language)
    block["zantrel_checked"] = True
    return block


def entries(directive: SphinxDirective) -> dict:
    """The content's "NAME: text" entries, in order; an indented line goes on with the entry
    above it."""
    found = {}
    name = None
    for line in directive.content:
        if not line.strip():
            continue
        if line[0].isspace() and name:
            found[name] += " " + line.strip()
            continue
        name, colon, text = line.partition(": ")
        if not colon:
            raise directive.error(f"expected 'NAME: text', got {line!r}")
        if name in found:
            raise directive.error(f"{name} is described twice")
        found[name] = text.strip()
    return found


def table(directive: SphinxDirective, headings: list, rows: list) -> nodes.table:
    """A table whose cells are texts, the last column's parsed as inline Markdown."""
    group = nodes.tgroup(cols=len(headings))
    for _ in headings:
        group += nodes.colspec(colwidth=1)
    head = nodes.thead()
    head += nodes.row("", *[nodes.entry("", nodes.paragraph(text=text)) for text in headings])
    group += head
    body = nodes.tbody()
    for cells in rows:
        row = nodes.row()
        for index, cell in enumerate(cells):
            paragraph = nodes.paragraph()
            if index == len(cells) - 1:
                parsed, messages = directive.state.inline_text(cell, directive.lineno)
                paragraph += parsed
                paragraph += messages
            else:
                paragraph += nodes.literal(text=cell) if index == 0 else nodes.Text(cell)
            row += nodes.entry("", paragraph)
        body += row
    group += body
    result = nodes.table("", group)
    result["classes"].append("zantrel-reference")
    return result


class CommandHelp(SphinxDirective):
    """A program's --help, as it prints it."""
    required_arguments = 1
    final_argument_whitespace = True

    def run(self):
        return [checked_block(program_output(self, self.arguments[0] + " --help"))]


class Commands(SphinxDirective):
    """A section for each command that the program's --help lists, with the command's --help."""
    required_arguments = 1

    def run(self):
        program = self.arguments[0]
        listing = program_output(self, program + " --help")
        commands = re.findall(r"^  ([a-z][a-z-]*) {2,}(\S.*)$",
                              listing.split("Subcommands:", 1)[-1], re.MULTILINE)
        if not commands:
            raise self.error(f"`{program} --help` lists no commands")
        sections = []
        for name, summary in commands:
            section = nodes.section(ids=[nodes.make_id(f"{program}-{name}")],
                                    names=[nodes.fully_normalize_name(f"{program} {name}")])
            section += nodes.title(text=f"{program} {name}")
            section += nodes.paragraph(text=summary)
            section += checked_block(program_output(self, f"{program} {name} --help"))
            self.state.document.note_implicit_target(section)
            sections.append(section)
        return sections


class Settings(SphinxDirective):
    """Every setting of --set with its default and range from the program, and the meaning the
    page gives it."""
    has_content = True

    def run(self):
        import zantrel

        meanings = entries(self)
        names = [setting.name for setting in zantrel.SETTINGS]
        undescribed = [name for name in names if name not in meanings]
        unknown = [name for name in meanings if name not in names]
        if undescribed or unknown:
            raise self.error("the settings on the page are not the program's: "
                             f"not described: {', '.join(undescribed) or 'none'}; "
                             f"not settings: {', '.join(unknown) or 'none'}")
        rows = [(s.name, s.default, s.range, meanings[s.name]) for s in zantrel.SETTINGS]
        return [table(self, ["setting", "default", "range", "meaning"], rows)]


_RANGE = re.compile(r"^(?P<prefix>[a-z_]*?)(?P<low>[0-9]+)\.\.(?P=prefix)(?P<high>[0-9]+|N)$")


def covers(pattern: str, column: str) -> bool:
    """Whether a column's name is the pattern's: the name itself, or "s1..s45", "a1..aN"."""
    ranged = _RANGE.match(pattern)
    if not ranged:
        return pattern == column
    prefix = ranged["prefix"]
    if not column.startswith(prefix) or not column[len(prefix):].isdigit():
        return False
    number = int(column[len(prefix):])
    high = ranged["high"]
    return number >= int(ranged["low"]) and (high == "N" or number <= int(high))


class Columns(SphinxDirective):
    """The columns of a file as the program writes it, each with the meaning the page gives."""
    has_content = True
    option_spec = {"command": directives.unchanged_required, "file": directives.unchanged}

    def run(self):
        folder = tempfile.mkdtemp(dir=self.config.zantrel_docs_work)
        command = self.options["command"]
        printed = program_output(self, command, folder)
        if "file" in self.options:
            with open(os.path.join(folder, self.options["file"]), encoding="utf-8") as file:
                header = file.readline()
        else:
            header = printed.splitlines()[0] if printed else ""
        columns = header.strip().split(",")
        meanings = entries(self)
        rows = []
        for pattern, meaning in meanings.items():
            held = [column for column in columns if covers(pattern, column)]
            if not held:
                raise self.error(f"{pattern} is on the page but not among the columns that "
                                 f"`{command}` writes: {header.strip()}")
            rows.append((pattern, meaning, columns.index(held[0])))
        for column in columns:
            described = [pattern for pattern in meanings if covers(pattern, column)]
            if len(described) != 1:
                raise self.error(f"the column {column} that `{command}` writes is described "
                                 f"{len(described)} times on the page")
        rows.sort(key=lambda row: row[2])
        written = f" into {self.options['file']}" if "file" in self.options else ""
        said = nodes.paragraph("", "", nodes.Text("The header as "), nodes.literal(text=command),
                               nodes.Text(f" writes it{written}:"))
        return [said, checked_block(header.strip()),
                table(self, ["column", "meaning"], [row[:2] for row in rows])]


# Words of a refusal's "use a, b and c" that name no key.
_FILLER = {"a", "an", "and", "or", "of", "the", "table", "tables", "settings"}


def keys_of_refusal(message: str) -> list:
    """The names a refusal lists after its last "use ": plain names and [tables], in order."""
    listed = message.rpartition("use ")[2]
    names = re.findall(r"\[\[[a-z_]+\]\]|\[[a-z_]+\]|[a-z]+(?:_[a-z]+)*", listed)
    return [name for name in names if name not in _FILLER]


class Keys(SphinxDirective):
    """The keys a file takes, as the program's refusal of an unknown key lists them, each with
    the meaning the page gives."""
    has_content = True
    option_spec = {"command": directives.unchanged_required}

    def run(self):
        folder = tempfile.mkdtemp(dir=self.config.zantrel_docs_work)
        command = self.options["command"]
        completed = subprocess.run(
            ["bash", "-c", command], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
            text=True, env=transcripts.environment_for(self.config.zantrel_build_dir, folder))
        if completed.returncode == 0 or "use " not in completed.stderr:
            raise self.error(f"`{command}` was to refuse an unknown key, listing the keys; it "
                             f"printed {completed.stderr.strip()!r}")
        keys = keys_of_refusal(completed.stderr.strip())
        meanings = entries(self)
        if sorted(keys) != sorted(meanings):
            raise self.error(f"the keys on the page are not the program's ({', '.join(keys)}): "
                             f"not described: {', '.join(k for k in keys if k not in meanings)}"
                             "; not keys: "
                             f"{', '.join(k for k in meanings if k not in keys)}")
        return [table(self, ["key", "meaning"], [(key, meanings[key]) for key in keys])]
