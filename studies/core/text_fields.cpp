#include "text_fields.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <utility>

#include "population.hpp"
#include "study_error.hpp"

namespace zantrel::studies {

namespace {

void AppendByte(std::string& into, unsigned char byte) {
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  into += escaped;
}

// The length of the well-formed UTF-8 character that `text` starts with, or 0: a stray
// continuation byte, a truncated, overlong or surrogate sequence, or a lead byte above U+10FFFF.
std::size_t CharacterLength(std::string_view text) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
  }
  return length;
}

// The code point of one well-formed UTF-8 character.
char32_t CodePoint(std::string_view character) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(character[k]); };
  static constexpr unsigned char LeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t point = byte(0) & LeadBits[character.size()];
  for (std::size_t k = 1; k < character.size(); ++k) point = (point << 6) | (byte(k) & 0x3F);
  return point;
}

// Characters that show nothing themselves but change what is shown around them: the C1
// controls, the marks, embeddings, overrides and isolates that turn text right to left (a
// message could be made to read backwards), zero-width spaces and joiners, the line and
// paragraph separators, the byte-order mark, soft hyphens, annotation marks and tags.
bool Invisible(char32_t point) {
  static constexpr std::pair<char32_t, char32_t> Ranges[] = {
      {0x80, 0x9F},     {0xAD, 0xAD},       {0x061C, 0x061C},   {0x180E, 0x180E},
      {0x200B, 0x200F}, {0x2028, 0x202E},   {0x2060, 0x206F},   {0xFEFF, 0xFEFF},
      {0xFFF9, 0xFFFB}, {0x1D173, 0x1D17A}, {0xE0000, 0xE007F},
  };
  return std::any_of(std::begin(Ranges), std::end(Ranges), [point](const auto& range) {
    return point >= range.first && point <= range.second;
  });
}

void AppendCodePoint(std::string& into, char32_t point) {
  char escaped[12];
  if (point <= 0xFFFF) {
    std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(point));
  } else {
    std::snprintf(escaped, sizeof escaped, "\\U%08X", static_cast<unsigned>(point));
  }
  into += escaped;
}

// `text` with control bytes and bytes that are not part of a well-formed UTF-8 character written
// as \xNN, and invisible characters as \uNNNN (\UNNNNNNNN past U+FFFF), so that no raw byte
// reaches a terminal and no hidden character reorders or hides what it shows; with `quotes`,
// quotes and backslashes escaped.
void AppendEscaped(std::string& into, std::string_view text, bool quotes) {
  for (std::size_t k = 0; k < text.size();) {
    const auto byte = static_cast<unsigned char>(text[k]);
    if (byte >= 0x80) {
      const std::size_t length = CharacterLength(text.substr(k));
      if (length == 0) {
        AppendByte(into, byte);
        ++k;
      } else {
        const std::string_view character = text.substr(k, length);
        const char32_t point = CodePoint(character);
        if (Invisible(point)) {
          AppendCodePoint(into, point);
        } else {
          into += character;
        }
        k += length;
      }
      continue;
    }
    if (byte < 0x20 || byte == 0x7F) {
      AppendByte(into, byte);
    } else {
      if (quotes && (byte == '"' || byte == '\\')) into += '\\';
      into += static_cast<char>(byte);
    }
    ++k;
  }
}

}  // namespace

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const auto comma = line.find(',');
    fields.push_back(line.substr(0, comma));
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

std::string Quoted(std::string_view text, std::size_t limit) {
  std::string_view shown = text;
  if (shown.size() > limit) {
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown = shown.substr(0, cut);
  }
  std::string quoted = "\"";
  AppendEscaped(quoted, shown, true);
  quoted += '"';
  if (shown.size() < text.size()) {
    quoted += "... (" + std::to_string(text.size()) + " bytes)";
  }
  return quoted;
}

std::string Printable(std::string_view text, std::size_t limit) {
  std::string shown;
  AppendEscaped(shown, text.substr(0, limit), false);
  if (text.size() > limit) shown += "...";
  return shown;
}

std::string MessageText(std::string_view message) {
  std::string shown;
  shown.reserve(std::min(message.size(), std::size_t{4096}));
  for (std::size_t at = 0; at < message.size();) {
    if (message[at] == ' ' || message[at] == '\n') {
      shown += message[at++];
      continue;
    }
    std::size_t end = message.find_first_of(" \n", at);
    if (end == std::string_view::npos) end = message.size();
    std::string_view word = message.substr(at, end - at);
    const std::size_t length = word.size();
    if (length > MaxMessageWord) {
      std::size_t cut = MaxMessageWord;
      while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) --cut;
      word = word.substr(0, cut);
    }
    AppendEscaped(shown, word, false);
    if (word.size() < length) shown += "... (" + std::to_string(length) + " bytes)";
    at = end;
  }
  return shown;
}

std::string Plural(std::uint64_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

std::uint64_t ParseSeed(const std::string& text, const std::string& what) {
  std::uint64_t value = 0;
  if (!ParseWhole(text, value)) {
    throw StudyError(what + " must be a whole number from 0 to " +
                     std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", not \"" + text +
                     "\"");
  }
  return value;
}

int ParseScenario(const std::string& text) {
  if (const auto index = FindScenario(text)) return *index;
  std::string valid;
  for (std::size_t i = 0; i < ScenarioNames.size(); ++i) {
    valid += (i ? ", \"" : "\"") + std::string(ScenarioNames[i]) + "\"";
  }
  throw StudyError("unknown scenario " + Quoted(text) + ": use one of " + valid +
                   " or its index 0 to 3");
}

int ParsePositive(const std::string& text, const std::string& what) {
  int value = 0;
  if (!ParseWhole(text, value) || value < 1) {
    throw StudyError(what + " must be a whole number from 1 to " +
                     std::to_string(std::numeric_limits<int>::max()) + ", not \"" + text + "\"");
  }
  return value;
}

}  // namespace zantrel::studies
