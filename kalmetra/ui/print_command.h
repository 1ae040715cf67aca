#pragma once
// "kalmetra /p FILE": prints FILE's page to FILE's name with ".pdf" and ends, without a window and
// without a display.
#include <optional>
#include <string>

namespace kalmetra {

// The FILE of "/p FILE" (or "-p FILE") on the command line, if it asks to print.
std::optional<std::string> printArgument(int argc, char** argv);

// Prints and returns the exit status: 0 when the page was written, 1 when the document could not be
// read or printed (the reason on standard error). A reset cell is told on standard error too.
int printCommand(const std::string& file);

}  // namespace kalmetra
