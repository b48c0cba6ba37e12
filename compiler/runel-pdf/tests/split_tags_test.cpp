// Tags that overlap, split into continuations, and frames placed away from their elements.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>

#include "pdf_world.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/foundations/context.gen.h"
#include "runel/library/gen/layout/place.gen.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/model/heading.h"
#include "runel/library/visualize/gradient.h"
#include "runel/memo/eviction.h"
#include "runel/library/gen/text/deco.gen.h"
#include "runel/pdf/standards.h"
#include "runel/test_support/cache_counts.h"
#include "runel/test_support/document_run.h"
#include "tags/resolve/structure.h"
#include "tags/tree/mod.h"

namespace runel::pdf_test {
namespace split_tags_test {

namespace tg = ::runel::pdf_export::tags;
using ::testing::HasSubstr;

std::shared_ptr<const TextItem> text_run(std::string_view text) {
  return run(instance(libertinus(false)), text);
}

Content float_elem(uint64_t at) {
  PlaceElem place;
  place.float_ = true;
  return pack(std::move(place)).located(Location(u128{at}));
}

// Tags and runs written down in reading order; `frame_of` starts a frame placed elsewhere.
struct Stream {
  Frame page = Frame::hard(Size(Abs::pt(400), Abs::pt(400)));
  std::vector<Frame> nested;
  Abs y = Abs::pt(20);
  Frame& target() { return nested.empty() ? page : nested.back(); }
  Stream& s(std::string_view kind, uint64_t at) {
    target().push(Point(), FrameItem{Tag::start(kind == "float" ? float_elem(at) : tag_elem(kind, at))});
    return *this;
  }
  Stream& start(const Content& elem) {
    target().push(Point(), FrameItem{Tag::start(elem)});
    return *this;
  }
  Stream& e(uint64_t at) {
    target().push(Point(), FrameItem{Tag::end(Location(u128{at}), at)});
    return *this;
  }
  Stream& t(std::string_view text) {
    target().push(Point(Abs::pt(10), y), FrameItem{text_run(text)});
    y += Abs::pt(14);
    return *this;
  }
  Stream& frame_of() {
    nested.push_back(Frame::soft(Size(Abs::pt(300), Abs::pt(40))));
    return *this;
  }
  // Closes the frame placed elsewhere, with its logical parent.
  Stream& placed(uint64_t parent, uint8_t mode = 0) {
    Frame inner = std::move(nested.back());
    nested.pop_back();
    inner.set_parent(GroupParent{Location(u128{parent}), mode});
    target().push_frame(Point(), std::move(inner));
    return *this;
  }
  PagedDocument document() const { return document_of({page_of(page)}); }
};

std::string first_message(const Diagnostics& errors) {
  return errors.empty() ? "" : std::string(errors[0].message.view());
}

PdfOptions tagged() { return PdfOptions::default_(); }

constexpr ProfileSet kUa{std::nullopt, true};

// Builds the tree under the profiles: the first error, or "".
std::string built_under(const PagedDocument& doc, ProfileSet profiles) {
  auto built = tg::build_tag_tree(doc, profiles, 3);
  if (built.is_err()) return first_message(built.error());
  return "";
}

TEST(PdfSplitTags, OverlapsSplitIntoContinuations) {
  struct Case {
    const char* name;
    Stream stream;
    const char* tree;
  };
  Case cases[] = {
      // «a *b» then «c* d»: the paragraph ends inside the strong text.
      {"strong across a paragraph end",
       Stream().s("par", 1).t("a").s("strong", 2).t("b").e(1).s("par", 3).t("c").e(2).t("d").e(3),
       "P(mc Strong(mc)) P(Strong(mc) mc)"},
      // «*w» then a paragraph «x* y».
      {"paragraph starting inside strong", Stream().s("strong", 1).t("w").s("par", 2).t("x").e(1).t("y").e(2),
       "Strong/Block(mc) P(Strong(mc) mc)"},
      // «#emph[c #strong[d #parbreak() e] f]»: «e» is strong and emphasised.
      {"emph and strong across a paragraph break",
       Stream().s("par", 1).s("emph", 2).t("c").s("strong", 3).t("d").e(1).s("par", 4).t("e").e(3).t("f").e(2).e(4),
       "P(Em(mc) Em(Strong(mc))) P(Em(Strong(mc)) Em(mc))"},
      {"link across paragraphs",
       Stream().s("par", 1).t("a").s("link", 2).t("b").e(1).s("par", 3).t("c").e(2).e(3),
       "P(mc Link(mc)) P(Link(mc))"},
  };
  for (Case& c : cases) {
    PagedDocument doc = c.stream.document();
    std::vector<uint8_t> pdf = export_ok(doc, tagged());
    EXPECT_EQ(structure(pdf), c.tree) << c.name;
    ToolRun check = run_tool(pdf, "qpdf --check");
    EXPECT_EQ(check.status, 0) << c.name << check.output;
    EXPECT_EQ(pdf, export_ok(doc, tagged())) << c.name;
  }
}

TEST(PdfSplitTags, ParagraphTextStaysInItsParagraph) {
  Stream doc;
  doc.s("par", 1).s("emph", 2).t("c").s("strong", 3).t("d").e(1).s("par", 4).t("e").e(3).t("f").e(2).e(4);
  std::string text = run_tool(export_ok(doc.document(), tagged()), "pdfinfo -struct-text").output;
  size_t second = text.find("P", text.find("d") + 1);
  EXPECT_LT(text.find("c"), text.find("d")) << text;
  EXPECT_LT(text.find("d"), second) << text;
  EXPECT_LT(second, text.find("e", second)) << text;
}

TEST(PdfSplitTags, UnsplittableOverlapsFail) {
  // Paragraph and link may only be split without PDF/UA-1.
  Stream link;
  link.s("par", 1).t("a").s("link", 2).t("b").e(1).s("par", 3).t("c").e(2).e(3);
  EXPECT_EQ(built_under(link.document(), kUa),
            "PDF/UA-1 error: invalid document structure, this element's PDF tag would be split up");
  auto failed = tg::build_tag_tree(link.document(), ProfileSet{PdfA::A2b, true}, 3);
  ASSERT_TRUE(failed.is_err());
  const CompilerDiagnostic& error = failed.error()[0];
  EXPECT_THAT(std::string(error.message.view()), ::testing::StartsWith("PDF/A-2b, PDF/UA-1 error: "));
  ASSERT_EQ(error.hints.size(), 2u);
  EXPECT_EQ(std::string(error.hints[0].text.view()), "this is probably caused by paragraph grouping");
  EXPECT_EQ(std::string(error.hints[1].text.view()), "maybe you've used a `parbreak`, `colbreak`, or `pagebreak`");

  // A block quote splits never: the error sits at the outermost inner quote.
  Span inner = Span::from_raw(0x1000000000009);
  Stream quotes;
  quotes.s("quote", 1).s("strong", 2).start(tag_elem("quote", 3).spanned(inner)).s("quote", 4).t("x");
  quotes.e(1).e(4).e(3).e(2);
  auto unsplit = tg::build_tag_tree(quotes.document(), ProfileSet{}, 3);
  ASSERT_TRUE(unsplit.is_err());
  EXPECT_EQ(first_message(unsplit.error()), "invalid document structure, this element's PDF tag would be split up");
  EXPECT_EQ(unsplit.error()[0].span, DiagSpan::from(inner));
  ASSERT_EQ(unsplit.error()[0].hints.size(), 1u);
  EXPECT_EQ(std::string(unsplit.error()[0].hints[0].text.view()), "please report this as a bug");
}

// Strong and emph runs that swap over many paragraph ends: every split replays completely.
TEST(PdfSplitTags, ManyInterleavedOverlapsResolve) {
  Stream doc;
  uint64_t at = 1;
  doc.s("par", at++);
  for (int i = 0; i < 1000; ++i) {
    uint64_t strong = at++, par = at++;
    doc.s(i % 2 ? "strong" : "emph", strong).t("a").e(par - 2).s("par", par).t("b").e(strong);
  }
  doc.e(at - 1);
  std::vector<uint8_t> pdf = export_ok(doc.document(), tagged());
  std::string tree = structure(pdf);
  EXPECT_EQ(tree.find("P()"), std::string::npos);
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
}

TEST(PdfSplitTags, FailedTreeEndsAWalkOfManyPages) {
  // The tree is built while the pages are walked: its failure still ends the export with its own
  // error, however many pages were walked meanwhile.
  Stream open;
  open.s("par", 1).t("never closed");
  std::vector<Page> pages(64, page_of(open.page));
  EXPECT_THAT(export_error(document_of(std::move(pages)), tagged()), HasSubstr("tags weren't properly closed"));
}

TEST(PdfSplitTags, TreeOfRecordedAndWalkedPagesIsTheWalkedOne) {
  // Strong text across a page and a paragraph end, a float whose frame is drawn a page on, and a
  // gradient, which no page record keeps: that page's tags are read from its frame, the others'
  // from what walking them recorded, and the tree is the one of the frames alone.
  std::vector<ColorStop> stops = {{Color(ProcessColor::rgb(1, 0, 0)), Ratio(0)},
                                  {Color(ProcessColor::rgb(0, 0, 1)), Ratio(1)}};
  Paint gradient(Gradient(LinearGradient{stops, Angle::deg(0), ColorSpace::Srgb, std::nullopt, true}));
  for (size_t walked_page : {0, 2}) {
    SCOPED_TRACE("gradient on page " + std::to_string(walked_page));
    Stream pages[3];
    pages[0].s("par", 1).t("a").s("strong", 2).t("b");
    pages[1].t("c").e(1).s("par", 3).t("d").e(2).e(3).s("float", 4).e(4);
    pages[2].frame_of().s("par", 5).t("Floating").e(5).placed(4).s("par", 6).t("e").e(6);
    Shape band{Geometry::rect(Size(Abs::pt(100), Abs::pt(20))), gradient, FillRule::NonZero, std::nullopt,
               Span::detached()};
    pages[walked_page].page.push(Point(), FrameItem{std::make_shared<const Shape>(std::move(band))});
    PagedDocument doc = document_of({page_of(pages[0].page), page_of(pages[1].page), page_of(pages[2].page)});
    memo::evict(0);
    PdfOptions walked = tagged();
    walked.keep_pages = false;
    std::vector<uint8_t> cold, recorded;
    {
      tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
      // Nothing kept: every page is walked where it is drawn, the tree built from the frames.
      cold = export_ok(doc, walked);
      // Each page recorded before the tree is built from the records.
      memo::evict(0);
      recorded = export_ok(doc, tagged());
    }
    EXPECT_EQ(structure(cold), "P(mc Strong(mc mc)) P(Strong(mc)) P(mc) P(mc)");
    EXPECT_EQ(run_tool(cold, "qpdf --check").status, 0);
    EXPECT_EQ(recorded, cold);
    // On the pool, then kept from an earlier export.
    EXPECT_EQ(export_ok(doc, walked), cold);
    EXPECT_EQ(export_ok(doc, tagged()), cold);
    EXPECT_EQ(export_ok(doc, tagged()), cold);
  }
}

// Hits of the tagging kept from earlier exports.
uint64_t trace_hits() { return test_support::cache_counts("pdf_tag_trace").first; }

PagedDocument pages_of(const std::vector<Stream>& streams) {
  std::vector<Page> pages;
  for (const Stream& stream : streams) pages.push_back(page_of(stream.page));
  return document_of(std::move(pages));
}

TEST(PdfSplitTags, AnExportTaggedAsAKeptOneWritesItsFile) {
  // An export that tags as one before it writes that one's tagging without building the tree, and
  // the file is still a cold export's. Edits give the elements they change new locations and their
  // pages new texts: what only moves locations or changes text tags alike. Which elements the
  // pages share, or what a kept page's tags follow, does not.
  struct Case {
    const char* name;
    std::vector<Stream> before, after;
    bool follows;
  };
  auto two = [](Stream a, Stream b) { return std::vector<Stream>{std::move(a), std::move(b)}; };
  Stream kept_page;
  kept_page.s("par", 2).t("Kept").e(2);
  Case cases[] = {
      {"locations and texts changed",
       two(Stream().s("par", 1).t("a").s("strong", 2).t("b"), Stream().t("c").e(2).e(1).s("par", 3).t("d").e(3)),
       two(Stream().s("par", 11).t("x").s("strong", 12).t("y"), Stream().t("z").e(12).e(11).s("par", 13).t("w").e(13)),
       true},
      {"a text more", two(Stream().s("par", 1).t("a").e(1), Stream().s("par", 2).t("b").e(2)),
       two(Stream().s("par", 11).t("a").t("c").e(11), Stream().s("par", 12).t("b").e(12)), false},
      {"elements across the break end in the other order",
       two(Stream().s("strong", 1).t("a").s("emph", 2).t("b"), Stream().t("c").e(2).t("d").e(1)),
       two(Stream().s("strong", 1).t("a").s("emph", 2).t("b"), Stream().t("c").e(1).t("d").e(2)), false},
      {"an artifact open across the break",
       two(Stream().s("par", 1).t("a").e(1).s("artifact:header", 2).t("b"),
           Stream().t("c").e(2).s("par", 3).t("d").e(3)),
       two(Stream().s("par", 11).t("x").e(11).s("artifact:header", 12).t("y"),
           Stream().t("z").e(12).s("par", 13).t("w").e(13)),
       true},
      {"a float drawn a page on",
       two(Stream().s("par", 1).t("a").e(1).s("float", 2).e(2),
           Stream().frame_of().s("par", 3).t("Floating").e(3).placed(2).s("par", 4).t("b").e(4)),
       two(Stream().s("par", 11).t("x").e(11).s("float", 12).e(12),
           Stream().frame_of().s("par", 13).t("Floating").e(13).placed(12).s("par", 14).t("y").e(14)),
       true},
      {"floats drawn a page on in the other order",
       two(Stream().s("float", 1).e(1).s("float", 2).e(2),
           Stream().frame_of().s("par", 3).t("One").e(3).placed(1).frame_of().s("par", 4).t("Two").e(4).placed(2)),
       two(Stream().s("float", 1).e(1).s("float", 2).e(2),
           Stream().frame_of().s("par", 3).t("One").e(3).placed(2).frame_of().s("par", 4).t("Two").e(4).placed(1)),
       false},
      // The second page's frame is the same, so its record is kept, while its groups' numbers move.
      {"an earlier page gains a tag", two(Stream().s("par", 1).t("a").e(1), kept_page),
       two(Stream().s("par", 1).t("a").s("strong", 3).t("b").e(3).e(1), kept_page), false},
  };
  PdfOptions walked = tagged();
  walked.keep_pages = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PagedDocument before = pages_of(c.before), after = pages_of(c.after);
    memo::evict(0);
    std::vector<uint8_t> first = export_ok(before, tagged());
    uint64_t hits = trace_hits();
    std::vector<uint8_t> warm = export_ok(after, tagged());
    EXPECT_EQ(trace_hits() - hits, c.follows ? 1u : 0u);
    EXPECT_EQ(warm, export_ok(after, walked));
    EXPECT_EQ(run_tool(warm, "qpdf --check").status, 0);
    // Back to the first: its tagging is still kept.
    hits = trace_hits();
    EXPECT_EQ(export_ok(before, tagged()), first);
    EXPECT_EQ(trace_hits() - hits, 1u);
  }
}

TEST(PdfSplitTags, FloatsSitAtTheirElement) {
  // Drawn first, second, float; read first, float, second.
  Stream doc;
  doc.s("par", 1).t("First paragraph.").e(1).s("float", 2).e(2).s("par", 3).t("Second paragraph.").e(3);
  doc.frame_of().s("par", 4).t("Floating text.").e(4).placed(2);
  std::vector<uint8_t> pdf = export_ok(doc.document(), tagged());
  EXPECT_EQ(structure(pdf), "P(mc) P(mc) P(mc)");
  std::string text = run_tool(pdf, "pdfinfo -struct-text").output;
  size_t first = text.find("First"), floating = text.find("Floating"), second = text.find("Second");
  EXPECT_TRUE(first < floating && floating < second) << text;
  std::string drawn = run_tool(pdf, "pdftotext").output;
  EXPECT_LT(drawn.find("Second"), drawn.find("Floating")) << drawn;
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  EXPECT_EQ(pdf, export_ok(doc.document(), tagged()));
}

TEST(PdfSplitTags, PlacedFramesGoOnAndFail) {
  // A paragraph open at the end of one frame goes on in the next of the same element.
  Stream across;
  across.s("float", 1).e(1).frame_of().s("par", 2).t("starts").placed(1).frame_of().t("ends").e(2).placed(1);
  std::vector<uint8_t> pdf = export_ok(across.document(), tagged());
  EXPECT_EQ(structure(pdf), "P(mc mc)");
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);

