"""Links into the page, which the site carries in page/: {page}`the page`, or on a run,
{page}`C_Alt, seed 42 <?scenario=C_Alt&seed=42>`.

A link is checked as the page reads it: only the parameters the page takes (scenario, rounds,
seed and the settings by their --set names), each once, and values the runner accepts, so that
a link on the site never opens the page on a refusal.
"""

from __future__ import annotations

import subprocess
import urllib.parse

from docutils import nodes
from sphinx.util import logging
from sphinx.util.docutils import SphinxRole

from . import transcripts

logger = logging.getLogger(__name__)


def link_problem(query: str, build_dir: str, folder: str) -> str:
    """Why the page would refuse the query, or "" when it takes it."""
    import zantrel
    from zantrel import _zantrel

    names = [name for name, _ in urllib.parse.parse_qsl(query, keep_blank_values=True)]
    repeated = sorted({name for name in names if names.count(name) > 1})
    if repeated:
        return f"{', '.join(repeated)} given more than once"
    parameters = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
    unknown = [name for name in parameters
               if name not in ("scenario", "rounds", "seed") and name not in zantrel.SETTING_NAMES]
    if unknown:
        return f"the page takes no {', '.join(unknown)}"
    command = ["zantrel-cli", "run", "--rounds", "1", "--output", "/dev/null"]
    try:
        if "rounds" in parameters:
            _zantrel.parse_positive(parameters["rounds"], "rounds")
        command += ["--seed", str(_zantrel.parse_seed(parameters.get("seed", "1"), "seed"))]
    except ValueError as error:
        return str(error)
    if "scenario" in parameters:
        command += ["--scenario", parameters["scenario"]]
    for name, value in parameters.items():
        if name in zantrel.SETTING_NAMES:
            command += ["--set", f"{name}={value}"]
    completed = subprocess.run(command, cwd=folder, capture_output=True, text=True,
                               env=transcripts.environment_for(build_dir, folder))
    if completed.returncode != 0:
        return completed.stderr.strip().splitlines()[-1]
    return ""


class PageLink(SphinxRole):
    def run(self):
        text, _, target = self.text.rpartition(" <")
        if not text:
            text, query = self.text, None
        elif target.endswith(">") and target.startswith("?"):
            query = target[1:-1]
        else:
            message = self.inliner.reporter.error(
                f"page link: write {{page}}`TEXT` or {{page}}`TEXT <?QUERY>`, not {self.text!r}",
                line=self.lineno)
            return [], [message]
        address = "../" * self.env.docname.count("/") + "page/index.html"
        if query is not None:
            problem = link_problem(query, self.config.zantrel_build_dir,
                                   self.config.zantrel_docs_work)
            if problem:
                logger.warning(f"the page refuses the link ?{query}: {problem}",
                               location=(self.env.docname, self.lineno), type="zantrel",
                               subtype="page-link")
            address += "?" + query
        return [nodes.reference(text, text, refuri=address)], []
