#pragma once

#include "record_sorter.hpp"

namespace zantrel::cli {

// Scratch streams for what a command keeps aside while it runs: each a file of this process's
// own in the temporary folder (TMPDIR), removed as soon as it is open (on Windows as soon as it
// is closed), so that it never outlives the command. Throws std::runtime_error naming the folder
// when none can be made.
studies::ScratchStreams ScratchFiles();

}  // namespace zantrel::cli
