// On paged output a frame is just its body, laid out like any other content.
#include <gtest/gtest.h>

#include <string>

#include "html_library.h"
#include "runel/compiler/compile.h"
#include "runel/test_support/frame_dump.h"
#include "runel/test_support/golden.h"
#include "runel/test_support/worlds.h"

namespace runel::paged_frame_test {
namespace {

TEST(PagedFrame, LaysOutItsBodyOnThePage) {
  auto world = test_support::font_world("/paged_frame.rnl", "#html.frame[Hello]", html_test::html_library());
  CompileResult result = compile(*world);
  ASSERT_TRUE(result.output.is_ok()) << result.output.error()[0].message.str();
  test_support::expect_golden(std::string(RUNEL_HTML_TEST_DATA) + "/paged/frame.frames",
                              test_support::dump_pages(result.output.value()));
}

}  // namespace
}  // namespace runel::paged_frame_test
