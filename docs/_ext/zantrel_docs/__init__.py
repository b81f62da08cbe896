"""The site's own Sphinx extension: transcripts that the build runs, the reference asked of the
built programs, the README's sections on their pages, and code blocks that nothing runs refused."""

from __future__ import annotations

from . import (api_docstrings, checked_blocks, citation, page_links, program_reference,
               readme_sections, transcript_directive)


def setup(app):
    # The API page's docstrings pass through autodoc's event.
    app.setup_extension("sphinx.ext.autodoc")
    app.add_config_value("zantrel_build_dir", "", "env")
    app.add_config_value("zantrel_docs_work", "", "env")
    app.add_config_value("zantrel_source_dir", "", "env")
    app.add_directive("transcript", transcript_directive.Transcript)
    app.add_directive("command-help", program_reference.CommandHelp)
    app.add_directive("commands", program_reference.Commands)
    app.add_directive("settings", program_reference.Settings)
    app.add_directive("columns", program_reference.Columns)
    app.add_directive("keys", program_reference.Keys)
    app.add_directive("citation", citation.Citation)
    app.add_role("page", page_links.PageLink())
    app.add_directive("literalinclude", checked_blocks.ShownFile, override=True)
    app.connect("builder-inited", readme_sections.check_readme_coverage)
    app.connect("env-purge-doc", transcript_directive.forget_page)
    app.connect("doctree-read", checked_blocks.check_blocks)
    app.connect("missing-reference", readme_sections.resolve_section_link)
    app.connect("missing-reference", readme_sections.resolve_file_link)
    # Before napoleon reads the docstring's sections (at the default priority, 500).
    app.connect("autodoc-process-docstring", api_docstrings.without_settings_list, priority=400)
    return {"version": "1", "parallel_read_safe": False, "parallel_write_safe": True}
