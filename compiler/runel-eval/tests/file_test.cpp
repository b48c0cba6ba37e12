// Golden files: every tests/data/*.rnl is evaluated as the main file of a project of its own, and
// what that gives is kept in the file itself, as comment lines at its end:
//
//   // CHECK:STDERR: fail_assert.rnl:1:2: error: assertion failed
//   // CHECK:STDOUT: sequence(...)
//
// the diagnostics first, then the representation of the content, one comment line per line of
// output. The file is evaluated without its check lines. A file whose name starts with "fail_"
// must report an error, every other file must not. Run with RUNEL_UPDATE_GOLDEN=1 to rewrite the
// check lines of every file from what the evaluation now gives, then review the diff.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "runel/eval/main_report.h"
#include "runel/eval/memory_world.h"
#include "runel/test_support/golden.h"
#include "runel/test_support/worlds.h"

namespace runel {
namespace file_test {

constexpr std::string_view kCheck = "// CHECK:";

std::vector<std::filesystem::path> golden_files() { return test_support::golden_inputs(RUNEL_EVAL_TEST_DATA); }

// The lines of `text`, each with its line feed; a last line without one keeps none.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// One check line per output line, the stream named after the mark.
std::string check_lines(std::string_view stream, const std::string& output) {
  std::string out;
  for (std::string line : lines_of(output)) {
    if (line.back() == '\n') line.pop_back();
    out += std::string(kCheck) + std::string(stream) + ":" + (line.empty() ? "" : " " + line) + "\n";
  }
  return out;
}

class GoldenFile : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(GoldenFile, GivesItsRecordedOutput) {
  const std::filesystem::path& path = GetParam();
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::stringstream buffer;
  buffer << in.rdbuf();

  std::string body;
  std::string expected;
  for (const std::string& line : lines_of(buffer.str())) {
    (std::string_view(line).starts_with(kCheck) ? expected : body) += line;
  }

  // A last line without its line feed gets one, as the update writes it.
  if (!body.empty() && body.back() != '\n') body += '\n';
  if (!expected.empty() && expected.back() != '\n') expected += '\n';
  std::string name = path.filename().string();
  MemoryWorld world(test_support::eval_library(), name, body);
  MainReport report = eval_main(world);
  std::string actual = check_lines("STDERR", report.diagnostics) + check_lines("STDOUT", report.output);

  if (test_support::update_golden()) {
    std::ofstream(path, std::ios::binary) << body << actual;
  } else {
    std::string diff = test_support::golden_diff(expected, actual);
    if (!diff.empty()) ADD_FAILURE() << "in " << path << " (RUNEL_UPDATE_GOLDEN=1 rewrites the check lines), " << diff;
  }
  EXPECT_EQ(report.ok, !name.starts_with("fail_")) << report.diagnostics;
}

std::string test_name(const testing::TestParamInfo<std::filesystem::path>& info) {
  std::string name = info.param.stem().string();
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Data, GoldenFile, testing::ValuesIn(golden_files()), test_name);

}  // namespace file_test
}  // namespace runel
