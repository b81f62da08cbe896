#pragma once

#include <stdexcept>

namespace zantrel::outputs {

// Bad input of a front end's user (an option, a file to write): the command line prints the
// message and exits with its usage code, as it does for a StudyError of the library; the Python
// module raises ValueError.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zantrel::outputs
