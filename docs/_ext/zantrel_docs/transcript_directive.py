"""The transcript directive: a shell session that the docs build runs and checks.

    ```{transcript}
    :figure: run.png
    :caption: One run of "C/I_Alt"
    $ zantrel-cli run --seed 4 --rounds 30 --plot run.png --output run.csv
    seed: 4
    ...
    ```

Every transcript of a page runs in one folder of that page, in the order of the page, so that a
later one reads the files an earlier one wrote; the folder starts with a copy of examples/, as
a clone's top folder has it. A transcript whose output differs from what it shows, or one of
whose commands fails, is a warning, which the build (-W) turns into its failure.
"""

from __future__ import annotations

import os
import shutil

from docutils import nodes
from docutils.parsers.rst import directives
from sphinx.util import logging
from sphinx.util.docutils import SphinxDirective

from . import transcripts

logger = logging.getLogger(__name__)

# A command's time in the build, far beyond what any example here takes: one that hangs fails.
COMMAND_TIMEOUT = 120


def work_folder(env, *parts: str) -> str:
    return os.path.join(env.config.zantrel_docs_work, *parts)


def page_folder(env, docname: str) -> str:
    """The folder the page's commands run in, made with a copy of examples/ the first time."""
    folder = work_folder(env, "pages", docname)
    if not os.path.isdir(folder):
        os.makedirs(folder)
        shutil.copytree(os.path.join(env.config.zantrel_source_dir, "examples"),
                        os.path.join(folder, "examples"),
                        ignore=shutil.ignore_patterns("__pycache__", "*.pyc"))
    return folder


def forget_page(app, env, docname: str) -> None:
    """A page read again starts from a fresh folder, so that its files are the page's alone."""
    shutil.rmtree(work_folder(env, "pages", docname), ignore_errors=True)


def release_text(env, text: str) -> str:
    """The version in a page's text as the program that made the page names itself, commit
    aside."""
    return transcripts._VERSION.sub(lambda match: f"{match[1]} {env.config.release}", text)


def language_of(text: str) -> str:
    """"console", the shell session's colours, unless its lexer cannot read the text (an awk
    program in quotes, say): then plain text, which Sphinx would otherwise warn of."""
    from pygments.lexers import BashSessionLexer
    from pygments.token import Error

    lexed = BashSessionLexer().get_tokens(text)
    return "text" if any(token is Error for token, _ in lexed) else "console"


class Transcript(SphinxDirective):
    has_content = True
    option_spec = {"figure": directives.unchanged_required,
                   "caption": directives.unchanged_required,
                   "alt": directives.unchanged}

    def run(self):
        text = "\n".join(self.content)
        try:
            steps = transcripts.parse(text)
        except ValueError as error:
            raise self.error(f"transcript: {error}")
        folder = page_folder(self.env, self.env.docname)
        environment = transcripts.environment_for(self.config.zantrel_build_dir, folder)
        failed = False
        for step in steps:
            outcome = transcripts.run_step(step, folder, environment, COMMAND_TIMEOUT)
            if outcome.problem:
                # The command's line in the page: the directive's, its options', then the step's.
                line = self.lineno + 1 + len(self.options) + step.line
                page = os.path.relpath(self.env.doc2path(self.env.docname),
                                       self.config.zantrel_source_dir)
                hint = (f"\n(after a change meant to change it, scripts/docs-record.py BUILD_DIR "
                        f"{page} writes the new output into the page; read the diff)"
                        if outcome.status == 0 else "")
                logger.warning(f"the command `{step.command}` {outcome.problem}{hint}",
                               location=(self.env.docname, line),
                               type="zantrel", subtype="transcript")
                failed = True
                break
        shown = release_text(self.env, text)
        block = nodes.literal_block(text, shown, language=language_of(shown))
        block["zantrel_checked"] = True
        self.set_source_info(block)
        result = [block]
        if "figure" in self.options and not failed:
            result.append(self.figure(folder))
        return result

    def figure(self, folder: str) -> nodes.Node:
        """The file the transcript made, shown below it, from a folder of the build's own."""
        made = os.path.join(folder, self.options["figure"])
        if not os.path.isfile(made):
            raise self.error(f"transcript: the figure {self.options['figure']} was not made")
        kept = work_folder(self.env, "figures", self.env.docname, self.options["figure"])
        os.makedirs(os.path.dirname(kept), exist_ok=True)
        shutil.copyfile(made, kept)
        page_dir = os.path.dirname(self.env.doc2path(self.env.docname))
        figure = nodes.figure()
        figure += nodes.image(uri=os.path.relpath(kept, page_dir),
                              alt=self.options.get("alt", self.options.get("caption", "")))
        if "caption" in self.options:
            text_nodes, messages = self.state.inline_text(self.options["caption"], self.lineno)
            figure += nodes.caption(self.options["caption"], "", *text_nodes)
            figure += messages
        return figure
