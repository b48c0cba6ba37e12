// Library functions as documents call them: case and placeholder text.
#include <gtest/gtest.h>

#include "eval_fixture.h"

namespace runel {
namespace {

using test_support::check_reprs;

TEST(TextFunctions, CaseAndPlaceholderText) {
  check_reprs("/text-functions.rnl", {
      {"upper(\"straße\")", "\"STRASSE\""},
      {"lower(\"ABC\")", "\"abc\""},
      {"upper(1)", "error: expected string or content, found integer"},
      {"lower()", "error: missing argument: text"},
      {"(lorem(0), lorem(1), lorem(2))", "(\"\", \"Lorem.\", \"Lorem ipsum.\")"},
      {"lorem(-1)", "error: number must be at least zero"},
      {"lorem(5, 6)", "error: unexpected argument"},
      {"lorem(words: 2)", "error: the argument `words` is positional"},
      {"lorem(30) == lorem(30)", "true"},
  });
}

}  // namespace
}  // namespace runel