  Stream open;
  open.s("float", 1).e(1).frame_of().s("par", 2).t("never closed").placed(1);
  EXPECT_THAT(export_error(open.document(), tagged()), HasSubstr("tags weren't properly closed"));

  Stream orphan;
  orphan.frame_of().s("par", 2).t("x").e(2).placed(99);
  EXPECT_THAT(export_error(orphan.document(), tagged()), HasSubstr("parent group"));

  // Each paragraph drawn in a frame of the other: the cycle is refused before anything is drawn.
  Stream cycle;
  cycle.frame_of().s("par", 2).frame_of().s("par", 1).t("x").e(1).placed(2).e(2).placed(1);
  EXPECT_THAT(export_error(cycle.document(), tagged()), HasSubstr("logical parents form a cycle"));

  // One location that opened two groups.
  Stream twice;
  twice.s("float", 1).e(1).s("float", 1).e(1).frame_of().s("par", 2).t("x").e(2).placed(1);
  EXPECT_EQ(built_under(twice.document(), ProfileSet{}), "");
  EXPECT_EQ(built_under(twice.document(), kUa), "PDF/UA-1 error: ambiguous logical parent");
}

TEST(PdfSplitTags, InheritingFramesAndSelfParents) {
  // A footnote-like frame whose element lies in an artifact stays where it is drawn.
  Stream furniture;
  furniture.s("par", 1).t("Body").e(1).s("artifact:footer", 2).s("float", 3).e(3).e(2);
  furniture.s("par", 4).frame_of().s("par", 5).t("Note").e(5).placed(3, 1).e(4);
  EXPECT_EQ(structure(export_ok(furniture.document(), tagged())), "P(mc) P(P(mc))");

  // An element that starts inside a frame naming it as parent goes where the frame stands.
  Stream self;
  self.s("par", 1).t("Before").e(1).frame_of().s("float", 7).s("par", 2).t("Inside").e(2).e(7).placed(7);
  std::vector<uint8_t> pdf = export_ok(self.document(), tagged());
  EXPECT_EQ(structure(pdf), "P(mc) P(mc)");
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
}

