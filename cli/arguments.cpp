/*
 * Turns option text into checked values, and errors into exit codes, for the command line. The
 * parsers throw UsageError on bad text, which ExitCodeOf then maps to the usage code; the help
 * text is built from the model's own list of update rules.
 */
#include "arguments.hpp"

#include <cstdio>
#include <limits>

#include "model_settings.hpp"
#include "output_lock.hpp"

namespace zantrel::cli {

int ExitCodeOf(const std::exception& error) {
  // Pointer casts give null on a mismatch instead of throwing, and they match derived classes too.
  // A busy output also counts as usage.
  const bool usage = dynamic_cast<const UsageError*>(&error) != nullptr ||
                     dynamic_cast<const StudyError*>(&error) != nullptr ||
                     dynamic_cast<const OutputBusy*>(&error) != nullptr;
  return usage ? UsageExitCode : 1;
}

StudyShard ParseShard(const std::string& text) {
  const auto slash = text.find('/');
  StudyShard shard;
  const int limit = std::numeric_limits<int>::max();
  // The missing slash is tested first because npos + 1 wraps to 0. "3/8" gives Index 3 and Count
  // 8; "9/8" fails the last test.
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

std::string UpdateRulesHelp() {
  std::string text =
      "Update rules, --set update=NAME (fermi with --set beta=B, the selection "
      "strength, from 0, default 1):\n";
  const auto names = UpdateRuleNames();
  const auto descriptions = UpdateRuleDescriptions();
  // Names and descriptions pair by index, so both lists need the same order and length.
  for (std::size_t k = 0; k < names.size(); ++k) {
    char name[16];
    // Pads to 12 columns: "moran" gets seven spaces. The buffer holds at most 15 characters.
    std::snprintf(name, sizeof name, "%-12s", std::string(names[k]).c_str());
    text += "  " + std::string(name) + std::string(descriptions[k]) + "\n";
  }
  text +=
      "With selection=1 a round is one event, and moran, moran-bd and fermi are the textbook "
      "death-birth and birth-death Moran processes and the pairwise comparison process with the "
      "round's payoffs as fitness; with more, the events of a round follow from the same frozen "
      "payoffs: a weaker selection, not a Moran process. invasion takes selection=1 unless "
      "given one.";
  return text;
}

}  // namespace zantrel::cli
