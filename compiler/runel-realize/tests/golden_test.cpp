// Golden realizations: each tests/data/*.rnl realized as a document, its pairs one per line, next
// to the expected *.pairs file. UPDATE_GOLDEN=1 rewrites the expected files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "realize_fixture.h"

namespace runel {
namespace golden_test {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(RealizeGolden, DataFilesMatchTheirPairs) {
  const bool update = std::getenv("UPDATE_GOLDEN") != nullptr;
  size_t checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator("data")) {
    if (entry.path().extension() != ".rnl") continue;
    SCOPED_TRACE(entry.path().string());
    realize_test::RealizeRun run("/golden/" + entry.path().filename().string(), read_file(entry.path()));
    std::string actual = run.document();
    std::filesystem::path expected_path = entry.path();
    expected_path.replace_extension(".pairs");
    if (update) {
      std::ofstream(expected_path) << actual;
    } else {
      EXPECT_EQ(actual, read_file(expected_path));
    }
    checked++;
  }
  EXPECT_GT(checked, 0u);
}

}  // namespace golden_test
}  // namespace runel