// End tags that close elements opened outside their frame, or several splits meeting at one
// place: the drawing pass replays each split as it was built.
TEST(PdfSplitTags, SplitsAcrossFramesReplay) {
  struct Case {
    const char* name;
    Stream stream;
    const char* tree;
  };
  Case cases[] = {
      // Strong opened in one frame placed elsewhere ends in another inside it.
      {"an element ended in an inner frame",
       Stream().frame_of().e(2).e(1).s("par", 1).e(1).s("strong", 2).frame_of().e(2).e(2).placed(1).placed(1),
       "P"},
      {"an element ended in a frame two frames down",
       Stream().frame_of().frame_of().e(2).e(1).s("par", 1).e(1).s("strong", 2).frame_of().e(2).placed(1).placed(1)
           .placed(1),
       "P"},
      {"text around an element ended in a frame",
       Stream().s("float", 1).e(1).s("par", 2).s("strong", 3).t("a").frame_of().t("b").e(3).t("c").placed(1).t("d").e(2),
       "Strong/Block(mc) Span/Block(mc) P(Strong(mc) mc)"},
      // A paragraph left open in the float's first frame goes on in its second, where strong text
      // begun between the frames ends: only «c» is strong.
      {"an element ended among reopened ones",
       Stream().s("float", 1).e(1).frame_of().s("par", 2).t("a").placed(1).s("strong", 3).t("b").frame_of().t("c")
           .e(3).t("d").e(2).placed(1),
       "P(mc Strong(mc) mc) Strong/Block(mc)"},
      // The paragraph's end splits link and emph; strong then ends inside both continuations.
      {"a second split where the first was",
       Stream().s("strong", 1).s("par", 2).t("a").s("link", 3).s("emph", 4).t("b").e(2).t("c").e(1).t("d").e(4).e(3),
       "P(Strong(mc) Link(Em(Strong(mc)))) Link/Block(Em(Strong(mc)) Em(mc))"},
      // The inner paragraph's end splits the artifact and what hides inside it; the artifact then
      // ends inside a paragraph begun in the continuation.
      {"an artifact split twice",
       Stream().s("par", 1).s("par", 12).s("artifact:background", 29).s("hide", 6).e(12).s("par", 5).e(29).e(5).e(6)
           .e(1),
       "P(P)"},
      // A term's label kept by an item body that no list takes.
      {"a term outside a list",
       Stream().start(PdfMarkerTag::TermsItemBody(Content()).located(Location(u128{28})))
           .start(PdfMarkerTag::TermsItemLabel(Content()).located(Location(u128{5}))).t("a").e(5).e(28),
       "Lbl(mc) LBody"},
  };
  for (Case& c : cases) {
    PagedDocument doc = c.stream.document();
    auto pdf = runel_pdf::pdf(doc, tagged());
    if (pdf.is_err()) {
      ADD_FAILURE() << c.name << ": " << first_message(pdf.error());
      continue;
    }
    EXPECT_EQ(structure(pdf.value()), c.tree) << c.name;
    EXPECT_EQ(run_tool(pdf.value(), "qpdf --check").status, 0) << c.name;
  }
}

