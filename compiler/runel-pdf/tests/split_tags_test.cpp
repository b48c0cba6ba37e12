// Tags that overlap, split into continuations, and frames placed away from their elements.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>

#include "pdf_world.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/place.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/visualize/gradient.h"
#include "runel/memo/eviction.h"
#include "runel/pdf/standards.h"
#include "runel/test_support/cache_counts.h"
#include "runel/test_support/document_run.h"
#include "tags/resolve/structure.h"
#include "split_stream.h"

namespace runel::pdf_test {
namespace split_tags_test {

using namespace ::runel::pdf_test::split_tags;
using ::testing::HasSubstr;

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
    pages[walked_page].page.push(Point(), FrameItem{std::move(band)});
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
}  // namespace split_tags_test
}  // namespace runel::pdf_test
