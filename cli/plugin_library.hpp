#pragma once

namespace zantrel::cli {

// One of this program's plugins: the part of it that loads a large library (Qt, MPI), built as a
// shared library opened only by the commands that need it. Its one exported entry returns a table
// of functions whose first member is the stamp of the build it came from.
struct PluginKind {
  const char* File;     // "zantrel-drawing.so"
  const char* Entry;    // the exported entry's name
  const char* Stamp;    // this build's; a plugin with another is refused, not called
  const char* Purpose;  // what is missing without it, for messages: "drawing"
};

// Opens the plugin from beside this program (the build tree) or from the installed library
// folder, for the rest of the process, and returns its table once its stamp matches. Throws
// std::runtime_error "<Purpose> is not available: ..." saying where it was looked for, that it
// could not be loaded, or that it is another build's.
const void* OpenPlugin(const PluginKind& kind);

}  // namespace zantrel::cli
