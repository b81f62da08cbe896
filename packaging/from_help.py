"""Writes the manual pages and the shell completions of zantrel-cli and zantrel from their own
--help, at build time, so that the three never disagree:

    from_help.py ZANTREL_CLI [ZANTREL] OUTPUT_DIR

OUTPUT_DIR/man1/*.1.gz (one page per program and one per command), OUTPUT_DIR/bash/PROGRAM and
OUTPUT_DIR/zsh/_PROGRAM. The help of zantrel-cli is CLI11's: sections "Options:",
"Positionals:", "Subcommands:", each entry's description from column 30 or on the lines below;
the window's help has the same shape with its own columns. The default of --jobs is the build
machine's core count, written CORES here as the golden outputs write it.
"""

import gzip
import os
import re
import subprocess
import sys
from dataclasses import dataclass, field


@dataclass
class Entry:
    synopsis: str  # as the help writes it: "--seed U64", "-h,--help", "files FILE ... REQUIRED"
    text: str

    @property
    def flags(self):
        return [word for word in self.synopsis.split()[0].split(",") if word.startswith("-")]

    @property
    def takes_value(self):
        return any(word != "REQUIRED" for word in self.synopsis.split()[1:])

    @property
    def takes_file(self):
        return any(word.split("=")[0] in ("FILE", "FIGURE") for word in self.synopsis.split()[1:])

    @property
    def repeatable(self):
        return "..." in self.synopsis.split()


@dataclass
class Help:
    summary: str = ""  # the first line, or the paragraph after the usage line
    usage: str = ""
    sections: dict = field(default_factory=dict)  # "Options" -> [Entry]
    notes: list = field(default_factory=list)  # paragraphs after the sections


def help_of(program, *arguments):
    folder, name = os.path.split(os.path.abspath(program))
    # Called by its plain name, so that the usage lines name the program and not its path.
    environment = {**os.environ, "PATH": folder + os.pathsep + os.environ.get("PATH", ""),
                   "LC_ALL": "C"}
    text = subprocess.run([name, *arguments, "--help"], env=environment, capture_output=True,
                          text=True, check=True).stdout
    return read_help(text)


def read_help(text):
    parsed = Help()
    section = None
    paragraph = []

    def end_paragraph():
        if paragraph:
            words = " ".join(line.strip() for line in paragraph)
            if section is None and not parsed.summary:
                parsed.summary = words
            else:
                parsed.notes.append(words)
            paragraph.clear()

    for line in text.splitlines():
        if line.startswith("Usage: "):
            end_paragraph()
            parsed.usage = line[len("Usage: "):].strip()
        elif re.fullmatch(r"[A-Z][A-Za-z ]*:", line):
            end_paragraph()
            section = line[:-1]
            parsed.sections[section] = []
        elif not line.strip():
            end_paragraph()
            if section is not None and parsed.sections[section]:
                section = "after"
        elif section not in (None, "after") and re.match(r"  \S", line):
            synopsis, _, text_part = line.strip().partition("  ")
            synopsis = re.sub(r",\s+", ",", synopsis.strip())  # "-h, --help" names two flags
            parsed.sections[section].append(Entry(synopsis, text_part.strip()))
        elif section not in (None, "after") and line.startswith("    ") and parsed.sections[section]:
            entry = parsed.sections[section][-1]
            entry.text = (entry.text + " " + line.strip()).strip()
        else:
            paragraph.append(line)
    end_paragraph()
    parsed.sections.pop("after", None)
    return parsed


def mask_cores(entries):
    for entry in entries:
        if entry.flags == ["--jobs"]:
            entry.synopsis = re.sub(r"=\d+$", "=CORES", entry.synopsis)


def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return re.sub(r"^([.'])", r"\\&\1", text, flags=re.M)


