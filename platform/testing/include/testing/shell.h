#pragma once
// Shell commands run by tests (independent readers such as ghostscript, pngcheck, xdotool).
#include <string>

namespace figures::test {

// The command's exit status (-1 when it did not end normally) and what it wrote to standard output;
// the command's own redirections apply ("2>&1" to see its errors too).
struct CommandResult {
  int status = -1;
  std::string output;
};
CommandResult runCommand(const std::string& command);

}  // namespace figures::test
