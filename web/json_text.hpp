/*
 * Builds JSON text by appending, with one flag that tells whether a comma is due. Calls chain, and
 * Take moves the finished text out. Nothing checks the nesting: the caller pairs each Open with
 * its Close.
 */
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zantrel::web {

// JSON for the page's scripts, written as it goes: keys, brackets, numbers and texts, commas
// placed between them.
class Json {
 public:
  std::string Take() { return std::move(text_); }

  // The name is written unescaped, so it must hold no quotes or backslashes. Setting fresh_ keeps
  // a comma from coming between the colon and the value.
  Json& Key(const char* name) {
    Comma();
    text_ += '"';
    text_ += name;
    text_ += "\":";
    fresh_ = true;
    return *this;
  }
  Json& Open(char bracket) {
    Comma();
    text_ += bracket;
    fresh_ = true;
    return *this;
  }
  Json& Close(char bracket) {
    text_ += bracket;
    fresh_ = false;
    return *this;
  }
  Json& Number(double value) {
    Comma();
    char buffer[32];
    // Ten significant digits: whole numbers of up to ten digits come out exact.
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    text_ += buffer;
    return *this;
  }
  Json& Text(const std::string& value) {
    Comma();
    text_ += '"';
    for (const char c : value) {
      if (c == '"' || c == '\\') {
        text_ += '\\';
        text_ += c;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned char>(c));
        text_ += buffer;
      } else {
        text_ += c;
      }
    }
    text_ += '"';
    return *this;
  }
  Json& Numbers(const std::vector<double>& values) {
    Open('[');
    for (const double value : values) Number(value);
    return Close(']');
  }

 private:
  void Comma() {
    if (!fresh_) text_ += ',';
    fresh_ = false;
  }
  std::string text_;
  // True at the start and after a key or an opening bracket, where no comma may stand.
  bool fresh_ = true;
};

}  // namespace zantrel::web
