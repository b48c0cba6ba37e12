// Tagged links: annotations tied to their Link elements, merged under PDF/UA-1, kept out of the
// tree inside artifacts, and the placeholders that connect the two.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "convert.h"
#include "pdf_world.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/layout/destination.h"
#include "runel/library/visualize/tiling_inner.h"
#include "runel/pdf/standards.h"
#include "tags/tree/mod.h"

namespace runel::pdf_test {
namespace link_tags_test {

namespace pe = ::runel::pdf_export;
namespace pw = ::runel::pdf_writer;
namespace tg = ::runel::pdf_export::tags;
using ::testing::HasSubstr;

constexpr Span kLinkSpan = Span::from_raw(0x2000000000005);

// The address has what a string must escape.
FrameItem url_item(Size size = Size(Abs::pt(30), Abs::pt(10))) {
  return FrameItem{
      LinkItem{std::make_shared<const Destination>(Destination::url(SharedString("https://a.org/(x)\\y"))), size}};
}

// A paragraph whose link goes over `lines` lines, each a text run and its link item; inside a
// header artifact when asked.
PagedDocument linked_lines(int lines, bool in_header = false) {
  Frame page = Frame::hard(Size(Abs::pt(400), Abs::pt(400)));
  auto tag = [&](const Content& elem) { page.push(Point(), FrameItem{Tag::start(elem)}); };
  auto end = [&](uint64_t at) { page.push(Point(), FrameItem{Tag::end(Location(u128{at}), at)}); };
  if (in_header) tag(tag_elem("artifact:header", 9));
  tag(tag_elem("par", 1));
  tag(tag_elem("link", 2).spanned(kLinkSpan));
  for (int i = 0; i < lines; ++i) {
    Abs y = Abs::pt(20.0 * (i + 1));
    page.push(Point(Abs::pt(10), y), FrameItem{*run(instance(libertinus(false)), "line")});
    page.push(Point(Abs::pt(10), y - Abs::pt(8)), url_item());
  }
  end(2);
  end(1);
  if (in_header) end(9);
  return document_of({page_of(std::move(page))});
}

// The file, opened with qpdf.
struct Opened {
  std::vector<uint8_t> bytes;
  QPDF pdf;
  explicit Opened(std::vector<uint8_t> file) : bytes(std::move(file)) {
    pdf.processMemoryFile("test", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  std::vector<QPDFObjectHandle> annots(size_t page = 0) {
    QPDFObjectHandle a = QPDFPageDocumentHelper(pdf).getAllPages().at(page).getObjectHandle().getKey("/Annots");
    return a.isArray() ? a.getArrayAsVector() : std::vector<QPDFObjectHandle>{};
  }
};

PdfOptions ua_options() {
  PdfOptions options = PdfOptions::default_();
  options.configuration = PdfConfiguration::build(true, std::nullopt, PdfVersion::V1_7).value();
  return options;
}

// One page drawn the way the export draws it, under PDF/UA-1, which the export itself refuses so
// far: what the page recorded and the file made of it.
struct UaRun {
  SourceResult<void> drawn;
  std::vector<pe::PendingLinkAnnotation> pending;
  std::vector<uint8_t> pdf;
};
UaRun draw_ua(const PagedDocument& doc) {
  PdfOptions options = ua_options();
  pe::ExportContext ec{doc, options, {}, 0, {}, 0, {}, {}, {}, {}, nullptr};
  ec.page_map.emplace(0, 0);
  ec.tagging = tg::build_tag_tree(doc, ProfileSet{std::nullopt, true}, 3).release_value();
  pw::Settings settings;
  settings.tagged = true;
  pw::Document writer(settings);
  pw::Surface surface = writer.start_page(*pw::PageSettings::from_wh(400, 400));
  pe::FrameContext fc;
  fc.states.push_back(pe::DrawState{});
  fc.page_index = 0;
  tg::page_start(*ec.tagging, surface);
  UaRun out{pe::walk_frame(fc, doc.pages[0].frame, std::nullopt, Span::detached(), Sides<Abs>(), surface, ec), {}, {}};
  surface.finish();
  if (out.drawn.is_err()) return out;
  out.pending = fc.links;
  EXPECT_TRUE(pe::emit_link_annotations(fc, writer, 0, ec.tagging.get()).is_ok());
  auto tree = tg::resolve_tag_tree(*ec.tagging);
  EXPECT_TRUE(tree.is_ok());
  if (tree.is_ok()) writer.set_tag_tree(std::move(tree.value().tree));
  auto bytes = std::move(writer).finish();
  if (bytes.is_ok()) out.pdf = bytes.release_value();
  return out;
}

TEST(PdfLinkTags, EachPieceIsAnAnnotationOfTheLink) {
  // The appended structure of compressed files and qpdf's objects of readable ones.
  PdfOptions readable = PdfOptions::default_();
  readable.readable_output = true;
  std::vector<std::string> appended;
  for (const PdfOptions& options : {PdfOptions::default_(), readable}) {
    SCOPED_TRACE(options.readable_output);
    std::vector<uint8_t> pdf = export_ok(linked_lines(3), options);
    ToolRun check = run_tool(pdf, "qpdf --check");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(structure(pdf), "P(Link(mc annot mc annot mc annot))");
    Opened opened(pdf);
    std::vector<QPDFObjectHandle> annots = opened.annots();
    ASSERT_EQ(annots.size(), 3u);
    QPDFObjectHandle nums = opened.pdf.getRoot().getKey("/StructTreeRoot").getKey("/ParentTree").getKey("/Nums");
    for (size_t i = 0; i < 3; ++i) {
      QPDFObjectHandle a = annots[i];
      EXPECT_EQ(a.getKey("/Contents").getUTF8Value(), "the site");
      EXPECT_FALSE(a.hasKey("/QuadPoints"));
      // The page's key comes first; each annotation's key names the Link element.
      ASSERT_TRUE(a.getKey("/StructParent").isInteger());
      long long key = a.getKey("/StructParent").getIntValue();
      EXPECT_EQ(key, static_cast<long long>(i + 1));
      ASSERT_GT(nums.getArrayNItems(), 2 * key + 1);
      EXPECT_EQ(nums.getArrayItem(2 * key).getIntValue(), key);
      QPDFObjectHandle link = nums.getArrayItem(2 * key + 1);
      EXPECT_EQ(link.getKey("/S").getName(), "/Link");
      EXPECT_EQ(link.getKey("/K").getArrayItem(2 * i + 1).getKey("/Obj").getObjGen(), a.getObjGen());
    }
    EXPECT_EQ(opened.pdf.getRoot().getKey("/StructTreeRoot").getKey("/ParentTreeNextKey").getIntValue(), 4);
    EXPECT_THAT(run_tool(pdf, "pdfinfo -struct-text").output, HasSubstr("Link"));
    // Written apart from qpdf's objects or as them, the annotations read the same.
    std::vector<std::string> texts;
    for (QPDFObjectHandle a : annots) texts.push_back(a.unparseResolved());
    if (options.readable_output) {
      EXPECT_EQ(texts, appended);
    } else {
      appended = texts;
    }
    EXPECT_EQ(annots[0].getKey("/A").getKey("/URI").getStringValue(), "https://a.org/(x)\\y");
  }
}

TEST(PdfLinkTags, UntaggedLinksStayAsTheyWere) {
  std::vector<uint8_t> pdf = export_ok(linked_lines(3), untagged());
  Opened opened(pdf);
  ASSERT_EQ(opened.annots().size(), 3u);
  for (QPDFObjectHandle a : opened.annots()) {
    EXPECT_FALSE(a.hasKey("/StructParent"));
    EXPECT_FALSE(a.hasKey("/Contents"));
  }
  EXPECT_EQ(structure(pdf), "none");
}

TEST(PdfLinkTags, UaMergesALinksPiecesIntoQuadrilaterals) {
  UaRun ua = draw_ua(linked_lines(3));
  ASSERT_TRUE(ua.drawn.is_ok());
  ASSERT_EQ(ua.pending.size(), 1u);
  EXPECT_EQ(ua.pending[0].more.size(), 2u);
  EXPECT_EQ(ua.pending[0].span, kLinkSpan);
  ASSERT_FALSE(ua.pdf.empty());
  EXPECT_EQ(run_tool(ua.pdf, "qpdf --check").status, 0);
  EXPECT_EQ(structure(ua.pdf), "P(Link(mc annot mc mc))");
  Opened opened(ua.pdf);
  ASSERT_EQ(opened.annots().size(), 1u);
  QPDFObjectHandle annot = opened.annots()[0];
  QPDFObjectHandle quads = annot.getKey("/QuadPoints");
  ASSERT_EQ(quads.getArrayNItems(), 24);
  // The first piece spans x 10..40 and y 12..22pt from the top: (l, b), (r, b), (r, t), (l, t).
  std::vector<double> first;
  for (int i = 0; i < 8; ++i) first.push_back(quads.getArrayItem(i).getNumericValue());
  EXPECT_THAT(first, ::testing::ElementsAre(10, 378, 40, 378, 40, 388, 10, 388));
  // The rectangle covers all three: from the first piece's top to the last one's bottom.
  std::vector<double> rect;
  for (int i = 0; i < 4; ++i) rect.push_back(annot.getKey("/Rect").getArrayItem(i).getNumericValue());
  EXPECT_THAT(rect, ::testing::ElementsAre(10, 338, 40, 388));
}

// Links of one group come together, the groups in the order they first came on the page, even
// where another group's link was drawn between two of a group's.
TEST(PdfLinkTags, APagesAnnotationsGoByGroup) {
  pw::Document writer(pw::Settings{});
  pw::Surface surface = writer.start_page(*pw::PageSettings::from_wh(400, 400));
  surface.finish();
  pe::FrameContext fc;
  const std::vector<std::pair<uint32_t, std::string>> drawn = {{5, "a"}, {3, "b"}, {5, "c"}, {3, "d"}, {7, "e"}};
  for (const auto& [key, uri] : drawn) {
    pe::PendingLinkAnnotation pending;
    pending.key = key;
    pending.rect = {10, 10, 20, 20};
    pending.target = pw::LinkTarget::to_uri("https://" + uri);
    fc.links.push_back(std::move(pending));
  }
  ASSERT_TRUE(pe::emit_link_annotations(fc, writer, 0, nullptr).is_ok());
  EXPECT_TRUE(fc.links.empty());
  auto bytes = std::move(writer).finish();
  ASSERT_TRUE(bytes.is_ok());
  Opened opened(bytes.release_value());
  std::vector<std::string> uris;
  for (QPDFObjectHandle a : opened.annots()) uris.push_back(a.getKey("/A").getKey("/URI").getStringValue());
  EXPECT_THAT(uris, ::testing::ElementsAre("https://a", "https://c", "https://b", "https://d", "https://e"));
}

TEST(PdfLinkTags, LinksInArtifactsStayOutOfTheTree) {
  std::vector<uint8_t> pdf = export_ok(linked_lines(1, true), PdfOptions::default_());
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  Opened opened(pdf);
  ASSERT_EQ(opened.annots().size(), 1u);
  EXPECT_FALSE(opened.annots()[0].hasKey("/StructParent"));
  EXPECT_EQ(opened.annots()[0].getKey("/Contents").getUTF8Value(), "the site");
  EXPECT_EQ(structure(pdf), "");

  UaRun ua = draw_ua(linked_lines(1, true));
  ASSERT_TRUE(ua.drawn.is_err());
  const CompilerDiagnostic& error = ua.drawn.error()[0];
  EXPECT_EQ(error.message.view(), "PDF/UA-1 error: PDF artifacts may not contain links");
  EXPECT_EQ(error.span, DiagSpan::from(kLinkSpan));
  ASSERT_EQ(error.hints.size(), 1u);
  EXPECT_EQ(error.hints[0].text.view(), "references, citations, and footnotes are also considered links in PDF");
}

// A page whose square is filled with a tiling holding a text run and a link.
PagedDocument linked_tiling() {
  TilingInner inner;
  inner.frame = Frame::soft(Size(Abs::pt(20), Abs::pt(20)));
  inner.frame.push(Point(Abs::pt(2), Abs::pt(12)), FrameItem{*run(instance(libertinus(false)), "x")});
  inner.frame.push(Point(), url_item(Size(Abs::pt(10), Abs::pt(10))));
  inner.size = inner.frame.size();
  Frame page = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
  page.push(Point(Abs::pt(10), Abs::pt(10)),
            FrameItem{Shape{Geometry::rect(Size(Abs::pt(60), Abs::pt(60))),
                                                          Paint(Tiling(std::move(inner))), FillRule::NonZero,
                                                          std::nullopt, Span::detached()}});
  return document_of({page_of(std::move(page))});
}

// A tile's content is tagged with nothing and its links drop with it; under PDF/UA-1 a link in a
// tile is an error.
TEST(PdfLinkTags, TilesAreArtifactsWithoutLinks) {
  std::vector<uint8_t> pdf = export_ok(linked_tiling(), PdfOptions::default_());
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  Opened opened(pdf);
  EXPECT_EQ(opened.annots().size(), 0u);
  std::string text = run_tool(pdf, "qpdf --qdf --object-streams=disable {} -").output;
  size_t pattern = text.find("/PatternType 1");
  ASSERT_NE(pattern, std::string::npos);
  size_t stream = text.find("stream", pattern), end = text.find("endstream", pattern);
  ASSERT_LT(stream, end);
  std::string cell = text.substr(stream, end - stream);
  EXPECT_NE(cell.find("TJ"), std::string::npos) << cell;
  EXPECT_EQ(cell.find("MCID"), std::string::npos) << cell;

  UaRun ua = draw_ua(linked_tiling());
  ASSERT_TRUE(ua.drawn.is_err());
  const CompilerDiagnostic& error = ua.drawn.error()[0];
  EXPECT_EQ(error.message.view(), "PDF/UA-1 error: PDF artifacts may not contain links");
  ASSERT_FALSE(error.hints.empty());
  EXPECT_EQ(error.hints[0].text.view(), "a link was used within a tiling");
}

TEST(PdfLinkTags, BrokenInvariantsAreInternalErrors) {
  // A link item that no link marker encloses.
  Frame page = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
  page.push(Point(), FrameItem{Tag::start(tag_elem("par", 1))});
  page.push(Point(), url_item());
  page.push(Point(), FrameItem{Tag::end(Location(u128{1}), 1)});
  std::string error = export_error(document_of({page_of(std::move(page))}), PdfOptions::default_());
  EXPECT_THAT(error, HasSubstr("internal error: expected link ancestor in logical tree"));

  tg::Tagging state(std::nullopt);
  uint32_t placeholder = tg::reserve_placeholder(state);
  EXPECT_EQ(placeholder, 0u);
  EXPECT_TRUE(tg::fill_placeholder(state, placeholder, pw::AnnotationId{0, 0}).is_ok());
  auto twice = tg::fill_placeholder(state, placeholder, pw::AnnotationId{0, 1});
  ASSERT_TRUE(twice.is_err());
  EXPECT_THAT(std::string(twice.error()[0].message.view()), HasSubstr("annotation to be uninitialized"));
}

}  // namespace link_tags_test
}  // namespace runel::pdf_test
