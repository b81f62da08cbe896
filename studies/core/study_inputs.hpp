#pragma once

#include <istream>
#include <string>

namespace zantrel::studies {

// Where the CSVs that a summary or a figure reads come from. The library asks for each input by
// the name it was given when it reaches it, and reads the stream it gets; opening files (or
// stdin, or text in memory) is the caller's part. So messages come in the order of the inputs.
class StudyInputs {
 public:
  struct Opened {
    std::istream& Stream;
    std::string Name;  // as messages name it: "stdin" for the command line's "-"
  };

  virtual ~StudyInputs() = default;
  // The input `name`, valid until the inputs are destroyed; `what` says what it is ("study CSV",
  // "trajectory CSV") for messages. Throws when it cannot be read.
  virtual Opened Open(const std::string& name, const std::string& what) = 0;
};

}  // namespace zantrel::studies
