// The standard output of a shell command the tests run (qpdf, pdftotext, pdfinfo).
#pragma once

#include <cstdio>
#include <string>
#include <utility>

namespace runel::bridge::command_output {

// The output, and whether the command exited with 0.
inline std::pair<std::string, bool> run(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {"", false};
  std::string out;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  return {out, pclose(pipe) == 0};
}

}  // namespace runel::bridge::command_output