// A footnote's entry is drawn at the page's foot but read at its marker, inside the paragraph.
TEST(PdfSplitTags, FootnoteEntriesAreReadAtTheirMarker) {
  test_support::DocumentRun run("/pdf/footnote.rnl", "Before#footnote[The note.] after.\n\nSecond paragraph.");
  SourceResult<PagedDocument> doc = run.create();
  ASSERT_TRUE(doc.is_ok()) << first_message(doc.error());
  std::vector<uint8_t> pdf = export_ok(doc.value(), tagged());
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  std::string text = run_tool(pdf, "pdfinfo -struct-text").output;
  // Document > P > Note, between the paragraph's two texts.
  size_t before = text.find("  P (block)\n    \"Before\""), note = text.find("\n    Note (inline)\n"),
         entry = text.find("\"The note.\""), after = text.find("\" after.\""), second = text.find("Second paragraph.");
  ASSERT_NE(entry, std::string::npos) << text;
  EXPECT_TRUE(before < note && note < entry && entry < after && after < second) << text;
  std::string drawn = run_tool(pdf, "pdftotext").output;
  EXPECT_LT(drawn.find("Second paragraph."), drawn.find("The note.")) << drawn;
}

// «#block(stroke: 0pt, width: 2cm, height: 1cm)[]»: nothing is painted, the artifact is still whole.
TEST(PdfSplitTags, ShapesDrawingNothingAreStillMarked) {
  Stream doc;
  doc.page.push(Point(),
                FrameItem{std::make_shared<const Shape>(Shape{Geometry::rect(Size(Abs::pt(57), Abs::pt(28))),
                                                              std::nullopt, FillRule::NonZero, std::nullopt})});
  std::vector<uint8_t> pdf = export_ok(doc.document(), tagged());
  EXPECT_THAT(page_tokens(pdf, 0), ::testing::ContainsRegex("/Artifact .*BDC q [^Q]*Q EMC")) << page_tokens(pdf, 0);
}

