#include "arguments.hpp"

#include <limits>

#include "output_lock.hpp"

namespace zantrel::cli {

int ExitCodeOf(const std::exception& error) {
  const bool usage = dynamic_cast<const UsageError*>(&error) != nullptr ||
                     dynamic_cast<const StudyError*>(&error) != nullptr ||
                     dynamic_cast<const OutputBusy*>(&error) != nullptr;
  return usage ? UsageExitCode : 1;
}

StudyShard ParseShard(const std::string& text) {
  const auto slash = text.find('/');
  StudyShard shard;
  const int limit = std::numeric_limits<int>::max();
  if (slash == std::string::npos || !ParseWhole(text.substr(0, slash), shard.Index) ||
      !ParseWhole(text.substr(slash + 1), shard.Count) || shard.Count < 1 || shard.Count > limit ||
      shard.Index < 1 || shard.Index > shard.Count) {
    throw UsageError(
        "--shard must be K/N, part K of N interleaved parts, with N a whole number "
        "from 1 to " +
        std::to_string(limit) + " and K from 1 to N (such as 3/8), not \"" + text + "\"");
  }
  return shard;
}

std::string ParseFileName(const std::string& text, const std::string& what) {
  if (text.empty())
    throw UsageError(what + " needs the name of a file to write, not an empty value");
  return text;
}

}  // namespace zantrel::cli
