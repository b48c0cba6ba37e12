// Golden realizations: each tests/data/*.rnl realized as a document, its pairs one per line, next
// to the expected *.pairs file. RUNEL_UPDATE_GOLDEN=1 rewrites the expected files.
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
  const char* update_env = std::getenv("RUNEL_UPDATE_GOLDEN");
  const bool update = update_env != nullptr && std::string_view(update_env) == "1";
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
