// The two jump entries on compiled projects: clicks on glyphs, shapes and links of the pages, and
// carets in the main text, through the C interface.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "arena.h"
#include "jumps.h"
#include "runel/library/layout/frame.h"
#include "runel/library/text/text_item.h"
#include "runel/library/visualize/shape.h"
#include "runel_bridge.h"
#include "temp_folder.h"
#include "utf16.h"

namespace runel::bridge::jump_test {

namespace {

using test::TempFolder;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One glyph as the page shows it, in points.
struct PlacedGlyph {
  std::string cluster;
  float x = 0, width = 0, baseline = 0, size = 0;
  float mid_y() const { return baseline - size / 2; }
};

// Where an item was placed, in points, and its size.
struct PlacedItem {
  FrameItem::Kind kind;
  float x = 0, y = 0;
};

struct PageContents {
  std::vector<PlacedGlyph> glyphs;
  std::vector<PlacedItem> items;
};

float points(Abs value) { return static_cast<float>(value.to_raw() / 127.0); }

// Pages here nest only moved groups.
void walk(const Frame& frame, Point origin, PageContents& out) {
  for (const auto& [pos, item] : frame.items()) {
    Point at(origin.x + pos.x, origin.y + pos.y);
    out.items.push_back(PlacedItem{item.kind(), points(at.x), points(at.y)});
    if (const GroupItem* group = item.as_group()) {
      walk(group->frame, Point(at.x + group->transform.get().tx, at.y + group->transform.get().ty), out);
      continue;
    }
    if (item.kind() != FrameItem::Kind::Text) continue;
    const TextItem& text = *item.as_text();
    Abs pen = at.x;
    for (size_t i = 0; i < text.glyphs.size(); i++) {
      const TextGlyph& glyph = text.glyphs[i];
      Abs width = text.advance_of(i).at(text.size);
      std::string cluster(text.text.view().substr(glyph.range.start, glyph.range.end - glyph.range.start));
      out.glyphs.push_back(PlacedGlyph{cluster, points(pen), points(width), points(at.y), points(text.size)});
      pen += width;
    }
  }
}

PageContents page_contents(size_t index) {
  StateAccess access = lock_state();
  PageContents out;
  walk(access.state.document->pages[index].frame, Point(), out);
  return out;
}

// The n-th glyph (from 0) whose cluster is `cluster`.
PlacedGlyph find_glyph(const PageContents& page, const std::string& cluster, size_t n = 0) {
  for (const PlacedGlyph& glyph : page.glyphs) {
    if (glyph.cluster == cluster && n-- == 0) return glyph;
  }
  ADD_FAILURE() << "no glyph " << cluster;
  return {};
}

PlacedItem find_item(const PageContents& page, FrameItem::Kind kind) {
  for (const PlacedItem& item : page.items) {
    if (item.kind == kind) return item;
  }
  ADD_FAILURE() << "no such item";
  return {};
}

struct Click {
  uint32_t offset;
  std::string path;
  friend bool operator==(const Click&, const Click&) = default;
};

std::optional<Click> click(uint64_t page, float x, float y, uint32_t version = 0) {
  uint32_t offset = 12345;
  char* path = reinterpret_cast<char*>(&offset);  // any pointer: a failure must reset it
  bool found = runel_jump_from_click(page, version, x, y, &offset, &path);
  if (!found) {
    EXPECT_EQ(offset, 12345u);
    EXPECT_EQ(path, nullptr);
    return std::nullopt;
  }
  Click out{offset, path};
  runel_free_string(path);
  return out;
}

struct Place {
  uint64_t page;
  float x, y;
  friend bool operator==(const Place&, const Place&) = default;
};

std::optional<Place> cursor(uint32_t offset, uint32_t version = 0) {
  Place place{77, -1, -1};
  if (!runel_jump_from_cursor(offset, version, &place.page, &place.x, &place.y)) {
    EXPECT_EQ(place, (Place{77, -1, -1}));
    return std::nullopt;
  }
  return place;
}

// The state outlives each test: a failed compile would leave the last test's document.
size_t compile_clean(const std::string& root, const std::string& main) {
  size_t pages = runel_compile_in_project(root.c_str(), "main.rnl", main.c_str(), nullptr, nullptr);
  DiagnosticsResult diagnostics = runel_get_diagnostics(0);
  for (uint64_t i = 0; i < diagnostics.count; ++i) ADD_FAILURE() << diagnostics.items[i].message;
  runel_free_diagnostics_result(diagnostics);
  return pages;
}

uint32_t at(const std::string& text, const std::string& needle) {
  size_t found = text.find(needle);
  EXPECT_NE(found, std::string::npos) << needle;
  return static_cast<uint32_t>(found);
}

// The main file of the click tests: an umlaut word before everything clicked, so UTF-16 offsets
// trail the byte offsets by the two characters of "Grüße"; a link, a filled box and a thick line;
// page 2 comes from the included file.
const std::string kClickMain =
    "#set page(width: 300pt, height: 200pt, margin: (left: 0pt, rest: 20pt))\n"
    "Grüße Hello #link(\"https://example.com\")[Linked]\n\n"
    "#rect(width: 30pt, height: 20pt, fill: red)\n"
    "#line(length: 60pt, stroke: 4pt)\n"
    "#include \"chapter.rnl\"\n";
const std::string kChapter = "#pagebreak()\nChapter text\n";

struct ClickProject {
  TempFolder tmp;
  PageContents first, second;

