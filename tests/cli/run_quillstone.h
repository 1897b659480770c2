#pragma once
// Runs the quillstone binary the way a script does, with no input, and
// captures what it says.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace qs::cli {

struct CommandRun {
  int exit_code;
  std::string output;  // standard output and error together
};

inline CommandRun Quillstone(const std::string& arguments) {
  std::string command = std::string(QUILLSTONE_BINARY) + " " + arguments + " </dev/null 2>&1";
  CommandRun run{-1, ""};
  FILE* pipe = ::popen(command.c_str(), "r");
  std::array<char, 4096> buffer{};
  while (std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.output.append(buffer.data(), got);
  int status = ::pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

inline std::string Quote(const std::string& text) { return "'" + text + "'"; }

}  // namespace qs::cli
