// Tagged outlines and figures: entries nested into TOCs by level, and figures that become a
// Figure, a Div or nothing, with their captions beside them or inside the table they wrap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_world.h"
#include "tag_stream.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/figure.gen.h"
#include "runel/library/gen/model/list.gen.h"
#include "runel/library/gen/model/outline.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "tags/tree/mod.h"

namespace runel::pdf_test {
namespace outline_figure_tags_test {

namespace tg = ::runel::pdf_export::tags;

struct Stream : TagStream<Stream> {
  Stream& outline() { return start(PdfMarkerTag::OutlineBody(Content())); }
  Stream& entry(uint64_t level) {
    return start(pack(OutlineEntry{*NonZero<uint64_t>::make(level), Content(), {}})).text("e").end();
  }
  Stream& figure(std::optional<Str> alt = std::nullopt) {
    FigureElem figure;
    if (alt) figure.alt = std::optional<Str>(*alt);
    return start(pack(std::move(figure)));
  }
  Stream& caption() { return start(pack(FigureCaption{})).text("c").end(); }
  Stream& par() { return start(tag_elem("par", 0)).text("p").end(); }
  Stream& list() { return start(pack(ListElem{})).start(PdfMarkerTag::ListItemBody(Content())).text("i").end().end(); }

  std::string structure() const {
    std::vector<uint8_t> pdf = export_ok(document_of({page_of(frame)}), PdfOptions::default_());
    return pdf_test::structure(pdf);
  }
};

TEST(OutlineFigureTags, EntriesNestByLevel) {
  struct Case {
    const char* name;
    Stream stream;
    const char* structure;
  };
  Case cases[] = {
      {"levels 1, 2, 2, 3, 1", Stream().outline().entry(1).entry(2).entry(2).entry(3).entry(1).end(),
       "TOC(TOCI(Span/Block(mc)) TOC(TOCI(Span/Block(mc)) TOCI(Span/Block(mc)) TOC(TOCI(Span/Block(mc)))) "
       "TOCI(Span/Block(mc)))"},
      {"a first entry of level 3", Stream().outline().entry(3).entry(1).end(),
       "TOC(TOC(TOC(TOCI(Span/Block(mc)))) TOCI(Span/Block(mc)))"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.stream.structure(), c.structure);
  }
  // A level far past the cap shares the deepest TOC instead of opening a group per level.
  std::string deep = Stream().outline().entry(1000000000).end().structure();
  size_t tocs = 0;
  for (size_t at = deep.find("TOC("); at != std::string::npos; at = deep.find("TOC(", at + 1)) tocs++;
  EXPECT_EQ(tocs, 1 + tg::OutlineCtx::kMaxNesting);
}

TEST(OutlineFigureTags, AnEntrysLinkIsAReference) {
  Stream s;
  s.outline().start(pack(OutlineEntry{*NonZero<uint64_t>::make(1), Content(), {}}));
  s.start(tag_elem("link", 0)).text("Intro").end().end().end();
  EXPECT_EQ(s.structure(), "TOC(TOCI(Reference/Block(Link(mc))))");
}

TEST(OutlineFigureTags, FiguresBecomeFigureDivOrNothing) {
  struct Case {
    const char* name;
    Stream stream;
    const char* structure;
  };
  Case cases[] = {
      // An alternative text makes it one picture whatever it holds, and hides what it holds.
      {"alt over structure", Stream().figure(Str("A")).par().list().end(), "Figure/Block(mc mc)"},
      {"plain text", Stream().figure().text("x").end(), "Figure/Block(mc)"},
      {"a paragraph and a list", Stream().figure().par().list().end(), "Div/Block(P(mc) L(LI(Lbl LBody(mc))))"},
      // The caption moves before the figure, into the wrapper, which is a Div then.
      {"with a caption", Stream().figure().text("x").caption().end(), "Div(Caption(Span/Block(mc)) Figure/Block(mc))"},
      {"a caption first", Stream().figure().caption().text("x").end(), "Div(Caption(Span/Block(mc)) Figure/Block(mc))"},
      // A single list is its own element; the figure adds none.
      {"one list", Stream().figure().list().end(), "L(LI(Lbl LBody(mc)))"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.stream.structure(), c.structure);
  }
}

// Images and tables are not tagged from layout yet: their figures are built by hand here.
TEST(OutlineFigureTags, CaptionsGoBesideAnImageAndIntoATable) {
  for (tg::GroupKind inner : {tg::GroupKind::Image, tg::GroupKind::Table}) {
    SCOPED_TRACE(static_cast<int>(inner));
    tg::Tagging state(std::nullopt);
    auto add = [&](tg::GroupKind kind, uint32_t parent) {
      tg::Group g;
      g.kind = kind;
      g.parent = parent;
      state.groups.list.push_back(std::move(g));
      auto id = static_cast<uint32_t>(state.groups.list.size() - 1);
      if (parent != tg::kNone) state.groups.list[parent].children.emplace_back(tg::GroupRef{id});
      return id;
    };
    uint32_t wrapper = add(tg::GroupKind::FigureWrapper, 0);
    uint32_t figure = add(tg::GroupKind::Figure, wrapper);
    uint32_t body = add(inner, figure);
    state.groups.list[body].children.emplace_back(pdf_writer::ContentId{0, 0});
    uint32_t caption = add(tg::GroupKind::FigureCaption, tg::kNone);
    state.groups.list[caption].children.emplace_back(pdf_writer::ContentId{0, 1});
    state.groups.list[wrapper].number = state.groups.list[figure].number = 0;
    state.contexts.figures.push_back(
        tg::FigureCtx{pack(FigureElem{}), {caption}, figure, tg::FigureCtx::Outcome::Division});
    ASSERT_TRUE(tg::finish_contexts(state).is_ok());
    const tg::FigureCtx& ctx = state.contexts.figures[0];
    EXPECT_EQ(ctx.outcome, tg::FigureCtx::Outcome::None);
    uint32_t holder = inner == tg::GroupKind::Table ? body : wrapper;
    EXPECT_EQ(state.groups.list[caption].parent, holder);
    ASSERT_FALSE(state.groups.list[holder].children.empty());
    const auto* first = std::get_if<tg::GroupRef>(&state.groups.list[holder].children.front());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, caption);
    // In the table the wrapper keeps no caption and gives no element.
    EXPECT_EQ(ctx.captions.empty(), inner == tg::GroupKind::Table);
  }
}

}  // namespace outline_figure_tags_test
}  // namespace runel::pdf_test
