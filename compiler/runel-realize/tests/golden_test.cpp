// Golden realizations: each tests/data/*.rnl realized as a document, its pairs one per line, next
// to the expected *.pairs file. RUNEL_UPDATE_GOLDEN=1 rewrites the expected files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "realize_fixture.h"
#include "runel/test_support/golden.h"

namespace runel {
namespace golden_test {

TEST(RealizeGolden, DataFilesMatchTheirPairs) {
  size_t checked = 0;
  for (const std::filesystem::path& path : test_support::golden_inputs("data")) {
    SCOPED_TRACE(path.string());
    realize_test::RealizeRun run("/golden/" + path.filename().string(), test_support::read_file(path.string()));
    std::filesystem::path expected_path = path;
    expected_path.replace_extension(".pairs");
    test_support::expect_golden(expected_path.string(), run.document());
    checked++;
  }
  EXPECT_GT(checked, 0u);
}

}  // namespace golden_test
}  // namespace runel
