// The settings reader on any text: one NAME=VALUE a line. A refusal must be a SettingError, and
// every setting of accepted settings must be shown as a text that reads back to its value.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "model_settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<zantrel::SettingAssignment> assignments;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    const std::size_t equals = line.find('=');
    if (equals != std::string_view::npos) {
      assignments.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    start = end + 1;
  }
  zantrel::ModelSettings settings;
  try {
    zantrel::SetSettings(settings, assignments);
  } catch (const zantrel::SettingError&) {
    return 0;
  }
  for (const std::string_view name : zantrel::SettingNames) {
    const std::string shown = zantrel::SettingText(settings, name);
    zantrel::ModelSettings again = settings;
    try {
      zantrel::SetSetting(again, name, shown);
    } catch (const zantrel::SettingError& error) {
      std::fprintf(stderr, "%.*s is shown as \"%s\", which is refused: %s\n",
                   static_cast<int>(name.size()), name.data(), shown.c_str(), error.what());
      std::abort();
    }
    if (!(again == settings)) {
      std::fprintf(stderr, "%.*s is shown as \"%s\", which reads back as another value\n",
                   static_cast<int>(name.size()), name.data(), shown.c_str());
      std::abort();
    }
  }
  return 0;
}
