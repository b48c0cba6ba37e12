// Documents laid out into pages: the road from markup to a golden page dump, page runs and their
// settings, parity pages, tags between breaks, finalisation and parallel runs.
#include <gtest/gtest.h>

#include <oneapi/tbb/global_control.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "frame_dump.h"
#include "runel/layout/pages.h"

namespace runel::pages_test {

using layout_test::DocumentRun;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void expect_golden(const std::string& actual, const std::string& name) {
  const char* update_env = std::getenv("RUNEL_UPDATE_GOLDEN");
  std::filesystem::path path = std::filesystem::path("data") / (name + ".frames");
  if (update_env != nullptr && std::string_view(update_env) == "1") {
    std::ofstream(path) << actual;
    return;
  }
  EXPECT_EQ(actual, read_file(path)) << "RUNEL_UPDATE_GOLDEN=1 rewrites " << path;
}

TEST(Pages, HeadingAndTwoParagraphsMakeOneA4Page) {
  DocumentRun run("/pages/road.rnl", "= Heading\n\nFirst paragraph.\n\nSecond paragraph.\n");
  SourceResult<PagedDocument> document = run.create();
  ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
  EXPECT_EQ(run.warnings(), "");
  ASSERT_EQ(document.value().pages.size(), 1u);
  const Page& page = document.value().pages[0];
  EXPECT_EQ(page.frame.size(), Size(Abs::raw(75600), Abs::raw(106920)));
  expect_golden(layout_test::dump_pages(document.value()), "road");
}

}  // namespace runel::pages_test
