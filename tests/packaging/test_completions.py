"""The shell completions written from the programs' --help, completed as bash and zsh complete
them: commands, each command's options, and files after an option that takes one."""

import os
import pathlib
import shutil
import subprocess

import pytest

FOLDER = pathlib.Path(os.environ["ZANTREL_FROM_HELP_DIR"])

# words typed, the word being completed (its index), the words offered (some of them)
BASH_CASES = [
    (["zantrel-cli", ""], 1, {"run", "batch", "sweep", "invasion", "summarize", "plot"}),
    (["zantrel-cli", "sw"], 1, {"sweep"}),
    (["zantrel-cli", "--v"], 1, {"--version"}),
    (["zantrel-cli", "run", "--se"], 2, {"--seed", "--set"}),
    (["zantrel-cli", "sweep", "--rounds", "10", "--va"], 4, {"--vary"}),
    (["zantrel-cli", "batch", "--output", "ro"], 3, {"rows.csv"}),
    (["zantrel-cli", "plot", "ro"], 2, {"rows.csv"}),
    (["zantrel", "--sc"], 1, {"--scenario"}),
]


@pytest.mark.parametrize("words,index,offered", BASH_CASES,
                         ids=[" ".join(case[0]) for case in BASH_CASES])
def test_bash_offers(tmp_path, words, index, offered):
    (tmp_path / "rows.csv").write_text("")
    script = f"""
source {FOLDER / "bash" / words[0]}
COMP_WORDS=({" ".join(repr(word) for word in words)})
COMP_CWORD={index}
_{words[0].replace("-", "_")}
printf '%s\\n' "${{COMPREPLY[@]}}"
"""
    done = subprocess.run(["bash", "-c", script], cwd=tmp_path, capture_output=True, text=True)
    assert done.stderr == ""
    shown = set(done.stdout.split())
    assert offered <= shown, shown
    assert all(word.startswith(words[index]) for word in shown)


# words typed, what the completion function hands to zsh's _arguments or _describe
ZSH_CASES = [
    (["zantrel-cli", ""], ["_describe", "run:One run", "batch:Many runs of one setting in parallel"]),
    (["zantrel-cli", "run", "--s"], ["_arguments", "--seed[Seed of the random source]:u64:",
                                     "*--set[A setting of the model, repeatable"]),
    (["zantrel-cli", "batch", "--o"], ["_arguments", "--output[Write one CSV row per run into "
                                       "FILE: scenario,round_limit, the settings that differ "
                                       "from their defaults, run,seed,rounds,stopped_by,g1..g9,s1..s45]"
                                       ":file:_files"]),
    (["zantrel", "--"], ["_arguments", "--rounds[selects \"Rounds\": 50, 100, 300 or 500]:n:"]),
]


@pytest.mark.skipif(shutil.which("zsh") is None, reason="zsh is not installed")
@pytest.mark.parametrize("words,handed", ZSH_CASES, ids=[" ".join(case[0]) for case in ZSH_CASES])
def test_zsh_hands_over(words, handed):
    # zsh's completion system replaced by functions that print what they are given.
    script = f"""
_describe() {{ print -r -- _describe; shift 3; print -rl -- ${{(P)1}} }}
_arguments() {{ print -r -- _arguments; print -rl -- "$@" }}
source {FOLDER / "zsh" / ("_" + words[0])} 2>/dev/null
words=({" ".join(repr(word) for word in words)})
CURRENT={len(words)}
_{words[0].replace("-", "_")}
"""
    done = subprocess.run(["zsh", "-f", "-c", script], capture_output=True, text=True)
    assert done.stderr == ""
    lines = done.stdout.splitlines()
    assert lines[0] == handed[0]
    for expected in handed[1:]:
        assert any(line.startswith(expected) for line in lines), (expected, lines)
