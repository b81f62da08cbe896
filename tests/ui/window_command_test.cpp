// The window program's command line, which it reads before it looks for a display: run here
// with none, so that help, version and refusals must come without one.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "version.hpp"

namespace {

namespace fs = std::filesystem;

// One finished run of the program: its exit code, or -1 if the shell did not exit normally, and
// all it wrote to each stream.
struct Result {
  int exitCode;
  std::string out, err;
};

// A file that cannot be opened gives an empty string, not an error.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The shell parses the arguments, so each case does its own quoting: '' passes one empty argument,
// and $(printf ...) passes real control bytes.
Result RunWindow(const std::string& arguments) {
  // The process id keeps test processes running at the same time apart; calls within one process
  // reuse the name, one after another.
  const fs::path dir =
      fs::temp_directory_path() / ("zantrel-window-test-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                              std::string(ZANTREL_WINDOW) + " " + arguments + " >" +
                              (dir / "out").string() + " 2>" + (dir / "err").string();
  // This is a wait status, not the exit code, hence the macros below.
  const int status = std::system(command.c_str());
  // Both files must be read before the directory is removed.
  Result result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(dir / "out"),
                ReadText(dir / "err")};
  fs::remove_all(dir);
  return result;
}

TEST(WindowCommand, HelpVersionAndBadValues) {
  struct Case {
    std::string arguments;
    int exitCode;
    std::string out;  // the start of stdout
    std::string err;  // in stderr
  };
  // 18446744073709551616 is 2^64, one more than the largest seed accepted.
  const Case cases[] = {
      {"--help", 0, "Usage: zantrel [--seed U64] [--scenario NAME|INDEX] [--rounds N]\n", ""},
      {"--version", 0, std::string("zantrel ") + zantrel::Version() + "\n", ""},
      {"--seed ''", 2, "",
       "zantrel: --seed must be a whole number from 0 to 18446744073709551615, not \"\"\n"},
      {"--seed -1", 2, "",
       "--seed must be a whole number from 0 to 18446744073709551615, not \"-1\""},
      {"--seed 18446744073709551616", 2, "", "not \"18446744073709551616\""},
      {"--scenario 'C_Alts'", 2, "",
       "unknown scenario \"C_Alts\": use one of \"C_Alt\", \"5% C_Alts\", \"C/I_Alt\", \"5% "
       "I_Alt\" "
       "or its index 0 to 3"},
      {"--rounds 60", 2, "", "--rounds must be one of 50, 100, 300 or 500"},
      {"--rounds --seed 3", 2, "", "--rounds needs a value, not the option \"--seed\""},
      {"--seed 1 --seed=2", 2, "", "--seed is given twice: give it once"},
      {"--colour red", 2, "", "unknown argument \"--colour\": use --seed, --scenario, --rounds"},
      // A value that would set the terminal's title is shown escaped.
      {"--seed \"$(printf '1\\033]0;x\\007')\"", 2, "", "not \"1\\x1B]0;x\\x07\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Result result = RunWindow(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    // Only the start is compared, so the help may go on after its usage line. For a refusal the
    // expected start is empty and this always holds; the check for empty output below does the
    // work.
    EXPECT_EQ(result.out.substr(0, c.out.size()), c.out);
    if (c.exitCode == 0) {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
      EXPECT_EQ(result.out, "");
    }
  }
}

}  // namespace
