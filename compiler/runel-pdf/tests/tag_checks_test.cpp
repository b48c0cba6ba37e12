// What the tagging checks and measures: marked artifacts, decorations and headings under the
// profiles, the structure checks of PDF/UA-1, and the boxes of the elements.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pdf_world.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/foundations/context.gen.h"
#include "runel/library/gen/layout/place.gen.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/model/heading.h"
#include "runel/library/gen/text/deco.gen.h"
#include "runel/pdf/standards.h"
#include "tags/resolve/structure.h"
#include "split_stream.h"

namespace runel::pdf_test {
namespace tag_checks_test {

using namespace ::runel::pdf_test::split_tags;

// «#block(stroke: 0pt, width: 2cm, height: 1cm)[]»: nothing is painted, the artifact is still whole.
TEST(PdfTagChecks, ShapesDrawingNothingAreStillMarked) {
  // The page gets one rectangle of about 2cm by 1cm with neither fill nor stroke, so the shape is
  // present in the frame although it paints nothing.
  Stream doc;
  doc.page.push(Point(),
                FrameItem{Shape{Geometry::rect(Size(Abs::pt(57), Abs::pt(28))),
                                                              std::nullopt, FillRule::NonZero, std::nullopt}});
  std::vector<uint8_t> pdf = export_ok(doc.document(), tagged());
  // The pattern wants the graphics state saved and restored between BDC and EMC. No other Q may
  // come between the q and its Q, so the pair has to close inside the marked content, even with
  // nothing painted.
  EXPECT_THAT(page_tokens(pdf, 0), ::testing::ContainsRegex("/Artifact .*BDC q [^Q]*Q EMC")) << page_tokens(pdf, 0);
}

// Underlined text inside struck text: the inner underline is kept, and PDF/UA-1 objects once.
TEST(PdfTagChecks, CombinedDecorationsAreReportedOnce) {
  // Only the underline gets a span. The error's position checked below can therefore come from the
  // underline alone and not from the strike around it.
  Span under = Span::from_raw(0x1000000000011);
  Content strike = pack(StrikeElem{}), underline = pack(UnderlineElem{}).spanned(under);
  auto text = text_run("x");
  for (bool ua : {false, true}) {
    tg::Tagging state(std::nullopt);
    state.profiles.ua = ua;
    tg::TagContext& c = state.tag_contexts.back();
    // The entries hold pointers to the local contents, which have to outlive the state's use of
    // them. Their order is the nesting: the strike is pushed first and so lies outside the
    // underline.
    c.sources.push_back(tg::AttrSourceEntry{1, tg::AttrSource::Strike, &strike});
    c.sources.push_back(tg::AttrSourceEntry{2, tg::AttrSource::Underline, &underline});
    for (int twice = 0; twice < 2; ++twice) {
      // With the cache emptied, the second round works the attributes out again. A single error
      // after two rounds thus shows that the report itself is not repeated, and not just that a
      // cached answer was given.
      c.cache.reset();
      tg::TextAttrs attrs = tg::text_attrs(state, *text);
      ASSERT_TRUE(attrs.decoration.has_value());
      EXPECT_EQ(attrs.decoration->type, 0);
    }
    // Two rounds leave one error under PDF/UA-1 and none without it. The decoration is the same in
    // both cases, so the profile changes what is reported and not what is tagged.
    ASSERT_EQ(state.errors.size(), ua ? 1u : 0u);
    if (!ua) continue;
    EXPECT_EQ(first_message(state.errors), "PDF/UA-1 error: cannot combine underline, overline, or strike");
    EXPECT_EQ(state.errors[0].span, DiagSpan::from(under));
  }
}

// An empty title and one that can't be read are reported differently, and both are errors only
// under PDF/UA-1. The second case has the same empty heading as the third, but passes because the
// profile is off.
TEST(PdfTagChecks, HeadingsNeedATitle) {
  HeadingElem in_context;
  // The body is a lone context element, so there is no text to read a title from before it is
  // evaluated. That differs from an empty body and gets its own message and hints.
  in_context.body = Content::sequence({pack(ContextElem{Func::from(Element(HeadingElem::vtable()))})});
  HeadingElem empty;
  empty.body = Content::empty();
  struct Case {
    Content heading;
    bool ua;
    // The expected text has one line for each error, with its hints joined on by " / ". An empty
    // string means that no error is expected.
    const char* errors;
  };
  const Case cases[] = {
      {heading_elem(1, "Title"), true, ""},
      {pack(HeadingElem(empty)).located(Location(u128{1})), false, ""},
      {pack(HeadingElem(empty)).located(Location(u128{1})), true, "PDF/UA-1 error: heading title is empty\n"},
      {pack(HeadingElem(in_context)).located(Location(u128{1})), true,
       "PDF/UA-1 error: heading title could not be determined / this seems to be caused by a context expression "
       "within the heading / consider wrapping the entire heading in a context expression instead\n"},
  };
  for (const Case& c : cases) {
    tg::Tagging state(std::nullopt);
    state.profiles.ua = c.ua;
    // A missing title doesn't make the call fail: the error is gathered in the state while the
    // start tag is handled as usual. This is why the result is ok even in the cases that expect a
    // message.
    ASSERT_TRUE(tg::handle_start_tag(state, c.heading).is_ok());
    // Tagged as a heading in every case.
    EXPECT_EQ(state.groups.list.back().kind, tg::GroupKind::StandardTag);
    std::string out;
    for (const CompilerDiagnostic& d : state.errors) {
      out += std::string(d.message.view());
      for (const auto& hint : d.hints) out += " / " + std::string(hint.text.view());
      out += "\n";
    }
    EXPECT_EQ(out, c.errors);
  }
}

// The errors of a document of headings of these levels, one message per line.
std::string heading_errors(std::vector<uint16_t> levels, bool ua) {
  // The groups are built by hand, without frames or heading elements, so that the levels are the
  // one thing that differs between the calls.
  tg::Tagging state(std::nullopt);
  state.profiles.ua = ua;
  for (uint16_t level : levels) {
    tg::Group heading;
    heading.kind = tg::GroupKind::StandardTag;
    // The group holds just the number that add_tag returned for its tag. The level is in the tag
    // itself.
    heading.number = state.groups.add_tag(tg::StandardTag{pdf_writer::StructKind::Hn, level, {}});
    state.groups.list.push_back(heading);
    // The group was pushed just before, so its id is the size less one. Listing it under group 0,
    // the root, puts the headings in the tree in the order of the levels given.
    state.groups.list[0].children.emplace_back(tg::GroupRef{static_cast<uint32_t>(state.groups.list.size() - 1)});
  }
  auto resolved = tg::resolve_tag_tree(state);
  // Level errors come out of the resolution as its failure, so an ok result means that there was
  // nothing to report.
  if (resolved.is_ok()) return "";
  std::string out;
  for (const CompilerDiagnostic& d : resolved.error()) {
    out += std::string(d.message.view());
    for (const auto& hint : d.hints) out += " / " + std::string(hint.text.view());
    out += "\n";
  }
  return out;
}

// The rule looks at each heading and the one before it, in document order. Going deeper is limited
// to one level at a time, while going back up may pass over several.
TEST(PdfTagChecks, HeadingLevelsGoOneDeeperAtATime) {
  const std::string skipped =
      "PDF/UA-1 error: skipped from heading level 1 to 3 / heading levels must be consecutive\n";
  EXPECT_EQ(heading_errors({1, 3}, false), "");
  EXPECT_EQ(heading_errors({1, 3}, true), skipped);
  // Level 2 is wrong as a first heading, but the step from 2 to 3 is fine, so there is one error.
  EXPECT_EQ(heading_errors({2, 3}, true), "PDF/UA-1 error: the first heading must be of level 1\n");
  // After the first error the comparison goes on from the level actually found: 2 to 4 is a skip
  // of its own, and both errors are returned together.
  EXPECT_EQ(heading_errors({2, 4}, true),
            "PDF/UA-1 error: the first heading must be of level 1\n"
            "PDF/UA-1 error: skipped from heading level 2 to 4 / heading levels must be consecutive\n");
  // The last step goes from 3 straight to 1 and is accepted.
  EXPECT_EQ(heading_errors({1, 2, 1, 2, 3, 1}, true), "");
  // Both steps from 1 to 3 are reported, although their messages are the same. The step back from
  // 3 to 1 between them adds nothing.
  EXPECT_EQ(heading_errors({1, 3, 1, 3}, true), skipped + skipped);
}

// A writer tree whose node 0 is the element of the kind over the given children; its messages.
std::string structure_errors(pdf_writer::StructKind kind, std::vector<pdf_writer::TagNode> children,
                             ProfileSet profiles = kUa) {
  pdf_writer::TagTree tree;
  tree.nodes.emplace_back().kind = kind;
  // The low byte of this location is 1, so an error placed on the parent itself is printed with
  // "@1".
  tree.nodes[0].location = 0x1000000000001;
  for (pdf_writer::TagNode& child : children) {
    // The child's index is taken before the child is pushed, when the size is still the place it
    // will get. Node 0 is looked up anew each time, since adding to the nodes may move them in
    // memory.
    tree.nodes[0].children.push_back(static_cast<uint32_t>(tree.nodes.size()));
    tree.nodes.push_back(std::move(child));
  }
  Diagnostics errors;
  tg::check_structure(profiles, tree, 0, errors);
  std::string out;
  for (const CompilerDiagnostic& d : errors) {
    // The low byte of the span is enough to tell the nodes apart: a child made with node(kind, 5)
    // shows up as "@5".
    out += std::string(d.message.view()) + " @" + std::to_string(d.span.span_word() & 0xff);
    for (const auto& hint : d.hints) out += " / " + std::string(hint.text.view());
    out += "\n";
  }
  return out;
}

// Without a position the node has no location, and the tests below then expect the error on the
// parent, as "@1".
pdf_writer::TagNode node(pdf_writer::StructKind kind, std::optional<uint64_t> at = std::nullopt) {
  pdf_writer::TagNode n;
  n.kind = kind;
  if (at) n.location = 0x1000000000000 + *at;
  return n;
}

// A leaf stands for marked content placed directly under an element. It needs no kind, since the
// checks name it as marked content.
pdf_writer::TagNode leaf() {
  pdf_writer::TagNode n;
  n.leaf = true;
  return n;
}

TEST(PdfTagChecks, StructureChecksUnderUa) {
  using K = pdf_writer::StructKind;
  const std::string show = " / this is probably caused by a show rule\n";
  // The child has a location of its own, so the error points at the paragraph and not at the row.
  EXPECT_EQ(structure_errors(K::TR, {node(K::P, 5)}),
            "PDF/UA-1 error: invalid table row (TR) structure @5 / table row (TR) may not contain paragraph (P)" +
                show);
  // The span has no location, so the outline element that holds it is reported instead.
  EXPECT_EQ(structure_errors(K::TOC, {node(K::Span)}),
            "PDF/UA-1 error: invalid outline (TOC) structure @1 / outline (TOC) may not contain span (Span)" + show);
  // Three leaves give one error: content placed directly in a row is reported once for the row,
  // not once for each piece.
  EXPECT_EQ(structure_errors(K::TR, {leaf(), leaf(), leaf()}),
            "PDF/UA-1 error: invalid table row (TR) structure @1 / table row (TR) may not contain marked content "
            "directly" + show);
  EXPECT_EQ(structure_errors(K::TOCI, {node(K::Link, 3)}),
            "PDF/UA-1 error: invalid outline entry (TOCI) structure @3 / outline entry (TOCI) may not contain link "
            "(Link)" + show);
  // All of these may stand in an outline entry, including a nested outline, so no message is left.
  EXPECT_EQ(structure_errors(K::TOCI, {node(K::P), node(K::Lbl), node(K::Reference), node(K::NonStruct), node(K::TOC)}),
            "");
  EXPECT_EQ(structure_errors(K::P, {node(K::Table), leaf()}), "");
  // A single caption is allowed in a list, and in the table below. Only a second one makes it an
  // error.
  EXPECT_EQ(structure_errors(K::L, {node(K::Caption, 2), node(K::LI)}), "");
  EXPECT_EQ(structure_errors(K::Table, {node(K::Caption, 2), node(K::TBody), node(K::TR)}), "");
  const std::string several = "PDF/UA-1 error: invalid list (L) structure @";
  const std::string hint = " / list (L) may not contain multiple caption (Caption) tags";
  // When both captions have locations, each gets its own error, the first included, and the hint
  // names the call that leads to such captions.
  EXPECT_EQ(structure_errors(K::L, {node(K::Caption, 2), node(K::Caption, 3)}),
            several + "2" + hint + " / avoid manually calling `figure.caption`\n" + several + "3" + hint +
                " / avoid manually calling `figure.caption`\n");
  // One caption without a location is enough to change the report: there is a single error on the
  // list, with the hint about show rules.
  EXPECT_EQ(structure_errors(K::L, {node(K::Caption, 2), node(K::Caption)}), several + "1" + hint + show);
  // With two profiles that both apply, the message is prefixed with both names but is still
  // reported once.
  EXPECT_EQ(structure_errors(K::LI, {node(K::P, 4)}, ProfileSet{PdfA::A2b, true}),
            "PDF/A-2b, PDF/UA-1 error: invalid list item (LI) structure @4 / list item (LI) may not contain "
            "paragraph (P)" + show);
}

TEST(PdfTagChecks, BoxesCoverWhatOnePageDraws) {
  auto pt = [](double v) { return Abs::pt(v); };
  for (bool ua : {false, true}) {
    tg::Tagging state(std::nullopt);
    state.profiles.ua = ua;
    // Two boxes exist, but only box 1 is listed in the open tag context. Box 0 must therefore stay
    // empty whatever is drawn.
    state.contexts.bboxes.emplace_back();
    state.contexts.bboxes.emplace_back();
    state.tag_contexts.back().bboxes = {1};
    // The corners go through the transform first: (0, 0) to (5, 5) moved by (10, 20) covers (10,
    // 20) to (15, 25).
    tg::update_bbox(state, 0, Transform::translate(pt(10), pt(20)), Point(), Point(pt(5), pt(5)));
    // Joined with (1, 1) to (2, 2), the box becomes (1, 1) to (15, 25), the four numbers expected
    // below.
    tg::update_bbox(state, 0, Transform::identity(), Point(pt(1), pt(1)), Point(pt(2), pt(2)));
    // Outside a page nothing is measured.
    tg::update_bbox(state, std::nullopt, Transform::identity(), Point(), Point(pt(300), pt(300)));
    auto box = state.contexts.bboxes[1].to_pdf();
    EXPECT_FALSE(state.contexts.bboxes[0].to_pdf().has_value());
    // Without PDF/UA-1 the same calls leave even the open box empty, so the rest of the round has
    // nothing to check.
    if (!ua) {
      EXPECT_FALSE(box.has_value());
      continue;
    }
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->first, 0u);
    EXPECT_EQ(box->second, (std::array<float, 4>{1, 1, 15, 25}));

    // Drawn on a second page too, the box is dropped for good.
    tg::Tagging spread = state;
    // The copy takes the drawing on page 1, so the state itself keeps its good box for the figure
    // below.
    tg::update_bbox(spread, 1, Transform::identity(), Point(), Point(pt(1), pt(1)));
    EXPECT_FALSE(spread.contexts.bboxes[1].to_pdf().has_value());
    tg::update_bbox(spread, 0, Transform::identity(), Point(), Point(pt(1), pt(1)));
    EXPECT_FALSE(spread.contexts.bboxes[1].to_pdf().has_value());

    // A figure of that box is written with it.
    tg::Group figure;
    figure.kind = tg::GroupKind::Figure;
    // The figure refers to its box by index and not by value, so it gets whatever box 1 has
    // measured by the time the tree is resolved.
    figure.bbox = 1;
    figure.children.emplace_back(pdf_writer::ContentId{0, 0});
    state.groups.list.push_back(figure);
    // The new state's list had just the root at 0, so the figure pushed above is group 1.
    state.groups.list[0].children.emplace_back(tg::GroupRef{1});
    auto resolved = tg::resolve_tag_tree(state);
    ASSERT_TRUE(resolved.is_ok()) << first_message(resolved.error());
    const pdf_writer::TagTree& tree = resolved.value().tree;
    ASSERT_EQ(tree.roots.size(), 1u);
    EXPECT_EQ(tree.nodes[tree.roots[0]].attrs->bbox, box);
  }
}

// A tag's box on `page` (none: spanning pages) from (x0, y0) to (x1, y1), in points.
tg::BBoxCtx box_at(std::optional<uint32_t> page, double x0, double y0, double x1, double y1, bool invalid = false) {
  tg::BBoxCtx b;
  b.page = page;
  b.min = Point(Abs::pt(x0), Abs::pt(y0));
  b.max = Point(Abs::pt(x1), Abs::pt(y1));
  b.invalid = invalid;
  return b;
}

// Boxes of nested elements join their parent's at resolution, also from inside artifacts.
TEST(PdfTagChecks, BoxesJoinTheirParents) {
  // A figure (box 0) holding an image whose box spans pages (1) and an artifact over an image (2).
  auto resolve_with = [&](tg::BBoxCtx inner) {
    tg::Tagging state(std::nullopt);
    state.profiles.ua = true;
    state.contexts.bboxes = {box_at(0, 10, 10, 20, 20), inner, box_at(0, 5, 15, 12, 40)};
    // Adds a group under a parent and returns its id. The parent is looked up after the push,
    // since the push may move the list's groups in memory.
    auto add = [&](tg::GroupKind kind, uint32_t parent, uint32_t bbox) {
      tg::Group g;
      g.kind = kind;
      g.bbox = bbox;
      state.groups.list.push_back(g);
      auto id = static_cast<uint32_t>(state.groups.list.size() - 1);
      state.groups.list[parent].children.emplace_back(tg::GroupRef{id});
      return id;
    };
    uint32_t figure = add(tg::GroupKind::Figure, 0, 0);
    state.groups.list[figure].children.emplace_back(pdf_writer::ContentId{0, 0});
    // The box under test belongs to this image. It comes before the artifact, so the artifact's
    // box is joined to a figure that this one may already have changed.
    add(tg::GroupKind::Image, figure, 1);
    uint32_t artifact = add(tg::GroupKind::Artifact, figure, tg::kNone);
    // Box 2 covers (5, 15) to (12, 40). Joined with the figure's (10, 10) to (20, 20) it gives (5,
    // 10) to (20, 40), although the artifact itself has no box and leaves the structure.
    add(tg::GroupKind::Image, artifact, 2);
    auto resolved = tg::resolve_tag_tree(state);
    // An ASSERT can't be used here, because it returns without a value and this lambda has to
    // return the box.
    EXPECT_TRUE(resolved.is_ok());
    const pdf_writer::TagTree& tree = resolved.value().tree;
    return tree.nodes[tree.roots[0]].attrs->bbox;
  };
  // An image without content adds nothing; the artifact's image extends the figure.
  EXPECT_EQ(resolve_with(tg::BBoxCtx{}), (std::pair{0u, std::array<float, 4>{5, 10, 20, 40}}));
  // One spanning pages leaves the figure invalid, yet its page still gives the box.
  EXPECT_EQ(resolve_with(box_at(std::nullopt, 0, 0, 0, 0, true)),
            (std::pair{0u, std::array<float, 4>{10, 10, 20, 20}}));
  // One on another page clears the figure's.
  EXPECT_EQ(resolve_with(box_at(1, 0, 0, 1, 1)), std::nullopt);
}

// A table whose cell holds a figure drawn over two pages: the table's box is invalidated but keeps
// the page and extent it had, and a later figure on that page no longer widens it.
TEST(PdfTagChecks, InvalidatedTableBoxKeepsItsPage) {
  using K = pdf_writer::StructKind;
  tg::Tagging state(std::nullopt);
  state.profiles.ua = true;
  // Box 0 is the table's, box 1 that of the figure drawn over two pages, and box 2 that of a later
  // figure on the table's page. Box 2 is larger than the table's, so joining it would show in the
  // result.
  state.contexts.bboxes = {box_at(0, 10, 10, 20, 20, false), box_at(std::nullopt, 0, 0, 0, 0, true),
                           box_at(0, 0, 0, 50, 50, false)};
  auto add = [&](tg::GroupKind kind, uint32_t parent, uint32_t bbox, std::optional<K> tag = std::nullopt) {
    tg::Group g;
    g.kind = kind;
    g.bbox = bbox;
    if (tag) g.number = state.groups.add_tag(tg::StandardTag{*tag, 1, {}});
    state.groups.list.push_back(g);
    auto id = static_cast<uint32_t>(state.groups.list.size() - 1);
    state.groups.list[parent].children.emplace_back(tg::GroupRef{id});
    return id;
  };
  uint32_t table = add(tg::GroupKind::Table, 0, 0);
  // A table context without positions: its rows are the ones built here.
  state.groups.list[table].number = 0;
  TableElem elem;
  // The element needs a grid even though the test has no cells to describe in it, so it gets an
  // empty one.
  elem.grid = SharedCellGrid{Arc<CellGrid>::make(CellGrid{})};
  tg::TableCtx context;
  context.table = pack(std::move(elem));
  context.group = table;
  // This is the first table context, at index 0, the number given to the table's group above.
  state.contexts.tables.push_back(std::move(context));
  uint32_t row = add(tg::GroupKind::StandardTag, table, tg::kNone, K::TR);
  uint32_t cell = add(tg::GroupKind::TableCell, row, tg::kNone, K::TD);
  // The order matters: the figure with the invalid box comes first, so the table is already
  // invalidated when the figure with box 2 is met.
  for (uint32_t box : {1u, 2u})
    state.groups.list[add(tg::GroupKind::Figure, cell, box)].children.emplace_back(pdf_writer::ContentId{0, box});
  auto resolved = tg::resolve_tag_tree(state);
  ASSERT_TRUE(resolved.is_ok()) << first_message(resolved.error());
  const pdf_writer::TagTree& tree = resolved.value().tree;
  ASSERT_EQ(tree.roots.size(), 1u);
  const pdf_writer::TagNode& written = tree.nodes[tree.roots[0]];
  EXPECT_EQ(written.kind, K::Table);
  // These are the table's own starting numbers. Had box 2 still been joined, the result would be
  // (0, 0) to (50, 50).
  EXPECT_EQ(written.attrs->bbox, (std::pair{0u, std::array<float, 4>{10, 10, 20, 20}}));
  // The path goes from the table through its row to the cell, the first child each time.
  const pdf_writer::TagNode& td = tree.nodes[tree.nodes[written.children.at(0)].children.at(0)];
  ASSERT_EQ(td.children.size(), 2u);
  // The invalid figure itself is written without a box. The figure after it keeps its full box:
  // the table's state doesn't reach down to its descendants.
  EXPECT_EQ(tree.nodes[td.children[0]].attrs->bbox, std::nullopt);
  EXPECT_EQ(tree.nodes[td.children[1]].attrs->bbox, (std::pair{0u, std::array<float, 4>{0, 0, 50, 50}}));
}
}  // namespace tag_checks_test
}  // namespace runel::pdf_test