def page(name, version, summary, synopsis, description, sections, see_also):
    lines = [f'.TH {name.upper()} 1 "" "{roff(version)}" "Zantrel Simulation"',
             ".SH NAME", f"{roff(name)} \\- {roff(summary)}",
             ".SH SYNOPSIS", f".B {roff(synopsis)}", ".SH DESCRIPTION"]
    for paragraph in description:
        lines += [roff(paragraph), ".PP"]
    if lines[-1] == ".PP":
        lines.pop()
    for title, entries in sections:
        lines.append(f".SH {title}")
        for entry in entries:
            words = entry.synopsis.split()
            lines += [".TP", f"\\fB{roff(words[0])}\\fR" + (
                " " + roff(" ".join(words[1:])) if words[1:] else ""), roff(entry.text)]
    lines += [".SH SEE ALSO", ", ".join(f"\\fB{roff(other)}\\fR(1)" for other in see_also)]
    return "\n".join(lines) + "\n"


def write(path, text, compress=False):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    data = text.encode("utf-8")
    if compress:
        # No name or time in the header, so that the same page gives the same bytes.
        data = gzip.compress(data, compresslevel=9, mtime=0)
    previous = None
    if os.path.exists(path):
        with open(path, "rb") as file:
            previous = file.read()
    if previous != data:
        with open(path, "wb") as file:
            file.write(data)


def words_of(entries):
    return " ".join(flag for entry in entries for flag in entry.flags)


def bash_completion(program, commands):
    """commands: "" (the program itself) or a command name -> (options, positionals)"""
    function = "_" + program.replace("-", "_")
    names = " ".join(name for name in commands if name)
    cases = []
    for name, (options, _) in commands.items():
        valued = "|".join(flag for entry in options if entry.takes_value for flag in entry.flags)
        cases.append(f'    "{name}") options="{words_of(options)}"; valued="{valued}" ;;')
    return f"""# bash completion for {program}, written from its --help when it was built.
{function}() {{
  local current=${{COMP_WORDS[COMP_CWORD]}} previous=${{COMP_WORDS[COMP_CWORD-1]}}
  local command="" options valued word
  for word in "${{COMP_WORDS[@]:1:COMP_CWORD-1}}"; do
    case " {names} " in *" $word "*) command=$word; break ;; esac
  done
  case $command in
{chr(10).join(cases)}
  esac
  if [[ -n $valued && $previous == @($valued) ]]; then
    COMPREPLY=($(compgen -f -- "$current"))
  elif [[ $current == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$current"))
  elif [[ -z $command && -n "{names}" ]]; then
    COMPREPLY=($(compgen -W "{names}" -- "$current"))
  else
    COMPREPLY=($(compgen -f -- "$current"))
  fi
}}
complete -o filenames -F {function} {program}
"""


def zsh_text(text, special):
    """The first clause of a description, its special characters escaped with a backslash and
    its quotes closed and reopened, for a '...' word."""
    text = re.split(r"[;(]", text)[0].strip()
    text = "".join("\\" + c if c in special or c == "\\" else c for c in text)
    return text.replace("'", "'\\''")


def zsh_description(text):  # inside [...] of _arguments
    return zsh_text(text, "[]")


def zsh_item(text):  # a name:description of _describe, or a message between colons
    return zsh_text(text, ":")


def zsh_specs(options, positionals):
    specs = []
    for entry in options:
        value = ""
        if entry.takes_value:
            metavar = entry.synopsis.split()[1].split("=")[0].lower()
            value = f":{zsh_item(metavar)}:" + ("_files" if entry.takes_file else "")
        repeat = "*" if entry.repeatable else ""
        names = entry.flags
        described = f"'[{zsh_description(entry.text)}]{value}'"
        if len(names) > 1:
            # '(-h --help)'{-h,--help}'[...]': either name, and not both.
            exclusive = "'(" + " ".join(names) + ")'" if not repeat else f"'{repeat}'"
            specs.append(exclusive + "{" + ",".join(names) + "}" + described)
        else:
            specs.append(f"'{repeat}{names[0]}" + described[1:])
    if positionals:
        specs.append("'*:file:_files'")
    return specs


