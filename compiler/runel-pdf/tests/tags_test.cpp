// Tagged output: the tag tree from the frames' tags, marked content, and the structure tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <cmath>

#include "convert.h"
#include "pdf_world.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/text/deco.gen.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/layout/destination.h"
#include "runel/pdf/standards.h"
#include "runel/library/text/lang.h"
#include "tags/tree/mod.h"

namespace runel::pdf_test {
namespace tags_test {

namespace tg = ::runel::pdf_export::tags;
namespace pw = ::runel::pdf_writer;
using ::testing::HasSubstr;

// The code takes three characters, so the two letters are padded with a space, and the 2 is the
// length that counts.
constexpr Lang kGerman{{'d', 'e', ' '}, 2};

FontInstance regular() { return instance(libertinus(false)); }

// A run in the language.
std::shared_ptr<const TextItem> text_in(std::string_view text, Lang lang = Lang::english()) {
  // The shaped run is copied so that its language can be set without touching the item that run
  // returned.
  auto item = std::make_shared<TextItem>(*run(regular(), text));
  item->lang = lang;
  return item;
}

Frame line_of(std::initializer_list<std::shared_ptr<const TextItem>> runs) {
  Frame frame = Frame::soft(Size(Abs::pt(300), Abs::pt(12)));
  Abs x = Abs::zero();
  for (const auto& r : runs) {
    frame.push(Point(x, Abs::pt(10)), FrameItem{*r});
    x += Abs::pt(40);
  }
  return frame;
}

Frame page_frame() { return Frame::hard(Size(Abs::pt(400), Abs::pt(400))); }

// Gives the first error's text, or an empty string if there is none, so a check on it fails with a
// readable difference instead of reading past the end.
std::string message(const Diagnostics& errors) {
  return errors.empty() ? "" : std::string(errors[0].message.view());
}

TEST(PdfTags, RoadDocumentIsTaggedAsHeadingAndParagraphs) {
  PagedDocument road = road_document();
  // These options write tags. The file is then looked at from several sides: its syntax, its
  // structure, the text by element, and the plain text.
  std::vector<uint8_t> pdf = export_ok(road, PdfOptions::default_());
  ToolRun check = run_tool(pdf, "qpdf --check");
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_THAT(run_tool(pdf, "pdfinfo").output, ::testing::ContainsRegex("Tagged: +yes"));
  EXPECT_EQ(structure(pdf), "H1(mc) P(mc) P(mc)");
  std::string text = run_tool(pdf, "pdfinfo -struct-text").output;
  size_t h1 = text.find("H1"), first = text.find("First paragraph."), second = text.find("Second paragraph.");
  // The title has to come after the H1 element, and the paragraphs after the title in reading
  // order.
  EXPECT_TRUE(h1 < text.find("Heading") && text.find("Heading") < first && first < second) << text;
  EXPECT_EQ(run_tool(pdf, "mutool show {} trailer/Root/Lang").output, "(en)\n");
  // Tagging must not change the text that is extracted, so this output is compared with that of an
  // export made without passing these options.
  EXPECT_EQ(run_tool(pdf, "pdftotext").output, run_tool(export_ok(road), "pdftotext").output);
  // Exporting the same document twice gives the same bytes, so nothing in the tagged output may
  // depend on chance or on memory addresses.
  EXPECT_EQ(pdf, export_ok(road, PdfOptions::default_()));
}

// Readers list a tagged file's headings by their titles, the text of their bodies, whichever way
// the file's structure is written (appended to qpdf's part, or by qpdf in an older or readable file).
TEST(PdfTags, HeadingsAreTitledWithTheirText) {
  // Two versions, each with and without readable output, make four exports. The trace names the
  // one that failed.
  for (const char* standards : {"1.7", "1.4"}) {
    for (bool readable : {false, true}) {
      SCOPED_TRACE(std::string(standards) + (readable ? ", readable" : ""));
      PdfOptions options;
      options.configuration = pdf_standards_from_list(standards).value();
      options.readable_output = readable;
      std::vector<uint8_t> bytes = export_ok(road_document(), options);
      QPDF pdf;
      // QPDF reads from this buffer without copying it, so the bytes have to outlive the reader.
      // They are declared before it and are therefore destroyed after it.
      pdf.processMemoryFile("titles", reinterpret_cast<const char*>(bytes.data()), bytes.size());
      std::vector<std::string> headings;
      // All objects are walked instead of following the structure tree, so the headings are found
      // however the objects are stored in the file.
      for (QPDFObjectHandle& object : pdf.getAllObjects())
        if (object.isDictionary() && object.getKey("/S").isName() && object.getKey("/S").getName() == "/H1")
          headings.push_back(object.getKey("/T").unparse());
      // Comparing the whole list also checks that there is exactly one H1. The parentheses are
      // PDF's notation for a string, which unparse keeps.
      EXPECT_EQ(headings, std::vector<std::string>{"(Heading)"});
    }
  }
}

TEST(PdfTags, StrongAndEmphBecomeElementsInsideTheParagraph) {
  // «A *b* _c_ d.»
  Frame page = page_frame();
  // The locations 1 to 3 tie each start tag to the end tag that carries the same number further
  // down.
  Content par = tag_elem("par", 1), strong = tag_elem("strong", 2), emph = tag_elem("emph", 3);
  page.push(Point(), FrameItem{Tag::start(par)});
  page.push(Point(), FrameItem{*text_in("A ")});
  page.push(Point(), FrameItem{Tag::start(strong)});
  page.push(Point(), FrameItem{*text_in("b")});
  page.push(Point(), FrameItem{Tag::end(Location(u128{2}), 2)});
  page.push(Point(), FrameItem{*text_in(" ")});
  page.push(Point(), FrameItem{Tag::start(emph)});
  page.push(Point(), FrameItem{*text_in("c")});
  page.push(Point(), FrameItem{Tag::end(Location(u128{3}), 3)});
  page.push(Point(), FrameItem{*text_in(" d.")});
  page.push(Point(), FrameItem{Tag::end(Location(u128{1}), 1)});
  std::vector<uint8_t> pdf = export_ok(document_of({page_of(page)}), PdfOptions::default_());
  // The five runs make five pieces of marked content. Those between the two elements stay direct
  // children of the paragraph, including the single space.
  EXPECT_EQ(structure(pdf), "P(mc Strong(mc) mc Em(mc) mc)");
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
}

// Start and end tags of the elements around the runs, as one frame.
struct Tagged {
  // Everything is pushed to this one frame in the order of the calls. That order is what the tag
  // tree is built from, so a test reads like the document it describes.
  Frame frame = page_frame();
  Tagged& start(const Content& elem) {
    frame.push(Point(), FrameItem{Tag::start(elem)});
    return *this;
  }
  // The element to close is named by its location and not taken from a stack. Tests can thus close
  // elements in the wrong order, twice, or without opening them.
  Tagged& end(uint64_t at) {
    frame.push(Point(), FrameItem{Tag::end(Location(u128{at}), at)});
    return *this;
  }
  // All the text is put at the same point. The runs overlap on the page, which doesn't matter for
  // tests that look at structure and marked content.
  Tagged& text(std::string_view t, Lang lang = Lang::english()) {
    frame.push(Point(Abs::zero(), Abs::pt(20)), FrameItem{*text_in(t, lang)});
    return *this;
  }
  Tagged& par(std::string_view t, uint64_t at, Lang lang = Lang::english()) {
    return start(tag_elem("par", at)).text(t, lang).end(at);
  }
  // The frame is copied into the document, so one Tagged can be exported several times with
  // different options. Without a locale the document's setting is left as document_of made it.
  PagedDocument document(std::optional<Locale> locale = std::nullopt) const {
    PagedDocument doc = document_of({page_of(frame)});
    if (locale) doc.info.locale = Smart<Locale>::custom(*locale);
    return doc;
  }
};

// The default options with another PDF version, for output that differs between versions.
PdfOptions at_version(PdfVersion version) {
  PdfOptions options = PdfOptions::default_();
  options.configuration = PdfConfiguration::build(false, std::nullopt, version).value();
  return options;
}

TEST(PdfTags, FurnitureIsDrawnAsArtifacts) {
  Tagged footer;
  // The footer comes after the paragraph and outside it, so it can't be taken for part of the
  // paragraph's content.
  footer.par("Body", 1).start(tag_elem("artifact:footer", 2)).text("Draft").end(2);
  std::vector<uint8_t> pdf = export_ok(footer.document(), PdfOptions::default_());
  EXPECT_EQ(structure(pdf), "P(mc)");
  EXPECT_THAT(page_content(pdf, 0), HasSubstr("/Artifact <</Type /Pagination /Subtype /Footer>> BDC"));
  // The footer is still drawn and found in the plain text. It is missing from the text read
  // through the structure, as an artifact belongs to no element.
  EXPECT_THAT(run_tool(pdf, "pdftotext").output, HasSubstr("Draft"));
  EXPECT_THAT(run_tool(pdf, "pdfinfo -struct-text").output, ::testing::Not(HasSubstr("Draft")));

  Tagged background;
  background.start(tag_elem("artifact:background", 3)).text("B").end(3).par("Body", 1);
  std::string v17 = page_content(export_ok(background.document(), PdfOptions::default_()), 0);
  // Under the default version the background carries a box, here the whole page of 400 by 400
  // points. Under PDF 2.0 the type stands alone.
  EXPECT_THAT(v17, HasSubstr("/Artifact <</Type /Background /BBox [0 0 400 400]>> BDC"));
  std::string v20 = page_content(export_ok(background.document(), at_version(PdfVersion::V2_0)), 0);
  EXPECT_THAT(v20, HasSubstr("/Artifact <</Type /Background>> BDC"));

  // The page's fill is a background under PDF 2.0; PDF 1.7 has no box for it.
  Page filled = page_of(Tagged().par("Body", 1).frame);
  filled.fill = Smart<std::optional<Paint>>::custom(Paint(Color(ProcessColor::luma(200))));
  EXPECT_THAT(page_content(export_ok(document_of({filled}), PdfOptions::default_()), 0),
              HasSubstr("/Artifact <<>> BDC"));
  EXPECT_THAT(page_content(export_ok(document_of({filled}), at_version(PdfVersion::V2_0)), 0),
              HasSubstr("/Artifact <</Type /Background>> BDC"));
}

TEST(PdfTags, LanguagesGoUpTheTreeAndOntoSpans) {
  // The first text fixes the paragraph's language, and through it the document's.
  Tagged mixed;
  // English comes first and German second, both in one paragraph. The German run then needs a mark
  // of its own, while the English one agrees with the paragraph and gets none.
  mixed.start(tag_elem("par", 1)).text("Hello").text("Welt", kGerman).end(1);
  std::vector<uint8_t> pdf = export_ok(mixed.document(), PdfOptions::default_());
  EXPECT_EQ(structure(pdf), "P(mc mc)");
  std::string content = page_content(pdf, 0);
  EXPECT_THAT(content, HasSubstr("/Span <</MCID 0>> BDC"));
  EXPECT_THAT(content, HasSubstr("/Span <</MCID 1 /Lang (de)>> BDC"));
  EXPECT_EQ(run_tool(pdf, "mutool show {} trailer/Root/Lang").output, "(en)\n");

  // The document is set to English, but the quote comes out as German. Its two German paragraphs
  // therefore carry no language, and the English one is marked even though it agrees with the
  // document.
  Tagged quoted;
  quoted.start(tag_elem("quote", 9)).par("Eins", 1, kGerman).par("Zwei", 2, kGerman);
  quoted.par("Three", 3).end(9);
  EXPECT_EQ(structure(export_ok(quoted.document(Locale{Lang::english(), std::nullopt}), PdfOptions::default_())),
            "BlockQuote@de(P(mc) P(mc) P@en(mc))");

  // When the text and the document's locale agree, the language is written once, in the catalog,
  // and the paragraph has none.
  Tagged german;
  german.par("Hallo", 1, kGerman);
  std::vector<uint8_t> de = export_ok(german.document(Locale{kGerman, std::nullopt}), PdfOptions::default_());
  EXPECT_EQ(structure(de), "P(mc)");
  EXPECT_EQ(run_tool(de, "mutool show {} trailer/Root/Lang").output, "(de)\n");
}

TEST(PdfTags, StrayTextSitsInBlockSpans) {
  // The loose text lies outside any element, so it is wrapped in a span placed as a block, beside
  // the paragraph and not inside it.
  Tagged stray;
  stray.text("loose").par("inside", 1);
  EXPECT_EQ(structure(export_ok(stray.document(), PdfOptions::default_())), "Span/Block(mc) P(mc)");
}

TEST(PdfTags, EndTagsThatCloseNothingChangeNothing) {
  // Both documents hold the same two paragraphs, and one has extra end tags. Comparing the two
  // structures checks that such tags are skipped and also don't close some other element.
  Tagged plain, extra;
  plain.par("One", 1).par("Two", 2);
  // Never opened, closed twice.
  extra.end(77).par("One", 1).end(1).par("Two", 2);
  EXPECT_EQ(structure(export_ok(extra.document(), PdfOptions::default_())),
            structure(export_ok(plain.document(), PdfOptions::default_())));
}

TEST(PdfTags, BrokenTagStructureFails) {
  Tagged open;
  Span at = Span::from_raw(0x1000000000007);
  open.start(tag_elem("par", 1).spanned(at)).text("never closed");
  // The conversion is called directly because the test needs the diagnostic with its span, and not
  // just the text of its message.
  auto unclosed = pdf_export::convert_document(open.document(), PdfOptions::default_(), {}, nullptr);
  ASSERT_TRUE(unclosed.is_err());
  EXPECT_THAT(message(unclosed.error()), HasSubstr("tags weren't properly closed"));
  // The error points at the element that was left open, by the span given to it above.
  EXPECT_EQ(unclosed.error()[0].span, DiagSpan::from(at));

  // A block quote that ends inside the block quote it holds: neither can be split.
  Tagged overlap;
  // Quote 1 ends while quote 2 is still open inside it. Going on would mean writing one of them in
  // two parts, so the export fails instead.
  overlap.start(tag_elem("quote", 1)).start(tag_elem("quote", 2)).text("x").end(1).end(2);
  EXPECT_EQ(export_error(overlap.document(), PdfOptions::default_()),
            "invalid document structure, this element's PDF tag would be split up");

  // The introspector refuses such a tag before the export sees it; the builder checks it too.
  tg::Tagging state(std::nullopt);
  // The element is packed without a location. Its end tag could not be matched to it later, so the
  // start is already refused.
  auto missing = tg::handle_start_tag(state, pack(ParElem{}));
  ASSERT_TRUE(missing.is_err());
  EXPECT_THAT(message(missing.error()), HasSubstr("elem to have a location"));
}

// The innermost attribute makes the first element, the outer ones wrap it: each keeps its kid.
TEST(PdfTags, NestedTextAttributesKeepTheirContent) {
  Tagged both;
  // The tags nest as paragraph, strong, emph, with the one run innermost.
  both.start(tag_elem("par", 1)).start(tag_elem("strong", 2)).start(tag_elem("emph", 3)).text("both");
  both.end(3).end(2).end(1);
  std::vector<uint8_t> pdf = export_ok(both.document(), PdfOptions::default_());
  // The elements' order doesn't follow the tags': strong was opened outside emph, yet Em holds
  // Strong here. What has to hold is that the content sits once, below both.
  EXPECT_EQ(structure(pdf), "P(Em(Strong(mc)))");
  EXPECT_THAT(run_tool(pdf, "pdfinfo -struct-text").output, HasSubstr("both"));
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
}

TEST(PdfTags, UntaggedExportsIgnoreTags) {
  Tagged tagged, bare;
  // The document has a paragraph and an artifact, so both kinds of marking have to disappear when
  // tagging is off.
  tagged.par("One", 1).start(tag_elem("artifact:footer", 2)).text("Draft").end(2);
  // The same two texts at the same points but with no tags around them. The bytes can therefore be
  // equal only if the tags leave no trace at all.
  bare.text("One").text("Draft");
  std::vector<uint8_t> pdf = export_ok(tagged.document(), untagged());
  EXPECT_EQ(pdf, export_ok(bare.document(), untagged()));
  EXPECT_EQ(structure(pdf), "none");
  EXPECT_THAT(page_content(pdf, 0), ::testing::Not(HasSubstr("BDC")));
}

TEST(PdfTags, DecorationsAndHighlightsBecomeSpanAttributes) {
  UnderlineElem underline;
  // The stroke has a colour and a thickness of its own, red and 2 points, and both must arrive in
  // the attributes checked below.
  underline.stroke = Smart<Stroke>::custom(Stroke(Smart<Paint>::custom(Paint(Color(ProcessColor::rgb(1, 0, 0, 1)))),
                                                  Smart<Length>::custom(Length(Abs::pt(2)))));
  HighlightElem highlight;
  highlight.fill = std::optional<Paint>(Paint(Color(ProcessColor::rgb(0, 0, 1, 1))));
  Tagged marked;
  marked.start(tag_elem("par", 1)).start(pack(std::move(underline)).located(Location(u128{2}))).text("under").end(2);
  marked.start(pack(std::move(highlight)).located(Location(u128{3}))).text("lit").end(3).end(1);
  PdfOptions readable = PdfOptions::default_();
  // The attributes are looked for in the raw bytes of the file, which works if they are written
  // out as plain text.
  readable.readable_output = true;
  std::vector<uint8_t> pdf = export_ok(marked.document(), readable);
  // Neither decoration has a structure type of its own. Each becomes a Span that carries its
  // attributes, and the two stay apart because these differ.
  EXPECT_EQ(structure(pdf), "P(Span(mc) Span(mc))");
  std::string bytes(pdf.begin(), pdf.end());
  EXPECT_THAT(bytes, HasSubstr("/TextDecorationType /Underline"));
  EXPECT_THAT(bytes, HasSubstr("/TextDecorationThickness 2"));
  // The pattern allows any white space between the numbers, since readable output may spread an
  // array over several lines.
  EXPECT_THAT(bytes, ::testing::ContainsRegex("/TextDecorationColor \\[\\s*1\\s+0\\s+0\\s*\\]"));
  EXPECT_THAT(bytes, ::testing::ContainsRegex("/BackgroundColor \\[\\s*0\\s+0\\s+1\\s*\\]"));
}

TEST(PdfTags, ArtifactsGoOnAcrossPages) {
  Tagged first, second;
  // The artifact is opened on the first page and closed on the second, so its tags are in
  // different frames.
  first.start(tag_elem("artifact:footer", 1)).text("Head");
  second.text("more").end(1).par("Body", 2);
  std::vector<uint8_t> pdf =
      export_ok(document_of({page_of(first.frame), page_of(second.frame)}), PdfOptions::default_());
  std::string next = page_content(pdf, 1);
  // Marked content can't run from one page's content into the next, so the artifact has to be
  // opened again. That must happen before BT, where the first text begins.
  EXPECT_LT(next.find("/Artifact <</Type /Pagination /Subtype /Footer>> BDC"), next.find("BT"));
  EXPECT_EQ(structure(pdf), "P(mc)");
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
}

TEST(PdfTags, ParagraphsGoOnAcrossPages) {
  Tagged first, second;
  first.start(tag_elem("par", 1)).text("starts");
  second.text("ends").end(1);
  std::vector<uint8_t> pdf =
      export_ok(document_of({page_of(first.frame), page_of(second.frame)}), PdfOptions::default_());
  // There is one paragraph with two pieces of content, one from each page, and not a paragraph for
  // each page.
  EXPECT_EQ(structure(pdf), "P(mc mc)");
  ToolRun check = run_tool(pdf, "qpdf --check");
  EXPECT_EQ(check.status, 0) << check.output;
  std::string text = run_tool(pdf, "pdfinfo -struct-text").output;
  EXPECT_LT(text.find("starts"), text.find("ends")) << text;
}

TEST(PdfTags, DeepNestingNeedsNoStack) {
  // At this depth, code calling itself once for each level would be likely to run out of stack, so
  // the export has to walk the tree without doing so.
  constexpr uint64_t kDepth = 100000;
  Tagged deep;
  // Odd numbers open paragraphs and even ones strong elements, so the two kinds alternate and the
  // last one, 100000, is strong.
  for (uint64_t i = 1; i <= kDepth; ++i) deep.start(tag_elem(i % 2 ? "par" : "strong", i));
  deep.text("deep");
  // The elements are closed from the innermost outwards. The counter has no sign, but it stops at
  // 0 without passing below it.
  for (uint64_t i = kDepth; i >= 1; --i) deep.end(i);
  std::vector<uint8_t> pdf = export_ok(deep.document(), PdfOptions::default_());
  std::string tree = structure(pdf);
  // The paragraphs, and the strong run innermost.
  EXPECT_EQ(std::count(tree.begin(), tree.end(), '('), static_cast<long>(kDepth / 2 + 1)) << tree.substr(0, 40);
}

TEST(PdfTags, ResolutionDropsOnlyEmptyContinuations) {
  tg::Tagging state(std::nullopt);
  tg::Group par;
  par.kind = tg::GroupKind::Paragraph;
  tg::Group continued = par;
  continued.continuation = true;
  // The continuation becomes group 1 and the ordinary paragraph group 2, both below the root.
  // Neither has any text, so they differ only in the flag and in the artifact added next.
  for (const tg::Group& g : {continued, par}) {
    state.groups.list.push_back(g);
    state.groups.list[0].children.emplace_back(tg::GroupRef{static_cast<uint32_t>(state.groups.list.size() - 1)});
  }
  // The continuation's only child is an artifact, which leaves the structure.
  tg::Group artifact;
  artifact.kind = tg::GroupKind::Artifact;
  state.groups.list.push_back(artifact);
  state.groups.list[1].children.emplace_back(tg::GroupRef{static_cast<uint32_t>(state.groups.list.size() - 1)});
  auto resolved = tg::resolve_tag_tree(state);
  ASSERT_TRUE(resolved.is_ok());
  const pw::TagTree& tree = resolved.value().tree;
  // The continuation is gone, as nothing was left in it once its artifact was taken out. The
  // ordinary paragraph stays although it is empty, since an element of the document's own is not
  // dropped.
  ASSERT_EQ(tree.roots.size(), 1u);
  EXPECT_EQ(tree.nodes[tree.roots[0]].kind, pw::StructKind::P);
  EXPECT_TRUE(tree.nodes[tree.roots[0]].children.empty());

  // A replay that stopped short.
  tg::Tagging short_replay(std::nullopt);
  // The log is set by hand on a state that has handled no tags. Resolution must notice this and
  // fail instead of returning the tree it has.
  short_replay.log = {0, 0, 0};
  auto stopped = tg::resolve_tag_tree(short_replay);
  ASSERT_TRUE(stopped.is_err());
  EXPECT_THAT(message(stopped.error()), HasSubstr("tree traversal didn't complete properly"));
}

TEST(PdfTags, AltTextKeepsOnlyLinksBelowIt) {
  tg::Tagging state(std::nullopt);
  // Adds a group below the given one and returns its id, so that the chain of figure, paragraph
  // and link can be built from the top down.
  auto add = [&](uint32_t parent, tg::Group g) {
    state.groups.list.push_back(std::move(g));
    auto id = static_cast<uint32_t>(state.groups.list.size() - 1);
    state.groups.list[parent].children.emplace_back(tg::GroupRef{id});
    return id;
  };
  tg::StandardTag figure{pw::StructKind::Figure, 1, {}};
  // The alternative text stands for all that is in the figure, which is why the elements below it
  // may be left out of the tree.
  figure.attrs->alt = "a drawing";
  tg::Group described;
  described.kind = tg::GroupKind::StandardTag;
  described.number = state.groups.add_tag(figure);
  uint32_t f = add(0, described);
  tg::Group par;
  par.kind = tg::GroupKind::Paragraph;
  uint32_t p = add(f, par);
  tg::Group link;
  link.kind = tg::GroupKind::Link;
  // The link is put inside the paragraph and not directly in the figure, so the test shows whether
  // it survives when its parent is removed.
  add(p, link);
  auto resolved = tg::resolve_tag_tree(state);
  ASSERT_TRUE(resolved.is_ok());
  const pw::TagTree& tree = resolved.value().tree;
  ASSERT_EQ(tree.roots.size(), 1u);
  const pw::TagNode& top = tree.nodes[tree.roots[0]];
  EXPECT_EQ(top.kind, pw::StructKind::Figure);
  // The paragraph is gone and the link has moved up to the figure. Its kind is checked next, since
  // the number of children alone would be the same with the paragraph kept.
  ASSERT_EQ(top.children.size(), 1u);
  EXPECT_EQ(tree.nodes[top.children[0]].kind, pw::StructKind::Link);
}

TEST(PdfTags, GroupOperations) {
  tg::Groups groups(std::nullopt);
  // The groups are made through new_located, below group 0, so that each is also entered in the
  // table of locations that the checks further down read.
  auto make = [&](tg::GroupKind kind, uint64_t at) {
    tg::Group g;
    g.kind = kind;
    return groups.new_located(Location(u128{at}), 0, Span::detached(), std::move(g));
  };
  uint32_t p = make(tg::GroupKind::Paragraph, 1);
  tg::TextAttrs strong;
  strong.strong = true;
  tg::TextAttrs emph;
  emph.emph = true;
  // This refers to an element of the list, so it must not be used after another group is made, as
  // the list may then move. The pushes and checks on it are done before the next call of make.
  tg::Group& g = groups.list[p];
  // Five pieces make four children: 0 and 1 share the strong run, 2 is emph, 3 is plain, and 4 is
  // emph again. Only neighbours with equal attributes are joined.
  tg::push_text(groups, g, strong, {0, 0});
  tg::push_text(groups, g, strong, {0, 1});
  tg::push_text(groups, g, emph, {0, 2});
  tg::push_text(groups, g, {}, {0, 3});
  tg::push_text(groups, g, emph, {0, 4});
  ASSERT_EQ(g.children.size(), 4u);
  auto run = [&](size_t child) { return groups.runs[std::get<tg::TextRunRef>(g.children[child]).index]; };
  EXPECT_EQ(run(0).ids.size(), 2u);
  EXPECT_EQ(run(1).ids.size(), 1u);
  // Text without attributes needs no run, so its id is stored directly among the group's children.
  EXPECT_TRUE(std::holds_alternative<pw::ContentId>(g.children[2]));
  // This is a second emph run. The plain text lies between the two, and joining them would change
  // the reading order.
  EXPECT_EQ(run(3).ids.size(), 1u);
  EXPECT_TRUE(run(3).attrs == emph);
  // NaN attributes never merge.
  tg::TextAttrs nan;
  nan.script = tg::Script{NAN, 0};
  EXPECT_FALSE(nan == nan);

  // A second group at the same location gets an id of its own, but the table keeps the first one
  // and just notes that there are several.
  uint32_t again = make(tg::GroupKind::Paragraph, 1);
  EXPECT_EQ(groups.locations.at(Location(u128{1})).first, p);
  EXPECT_TRUE(groups.locations.at(Location(u128{1})).several);
  EXPECT_NE(again, p);

  uint32_t link = make(tg::GroupKind::Link, 2);
  groups.list[link].span = Span::from_raw(0x1000000000005);
  // Breaking the link gives a new group that goes on with it below the paragraph. It keeps the
  // kind and the span, so errors still point at the source, and the flag marks it as a
  // continuation.
  auto broken = groups.break_group(link, p);
  ASSERT_TRUE(broken.is_ok());
  const tg::Group& cont = groups.list[broken.value()];
  EXPECT_EQ(cont.kind, tg::GroupKind::Link);
  EXPECT_EQ(cont.span, groups.list[link].span);
  EXPECT_EQ(cont.parent, p);
  EXPECT_TRUE(cont.continuation);
  // A table can't go on in a second part the way a link can, so breaking it is an error.
  EXPECT_TRUE(groups.break_group(make(tg::GroupKind::Table, 3), p).is_err());

  uint32_t host = make(tg::GroupKind::Paragraph, 4);
  groups.list[host].children.emplace_back(tg::GroupRef{3});
  // The new ids go before the child that is already there and keep their own order, so 7 and 8 in
  // front of 3 give 7, 8, 3. Groups with these two ids were not made here: just the references are
  // moved.
  groups.prepend_groups(host, {7, 8});
  std::vector<uint32_t> ids;
  for (const auto& c : groups.list[host].children) ids.push_back(std::get<tg::GroupRef>(c).id);
  EXPECT_EQ(ids, (std::vector<uint32_t>{7, 8, 3}));
}

}  // namespace tags_test
}  // namespace runel::pdf_test
