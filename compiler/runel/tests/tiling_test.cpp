// The tiling constructor as documents call it: its checks, the tile laid out once under the
// library's defaults, and what it stores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compile_fixture.h"
#include "runel/compiler/compile.h"
#include "runel/library/text/text_item.h"
#include "runel/library/visualize/shape.h"
#include "runel/library/visualize/tiling_inner.h"
#include "runel/syntax/source.h"

namespace runel::compile_test {
namespace tiling_test {

struct Failure {
  std::string message;
  std::vector<std::string> hints;
  bool at_expected = false;
};

// The first error of compiling `text`, and whether it points at the first node spelt `at`.
Failure failure(std::string_view path, const std::string& text, std::string_view at) {
  auto world = project(path, text);
  CompileResult result = compile(*world);
  if (result.output.is_ok()) return {"ok", {}, false};
  const CompilerDiagnostic& error = result.output.error()[0];
  Failure out{error.message.str(), {}, false};
  for (const Hint& hint : error.hints) out.hints.push_back(hint.text.str());
  Source source = world->source(world->main()).release_value();
  std::optional<Span> span = span_of(source.root(), at);
  out.at_expected = span && error.span == DiagSpan::from(*span);
  return out;
}

// Each check at its argument, the first failing one winning; an empty tile at the whole call.
TEST(Tiling, ChecksFailAtTheirArgument) {
  struct Case {
    const char* call;
    const char* at;
    const char* message;
  };
  const Case cases[] = {
      {"tiling(size: (10pt, 1em))[x]", "(10pt, 1em)", "tile size must be absolute"},
      {"tiling(size: (0pt, 10pt))[x]", "(0pt, 10pt)", "tile size must be non-zero and non-infinite"},
      {"tiling(size: (10pt, 1pt * float.inf))[x]", "(10pt, 1pt * float.inf)",
       "tile size must be non-zero and non-infinite"},
      {"tiling(spacing: (1em, 0pt))[x]", "(1em, 0pt)", "tile spacing must be absolute"},
      {"tiling(spacing: (1pt * float.inf, 0pt))[x]", "(1pt * float.inf, 0pt)", "tile spacing must be finite"},
      {"tiling(offset: (1em, 0pt))[x]", "(1em, 0pt)", "tile offset must not be font-relative"},
      {"tiling(offset: (1pt * float.inf, 0pt))[x]", "(1pt * float.inf, 0pt)", "tile offset must be finite"},
      {"tiling(offset: (0pt, 1e300pt * 1e300))[x]", "(0pt, 1e300pt * 1e300)", "tile offset must be finite"},
      // The size is checked before the spacing.
      {"tiling(spacing: (1em, 0pt), size: (1em, 1pt))[x]", "(1em, 1pt)", "tile size must be absolute"},
      {"tiling(size: (1pt, 2pt, 3pt))[x]", "(1pt, 2pt, 3pt)", "array must contain exactly two items"},
      {"tiling[]", "tiling[]", "tile size must be non-zero"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    Failure f = failure("/tiling/check-" + std::to_string(n++) + ".rnl", std::string("#") + c.call + "\n", c.at);
    EXPECT_EQ(f.message, c.message);
    EXPECT_TRUE(f.at_expected);
  }
  Failure empty = failure("/tiling/empty.rnl", "#tiling[]\n", "tiling[]");
  EXPECT_EQ(empty.hints, std::vector<std::string>{"try setting the size manually"});
  EXPECT_EQ(failure("/tiling/no-body.rnl", "#tiling(size: (1pt, 1pt))\n", "").message, "missing argument: body");
  Failure text = failure("/tiling/on-text.rnl", "#text(fill: tiling(relative: \"self\")[x])[a]\n", "");
  EXPECT_EQ(text.message, "gradients and tilings on text must be relative to the parent");
}

// What a call stores, read back through the tiling's text form and the language's comparison.
TEST(Tiling, StoresItsResolvedFields) {
  auto world = project("/tiling/fields.rnl",
                       "#let t = tiling(size: (20pt, 20pt), spacing: (10pt, 10pt), offset: (50%, 50%))[x]\n"
                       "#assert.eq(repr(t), \"tiling((20pt, 20pt), spacing: (10pt, 10pt), offset: (15pt, 15pt), ..)\")\n"
                       "#assert.eq(repr(tiling(spacing: (-5pt, 0pt), size: (20pt, 20pt))[x]),\n"
                       "  \"tiling((20pt, 20pt), spacing: (-5pt, 0pt), ..)\")\n"
                       "#assert(t != t)\n"
                       "#assert.eq(type(t), tiling)\n");
  CompileResult result = compile(*world);
  EXPECT_TRUE(result.output.is_ok()) << result.output.error()[0].message.str();
}

const Shape* first_tiled_shape(const Frame& frame) {
  for (const auto& [pos, item] : frame.items()) {
    if (const GroupItem* group = item.as_group()) {
      if (const Shape* found = first_tiled_shape(group->frame)) return found;
      continue;
    }
    if (auto* shape = item.as_shape()) {
      if (shape->fill && shape->fill->tiling()) return shape;
    }
  }
  return nullptr;
}

// The tile is laid out once at its own size under the library's defaults: the document's text
// colour does not reach it, and the text sits at the tile's top left.
TEST(Tiling, TheTileIsLaidOutUnderTheDefaults) {
  auto world = project("/tiling/tile.rnl",
                       "#set text(fill: red)\n#rect(width: 60pt, height: 60pt, fill: tiling(size: (20pt, 20pt))[x])\n");
  CompileResult result = compile(*world);
  ASSERT_TRUE(result.output.is_ok()) << result.output.error()[0].message.str();
  const Shape* shape = first_tiled_shape(result.output.value().pages[0].frame);
  ASSERT_NE(shape, nullptr);
  const TilingInner& tile = shape->fill->tiling()->inner();
  EXPECT_EQ(tile.size, Size(Abs::pt(20), Abs::pt(20)));
  EXPECT_EQ(tile.frame.size(), tile.size);
  EXPECT_FALSE(tile.relative);
  Page page;
  page.frame = tile.frame;
  SharedVec<Page> pages;
  pages.push(std::move(page));
  std::vector<TextRun> runs = runs_of(PagedDocument::new_(std::move(pages), DocumentInfo{}));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "x");
  EXPECT_NEAR(runs[0].x, 0.0, 0.01);
  EXPECT_GT(runs[0].y, 0.0);
  EXPECT_LT(runs[0].y, 20.0);
  const TextItem* text = nullptr;
  for (const auto& [pos, item] : tile.frame.items()) {
    if (const GroupItem* group = item.as_group()) {
      for (const auto& [p, inner] : group->frame.items())
        if (auto* t = inner.as_text()) text = t;
    }
    if (auto* t = item.as_text()) text = t;
  }
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->fill, Paint(Color(ProcessColor::luma(0))));
}

}  // namespace tiling_test
}  // namespace runel::compile_test
