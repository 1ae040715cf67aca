/*
 * Runs a command through popen and reads its standard output to the end before pclose collects its
 * status.
 */
#include "testing/shell.h"

#include <sys/wait.h>

#include <cstdio>

namespace figures::test {

CommandResult runCommand(const std::string& command) {
  CommandResult result;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return result;
  char buf[4096];
  while (const std::size_t n = std::fread(buf, 1, sizeof buf, p)) result.output.append(buf, n);
  const int status = ::pclose(p);
  // A command ended by a signal yields -1, as does a failed popen.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace figures::test