// Underlined text inside struck text: the inner underline is kept, and PDF/UA-1 objects once.
TEST(PdfSplitTags, CombinedDecorationsAreReportedOnce) {
  Span under = Span::from_raw(0x1000000000011);
  Content strike = pack(StrikeElem{}), underline = pack(UnderlineElem{}).spanned(under);
  auto text = text_run("x");
  for (bool ua : {false, true}) {
    tg::Tagging state(std::nullopt);
    state.profiles.ua = ua;
    tg::TagContext& c = state.tag_contexts.back();
    c.sources.push_back(tg::AttrSourceEntry{1, tg::AttrSource::Strike, &strike});
    c.sources.push_back(tg::AttrSourceEntry{2, tg::AttrSource::Underline, &underline});
    for (int twice = 0; twice < 2; ++twice) {
      c.cache.reset();
      tg::TextAttrs attrs = tg::text_attrs(state, *text);
      ASSERT_TRUE(attrs.decoration.has_value());
      EXPECT_EQ(attrs.decoration->type, 0);
    }
    ASSERT_EQ(state.errors.size(), ua ? 1u : 0u);
    if (!ua) continue;
    EXPECT_EQ(first_message(state.errors), "PDF/UA-1 error: cannot combine underline, overline, or strike");
    EXPECT_EQ(state.errors[0].span, DiagSpan::from(under));
  }
}