  ClickProject() {
    tmp.write("chapter.rnl", kChapter);
    EXPECT_EQ(compile_clean(tmp.root(), kClickMain), 2u);
    first = page_contents(0);
    second = page_contents(1);
  }
  std::string main_path() const { return tmp.path("main.rnl"); }
};

}  // namespace

TEST(JumpFromClick, GlyphHalvesGiveTheOffsetBeforeOrAfterTheCluster) {
  ClickProject project;
  // Bytes and UTF-16 units part after "Grüße": its two umlauts take two bytes each.
  uint32_t hello = at(kClickMain, "Hello") - 2;
  PlacedGlyph e = find_glyph(project.first, "e", 1);
  PlacedGlyph o = find_glyph(project.first, "o");
  PlacedGlyph sz = find_glyph(project.first, "ß");
  // "ü" before it and "ß" itself are one unit each.
  uint32_t after_sz = at(kClickMain, "ß");
  struct Case {
    const char* name;
    float x, y;
    uint32_t offset;
  };
  const Case cases[] = {
      {"left half of e", e.x + e.width * 0.25f, e.mid_y(), hello + 1},
      {"right half of e", e.x + e.width * 0.75f, e.mid_y(), hello + 2},
      {"right half of o", o.x + o.width * 0.9f, o.mid_y(), hello + 5},
      {"right half of ß counts UTF-16 units", sz.x + sz.width * 0.9f, sz.mid_y(), after_sz},
      {"x as NaN is the left edge", kNaN, find_glyph(project.first, "G").mid_y(), at(kClickMain, "Grüße")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(click(0, c.x, c.y), (Click{c.offset, project.main_path()}));
  }
}

TEST(JumpFromClick, IncludedTextReportsItsOwnFile) {
  ClickProject project;
  PlacedGlyph h = find_glyph(project.second, "h");
  EXPECT_EQ(click(1, h.x + h.width * 0.75f, h.mid_y()),
            (Click{at(kChapter, "h") + 1, project.tmp.path("chapter.rnl")}));
}

TEST(JumpFromClick, ShapesReportTheStartOfTheirElement) {
  ClickProject project;
  PlacedItem rect = find_item(project.first, FrameItem::Kind::Shape);
  EXPECT_EQ(click(0, rect.x + 5, rect.y + 5), (Click{at(kClickMain, "rect(") - 2, project.main_path()}));
  // The line lies 20pt below, its stroke 2pt to either side of it.
  PlacedItem line{};
  for (const PlacedItem& item : project.first.items) {
    if (item.kind == FrameItem::Kind::Shape && item.y > rect.y + 10) line = item;
  }
  EXPECT_EQ(click(0, line.x + 30, line.y + 1.5f), (Click{at(kClickMain, "line(") - 2, project.main_path()}));
  EXPECT_FALSE(click(0, line.x + 30, line.y + 3));
}

TEST(JumpFromClick, AnEditedTextMovesTheOffset) {
  ClickProject project;
  PlacedGlyph e = find_glyph(project.first, "e", 1);
  uint32_t hello = at(kClickMain, "Hello") - 2;
  ASSERT_EQ(click(0, e.x + 1, e.mid_y()), (Click{hello + 1, project.main_path()}));
  // A comment lays nothing out, and its two umlauts make four bytes but two units.
  ASSERT_EQ(compile_clean(project.tmp.root(), "// ää\n" + kClickMain), 2u);
  EXPECT_EQ(click(0, e.x + 1, e.mid_y()), (Click{hello + 1 + 6, project.main_path()}));
}

TEST(JumpFromClick, FailuresWriteNothing) {
  ClickProject project;
  PlacedGlyph linked = find_glyph(project.first, "k");
  PlacedGlyph e = find_glyph(project.first, "e", 1);
  EXPECT_FALSE(click(0, linked.x + 1, linked.mid_y())) << "text under a link";
  EXPECT_FALSE(click(0, 150, 190)) << "in the margin";
  EXPECT_FALSE(click(2, e.x, e.mid_y())) << "a page index equal to the page count";
  EXPECT_FALSE(click(UINT64_MAX, e.x, e.mid_y()));
  EXPECT_FALSE(click(0, kInf, e.mid_y()));
  EXPECT_FALSE(click(0, e.x, -kInf));
  EXPECT_FALSE(click(0, e.x + 1, e.mid_y(), 1)) << "an older compiler";
  // y as NaN is the top edge, where nothing lies.
  EXPECT_FALSE(click(0, e.x + 1, kNaN));

  uint32_t offset = 5;
  char* path = nullptr;
  EXPECT_FALSE(runel_jump_from_click(0, 0, e.x + 1, e.mid_y(), nullptr, &path));
  EXPECT_FALSE(runel_jump_from_click(0, 0, e.x + 1, e.mid_y(), &offset, nullptr));
  EXPECT_EQ(offset, 5u);
  EXPECT_EQ(path, nullptr);
}

TEST(JumpFromClick, AFileDeletedSinceTheCompileReportsNothing) {
  ClickProject project;
  PlacedGlyph h = find_glyph(project.second, "h");
  ASSERT_TRUE(click(1, h.x + 1, h.mid_y()));
  std::filesystem::remove(project.tmp.path("chapter.rnl"));
  runel_invalidate_files();
  EXPECT_FALSE(click(1, h.x + 1, h.mid_y()));
}

TEST(JumpFromClick, PathsBecomeCTexts) {
  struct Case {
    std::string path;
    std::string text;
  };
  const Case cases[] = {
      {"/p/main.rnl", "/p/main.rnl"},
      {"/p/\xff/a\xc3.rnl", "/p/\xEF\xBF\xBD/a\xEF\xBF\xBD.rnl"},
      {std::string("/p/a\0b.rnl", 10), ""},
  };
  for (const Case& c : cases) {
    char* text = path_c_text(std::filesystem::path(c.path));
    EXPECT_EQ(std::string(text), c.text);
    runel_free_string(text);
  }
}

TEST(JumpFromCursor, ACaretLeadsToTheFirstGlyphOfItsText) {
  TempFolder tmp;
  const std::string main =
      "#set page(width: 300pt, height: 200pt, margin: 20pt)\n"
      "#show \"Hidden\": \"Shown\"\n"
      "First\nBefore     After\n\n"
      "Hidden     Later\n\n"
      "#let x = calc.pow(2, 3)\n"
      "#pagebreak()\n"
      "Second\npage\n𝄞𝄞\nclef\n"
      "Last  \n";
  ASSERT_EQ(compile_clean(tmp.root(), main), 2u);
  PageContents first = page_contents(0);
  PageContents second = page_contents(1);
  auto start_of = [](const PlacedGlyph& glyph, uint64_t page) { return Place{page, glyph.x, glyph.baseline}; };
  // UTF-16 offsets: the main text is ASCII up to the two clefs, which take two units each.
  uint32_t clefs = at(main, "𝄞");
  uint32_t past_clefs = clefs + 4;
  auto end = static_cast<uint32_t>(main.size() - 4);
  struct Case {
    const char* name;
    uint32_t offset;
    std::optional<Place> place;
  };
  const Case cases[] = {
      {"a word of page 2", at(main, "\npage") + 3, start_of(find_glyph(second, "p"), 1)},
      {"right after a word", at(main, "\npage") + 5, start_of(find_glyph(second, "p"), 1)},
      {"white space after laid-out text", at(main, "Before") + 8, start_of(find_glyph(first, "B"), 0)},
      {"white space after text that was not laid out", at(main, "\nHidden") + 9, start_of(find_glyph(first, "L"), 0)},
      {"deep inside code", at(main, "calc") + 2, std::nullopt},
      {"between the halves of a clef", clefs + 1, start_of(find_glyph(second, "𝄞"), 1)},
      {"after the first clef", clefs + 2, start_of(find_glyph(second, "𝄞"), 1)},
      {"past the clefs, in units", past_clefs + 2, start_of(find_glyph(second, "c", 1), 1)},
      {"the very end takes the text before it", end, start_of(find_glyph(second, "L"), 1)},
      {"past the end is the end", 100000, start_of(find_glyph(second, "L"), 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cursor(c.offset), c.place);
  }
  EXPECT_FALSE(cursor(at(main, "\npage") + 3, 3)) << "an older compiler";
  uint64_t page = 9;
  float x = 0;
  EXPECT_FALSE(runel_jump_from_cursor(0, 0, &page, &x, nullptr));
  EXPECT_FALSE(runel_jump_from_cursor(0, 0, nullptr, &x, &x));
  EXPECT_EQ(page, 9u);
}

TEST(JumpFromCursor, CandidatesSkipWhiteSpaceBothWays) {
  struct Case {
    const char* name;
    std::string text;
    size_t caret;
    std::vector<size_t> candidates;
  };
  const Case cases[] = {
      {"inside a word", "ab cd", 1, {1, 1, 2}},
      {"in white space", "ab \t\n cd", 4, {4, 2, 7}},
      {"at the start", "  cd", 0, {0, 3}},
      {"only white space before", "  cd", 1, {1, 3}},
      {"at the end", "ab  ", 4, {4, 2}},
      {"past the end", "ab", 9, {9, 2}},
      {"Unicode white space", "a\u00a0\u3000\u2028b", 3, {3, 1, 10}},
      {"characters of several bytes", "\u00e9 \U0001D11E", 3, {3, 2, 7}},
      {"empty", "", 0, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(caret_candidates(c.text, c.caret), c.candidates);
  }
}

TEST(JumpCaret, FastWalkMatchesThePlainOne) {
  // ASCII stretches shorter than, equal to and longer than a step, with characters of two, three
  // and four bytes at and across the step edges, and bytes no valid text holds.
  const std::string texts[] = {
      "",
      "abc",
      "abcdefgh",
      "abcdefghijklmnopqrstuvw",
      "abcdefg\u00e9hijklmnop",
      "abcdefgh\u00e9ijklmnop\u00e9",
      "abcdef\U0001D11Eghijklmnopq\U0001D11E",
      "\u3000abcdefghij\u2028klmnopqrs\u00e9\u00e9\u00e9tuvwxyz0123456789",
      "abcdefghi\xffjklmnopqrst\x80uvw",
      "abcdefghijk\xe2",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    for (uint64_t offset = 0; offset <= text.size() + 2; ++offset) {
      SCOPED_TRACE(offset);
      EXPECT_EQ(caret_byte_offset(text, offset), utf16_to_byte_offset(text, offset));
    }
  }
}

TEST(JumpEntries, JumpsNeverOverlapACompile) {
  TempFolder tmp;
  tmp.write("chapter.rnl", kChapter);
  const std::string other = kClickMain + "More text at the end.\n";
  ASSERT_EQ(compile_clean(tmp.root(), kClickMain), 2u);
  PlacedGlyph e = find_glyph(page_contents(0), "e", 1);
  uint32_t hello = at(kClickMain, "Hello") - 2;
  // The compiles alternate two texts, so each one lays the pages out again.
  std::atomic<bool> done = false;
  std::thread compiler([&] {
    for (int i = 0; i < 20; ++i) {
      const std::string& text = i % 2 == 0 ? other : kClickMain;
      runel_compile_in_project(tmp.root().c_str(), "main.rnl", text.c_str(), nullptr, nullptr);
    }
    done = true;
  });
  int jumps = 0;
  int found = 0;
  // At least 1,000 jumps, and on until every compile has run among them.
  for (; jumps < 1000 || !done; ++jumps) {
    // Both texts lay "Hello" out alike, so every answer is the same.
    std::optional<Click> jump = click(0, e.x + 1, e.mid_y());
    if (jump) {
      ++found;
      EXPECT_EQ(*jump, (Click{hello + 1, tmp.path("main.rnl")}));
    }
    EXPECT_TRUE(cursor(hello + 2));
  }
  compiler.join();
  EXPECT_EQ(found, jumps);
}

}  // namespace runel::bridge::jump_test