def zsh_completion(program, commands):
    function = "_" + program.replace("-", "_")
    top_options, _ = commands[""]
    lines = [f"#compdef {program}",
             f"# zsh completion for {program}, written from its --help when it was built.",
             f"{function}() {{"]
    subcommands = [name for name in commands if name]
    if not subcommands:
        lines.append("  _arguments -s \\\n    " + " \\\n    ".join(zsh_specs(*commands[""])))
    else:
        described = " ".join(f"'{name}:{zsh_item(descriptions[name])}'" for name in subcommands)
        lines += ["  local -a commands",
                  f"  commands=({described})",
                  "  if (( CURRENT == 2 )); then",
                  "    _describe -t commands command commands",
                  "    _arguments -s " + " ".join(zsh_specs(top_options, [])),
                  "    return",
                  "  fi",
                  "  local command=$words[2]",
                  "  shift words; (( CURRENT-- ))",
                  "  case $command in"]
        for name in subcommands:
            lines += [f"    {name})",
                      "      _arguments -s \\\n        " +
                      " \\\n        ".join(zsh_specs(*commands[name])) + " ;;"]
        lines.append("  esac")
    lines += ["}", f'{function} "$@"', ""]
    return "\n".join(lines)


descriptions = {}


def main(arguments):
    if len(arguments) not in (2, 3):
        sys.exit("usage: from_help.py ZANTREL_CLI [ZANTREL] OUTPUT_DIR")
    cli, window, output = arguments[0], (arguments[1] if len(arguments) == 3 else None), arguments[-1]
    version = subprocess.run([cli, "--version"], capture_output=True, text=True,
                             check=True).stdout.strip()

    top = help_of(cli)
    command_entries = top.sections.get("Subcommands", [])
    commands = {"": (top.sections.get("Options", []), [])}
    pages = {}
    for entry in command_entries:
        name = entry.synopsis
        descriptions[name] = entry.text
        sub = help_of(cli, name)
        options = sub.sections.get("Options", [])
        positionals = sub.sections.get("Positionals", [])
        mask_cores(options)
        commands[name] = (options, positionals)
        sections = [("ARGUMENTS", positionals)] if positionals else []
        sections.append(("OPTIONS", options))
        pages[f"zantrel-cli-{name}"] = page(
            f"zantrel-cli-{name}", version, sub.summary, sub.usage, [sub.summary] + sub.notes,
            sections, ["zantrel-cli"])
    other_pages = [f"zantrel-cli-{entry.synopsis}" for entry in command_entries]
    commands_section = [Entry(entry.synopsis, f"{entry.text}; see zantrel-cli-{entry.synopsis}(1).")
                        for entry in command_entries]
    pages["zantrel-cli"] = page(
        "zantrel-cli", version, top.summary, "zantrel-cli [OPTIONS] COMMAND [OPTIONS OF COMMAND]",
        [top.summary] + top.notes, [("OPTIONS", commands[""][0]), ("COMMANDS", commands_section)],
        other_pages + (["zantrel"] if window else []))
    write(os.path.join(output, "bash", "zantrel-cli"), bash_completion("zantrel-cli", commands))
    write(os.path.join(output, "zsh", "_zantrel-cli"), zsh_completion("zantrel-cli", commands))

    if window:
        shown = help_of(window)
        options = shown.sections.get("Options", [])
        pages["zantrel"] = page("zantrel", subprocess.run(
            [window, "--version"], capture_output=True, text=True, check=True).stdout.strip(),
            shown.summary, shown.usage, [shown.summary] + shown.notes, [("OPTIONS", options)],
            ["zantrel-cli"])
        window_commands = {"": (options, [])}
        write(os.path.join(output, "bash", "zantrel"), bash_completion("zantrel", window_commands))
        write(os.path.join(output, "zsh", "_zantrel"), zsh_completion("zantrel", window_commands))
    for name, text in pages.items():
        write(os.path.join(output, "man1", f"{name}.1.gz"), text, compress=True)


if __name__ == "__main__":
    main(sys.argv[1:])