TEST(PdfSplitTags, HeadingsNeedATitle) {
  HeadingElem in_context;
  in_context.body = Content::sequence({pack(ContextElem{Func::from(Element(HeadingElem::vtable()))})});
  HeadingElem empty;
  empty.body = Content::empty();
  struct Case {
    Content heading;
    bool ua;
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
  tg::Tagging state(std::nullopt);
  state.profiles.ua = ua;
  for (uint16_t level : levels) {
    tg::Group heading;
    heading.kind = tg::GroupKind::StandardTag;
    heading.number = state.groups.add_tag(tg::StandardTag{pdf_writer::StructKind::Hn, level, {}});
    state.groups.list.push_back(heading);
    state.groups.list[0].children.emplace_back(tg::GroupRef{static_cast<uint32_t>(state.groups.list.size() - 1)});
  }
  auto resolved = tg::resolve_tag_tree(state);
  if (resolved.is_ok()) return "";
  std::string out;
  for (const CompilerDiagnostic& d : resolved.error()) {
    out += std::string(d.message.view());
    for (const auto& hint : d.hints) out += " / " + std::string(hint.text.view());
    out += "\n";
  }
  return out;
}

TEST(PdfSplitTags, HeadingLevelsGoOneDeeperAtATime) {
  const std::string skipped =
      "PDF/UA-1 error: skipped from heading level 1 to 3 / heading levels must be consecutive\n";
  EXPECT_EQ(heading_errors({1, 3}, false), "");
  EXPECT_EQ(heading_errors({1, 3}, true), skipped);
  EXPECT_EQ(heading_errors({2, 3}, true), "PDF/UA-1 error: the first heading must be of level 1\n");
  EXPECT_EQ(heading_errors({2, 4}, true),
            "PDF/UA-1 error: the first heading must be of level 1\n"
            "PDF/UA-1 error: skipped from heading level 2 to 4 / heading levels must be consecutive\n");
  EXPECT_EQ(heading_errors({1, 2, 1, 2, 3, 1}, true), "");
  EXPECT_EQ(heading_errors({1, 3, 1, 3}, true), skipped + skipped);
}

// A writer tree whose node 0 is the element of the kind over the given children; its messages.
std::string structure_errors(pdf_writer::StructKind kind, std::vector<pdf_writer::TagNode> children,
                             ProfileSet profiles = kUa) {
  pdf_writer::TagTree tree;
  tree.nodes.emplace_back().kind = kind;
  tree.nodes[0].location = 0x1000000000001;
  for (pdf_writer::TagNode& child : children) {
    tree.nodes[0].children.push_back(static_cast<uint32_t>(tree.nodes.size()));
    tree.nodes.push_back(std::move(child));
  }
  Diagnostics errors;
  tg::check_structure(profiles, tree, 0, errors);
  std::string out;
  for (const CompilerDiagnostic& d : errors) {
    out += std::string(d.message.view()) + " @" + std::to_string(d.span.span_word() & 0xff);
    for (const auto& hint : d.hints) out += " / " + std::string(hint.text.view());
    out += "\n";
  }
  return out;
}

pdf_writer::TagNode node(pdf_writer::StructKind kind, std::optional<uint64_t> at = std::nullopt) {
  pdf_writer::TagNode n;
  n.kind = kind;
  if (at) n.location = 0x1000000000000 + *at;
  return n;
}

pdf_writer::TagNode leaf() {
  pdf_writer::TagNode n;
  n.leaf = true;
  return n;
}

TEST(PdfSplitTags, StructureChecksUnderUa) {
  using K = pdf_writer::StructKind;
  const std::string show = " / this is probably caused by a show rule\n";
  EXPECT_EQ(structure_errors(K::TR, {node(K::P, 5)}),
            "PDF/UA-1 error: invalid table row (TR) structure @5 / table row (TR) may not contain paragraph (P)" +
                show);
  EXPECT_EQ(structure_errors(K::TOC, {node(K::Span)}),
            "PDF/UA-1 error: invalid outline (TOC) structure @1 / outline (TOC) may not contain span (Span)" + show);
  EXPECT_EQ(structure_errors(K::TR, {leaf(), leaf(), leaf()}),
            "PDF/UA-1 error: invalid table row (TR) structure @1 / table row (TR) may not contain marked content "
            "directly" + show);
  EXPECT_EQ(structure_errors(K::TOCI, {node(K::Link, 3)}),
            "PDF/UA-1 error: invalid outline entry (TOCI) structure @3 / outline entry (TOCI) may not contain link "
            "(Link)" + show);
  EXPECT_EQ(structure_errors(K::TOCI, {node(K::P), node(K::Lbl), node(K::Reference), node(K::NonStruct), node(K::TOC)}),
            "");
  EXPECT_EQ(structure_errors(K::P, {node(K::Table), leaf()}), "");
  EXPECT_EQ(structure_errors(K::L, {node(K::Caption, 2), node(K::LI)}), "");
  EXPECT_EQ(structure_errors(K::Table, {node(K::Caption, 2), node(K::TBody), node(K::TR)}), "");
  const std::string several = "PDF/UA-1 error: invalid list (L) structure @";
  const std::string hint = " / list (L) may not contain multiple caption (Caption) tags";
  EXPECT_EQ(structure_errors(K::L, {node(K::Caption, 2), node(K::Caption, 3)}),
            several + "2" + hint + " / avoid manually calling `figure.caption`\n" + several + "3" + hint +
                " / avoid manually calling `figure.caption`\n");
  EXPECT_EQ(structure_errors(K::L, {node(K::Caption, 2), node(K::Caption)}), several + "1" + hint + show);
  EXPECT_EQ(structure_errors(K::LI, {node(K::P, 4)}, ProfileSet{PdfA::A2b, true}),
            "PDF/A-2b, PDF/UA-1 error: invalid list item (LI) structure @4 / list item (LI) may not contain "
            "paragraph (P)" + show);
}

TEST(PdfSplitTags, BoxesCoverWhatOnePageDraws) {
  auto pt = [](double v) { return Abs::pt(v); };
  for (bool ua : {false, true}) {
    tg::Tagging state(std::nullopt);
    state.profiles.ua = ua;
    state.contexts.bboxes.emplace_back();
    state.contexts.bboxes.emplace_back();
    state.tag_contexts.back().bboxes = {1};
    tg::update_bbox(state, 0, Transform::translate(pt(10), pt(20)), Point(), Point(pt(5), pt(5)));
    tg::update_bbox(state, 0, Transform::identity(), Point(pt(1), pt(1)), Point(pt(2), pt(2)));
    // Outside a page nothing is measured.
    tg::update_bbox(state, std::nullopt, Transform::identity(), Point(), Point(pt(300), pt(300)));
    auto box = state.contexts.bboxes[1].to_pdf();
    EXPECT_FALSE(state.contexts.bboxes[0].to_pdf().has_value());
    if (!ua) {
      EXPECT_FALSE(box.has_value());
      continue;
    }
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->first, 0u);
    EXPECT_EQ(box->second, (std::array<float, 4>{1, 1, 15, 25}));

    // Drawn on a second page too, the box is dropped for good.
    tg::Tagging spread = state;
    tg::update_bbox(spread, 1, Transform::identity(), Point(), Point(pt(1), pt(1)));
    EXPECT_FALSE(spread.contexts.bboxes[1].to_pdf().has_value());
    tg::update_bbox(spread, 0, Transform::identity(), Point(), Point(pt(1), pt(1)));
    EXPECT_FALSE(spread.contexts.bboxes[1].to_pdf().has_value());

    // A figure of that box is written with it.
    tg::Group figure;
    figure.kind = tg::GroupKind::Figure;
    figure.bbox = 1;
    figure.children.emplace_back(pdf_writer::ContentId{0, 0});
    state.groups.list.push_back(figure);
    state.groups.list[0].children.emplace_back(tg::GroupRef{1});
    auto resolved = tg::resolve_tag_tree(state);
    ASSERT_TRUE(resolved.is_ok()) << first_message(resolved.error());
    const pdf_writer::TagTree& tree = resolved.value().tree;
    ASSERT_EQ(tree.roots.size(), 1u);
    EXPECT_EQ(tree.nodes[tree.roots[0]].attrs->bbox, box);
  }
}

// Boxes of nested elements join their parent's at resolution, also from inside artifacts.
TEST(PdfSplitTags, BoxesJoinTheirParents) {
  auto box_at = [](std::optional<uint32_t> page, double x0, double y0, double x1, double y1, bool invalid = false) {
    tg::BBoxCtx b;
    b.page = page;
    b.min = Point(Abs::pt(x0), Abs::pt(y0));
    b.max = Point(Abs::pt(x1), Abs::pt(y1));
    b.invalid = invalid;
    return b;
  };
  // A figure (box 0) holding an image whose box spans pages (1) and an artifact over an image (2).
  auto resolve_with = [&](tg::BBoxCtx inner) {
    tg::Tagging state(std::nullopt);
    state.profiles.ua = true;
    state.contexts.bboxes = {box_at(0, 10, 10, 20, 20), inner, box_at(0, 5, 15, 12, 40)};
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
    add(tg::GroupKind::Image, figure, 1);
    uint32_t artifact = add(tg::GroupKind::Artifact, figure, tg::kNone);
    add(tg::GroupKind::Image, artifact, 2);
    auto resolved = tg::resolve_tag_tree(state);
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
TEST(PdfSplitTags, InvalidatedTableBoxKeepsItsPage) {
  using K = pdf_writer::StructKind;
  auto box_at = [](std::optional<uint32_t> page, double x0, double y0, double x1, double y1, bool invalid) {
    tg::BBoxCtx b;
    b.page = page;
    b.min = Point(Abs::pt(x0), Abs::pt(y0));
    b.max = Point(Abs::pt(x1), Abs::pt(y1));
    b.invalid = invalid;
    return b;
  };
  tg::Tagging state(std::nullopt);
  state.profiles.ua = true;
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
  elem.grid = SharedCellGrid{Arc<CellGrid>::make(CellGrid{})};
  tg::TableCtx context;
  context.table = pack(std::move(elem));
  context.group = table;
  state.contexts.tables.push_back(std::move(context));
  uint32_t row = add(tg::GroupKind::StandardTag, table, tg::kNone, K::TR);
  uint32_t cell = add(tg::GroupKind::TableCell, row, tg::kNone, K::TD);
  for (uint32_t box : {1u, 2u})
    state.groups.list[add(tg::GroupKind::Figure, cell, box)].children.emplace_back(pdf_writer::ContentId{0, box});
  auto resolved = tg::resolve_tag_tree(state);
  ASSERT_TRUE(resolved.is_ok()) << first_message(resolved.error());
  const pdf_writer::TagTree& tree = resolved.value().tree;
  ASSERT_EQ(tree.roots.size(), 1u);
  const pdf_writer::TagNode& written = tree.nodes[tree.roots[0]];
  EXPECT_EQ(written.kind, K::Table);
  EXPECT_EQ(written.attrs->bbox, (std::pair{0u, std::array<float, 4>{10, 10, 20, 20}}));
  const pdf_writer::TagNode& td = tree.nodes[tree.nodes[written.children.at(0)].children.at(0)];
  ASSERT_EQ(td.children.size(), 2u);
  EXPECT_EQ(tree.nodes[td.children[0]].attrs->bbox, std::nullopt);
  EXPECT_EQ(tree.nodes[td.children[1]].attrs->bbox, (std::pair{0u, std::array<float, 4>{0, 0, 50, 50}}));
}

}  // namespace split_tags_test
}  // namespace runel::pdf_test
