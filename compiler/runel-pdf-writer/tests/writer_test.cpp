// The writer on its own: pages, surfaces and the file qpdf reads back.
#include <gtest/gtest.h>
#include <oneapi/tbb/task_arena.h>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

#include "runel/pdf_writer/document.h"
#include "state.h"

namespace runel::pdf_writer {
namespace writer_test {

using Finished = Result<std::vector<uint8_t>, WriterError>;

std::vector<uint8_t> bytes_of(Finished finished) {
  EXPECT_TRUE(finished.is_ok()) << finished.error().reason;
  return std::move(finished).value_or({});
}

std::string content_of(const std::vector<uint8_t>& bytes, size_t page) {
  QPDF pdf;
  pdf.processMemoryFile("test", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
  auto buffer = pages.at(page).getObjectHandle().getKey("/Contents").getStreamData();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

TEST(PdfWriter, PageSizesAreCheckedAndTrimBoxesFlip) {
  EXPECT_FALSE(PageSettings::from_wh(INFINITY, 10));
  EXPECT_FALSE(PageSettings::from_wh(10, 0));
  EXPECT_FALSE(PageSettings::from_wh(NAN, 10));

  Document doc(Settings{});
  auto settings = *PageSettings::from_wh(100, 200);
  settings.trim_box = std::array<float, 4>{5, 10, 95, 190};
  doc.start_page(settings).finish();
  auto bytes = bytes_of(std::move(doc).finish());
  QPDF pdf;
  pdf.processMemoryFile("test", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto page = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle();
  EXPECT_EQ(page.getKey("/MediaBox").unparse(), "[ 0 0 100 200 ]");
  EXPECT_EQ(page.getKey("/TrimBox").unparse(), "[ 5 10 95 190 ]");
  EXPECT_EQ(pdf.getPDFVersion(), "1.7");
}

TEST(PdfWriter, DrawingIsBalancedAndColoured) {
  Document doc(Settings{});
  Surface s = doc.start_page(*PageSettings::from_wh(100, 100));
  s.push_transform(Transform::translate(10, 20));
  PathBuilder b;
  ASSERT_TRUE(b.rect(0, 0, 30, 40));
  EXPECT_FALSE(b.rect(0, 0, NAN, 1));
  Path path = std::move(b).finish();
  s.set_fill(Fill{Color::from(ProcessColor{ProcessColor::Space::Srgb, {255, 0, 0, 0}}), 0.5f, FillRule::EvenOdd});
  Stroke stroke;
  stroke.paint = Color::from(Separation{false, "Gold", {ProcessColor::Space::Cmyk, {0, 40, 255, 0}}, 128});
  stroke.dash = Dash{{3, 1}, 1};
  s.set_stroke(stroke);
  s.draw_path(path);
  s.set_fill(std::nullopt);
  s.set_stroke(std::nullopt);
  s.draw_path(path);  // nothing to draw with
  s.finish();  // closes the transform
  std::string content = content_of(bytes_of(std::move(doc).finish()), 0);
  EXPECT_NE(content.find("1 0 0 1 10 20 cm"), std::string::npos) << content;
  EXPECT_NE(content.find("/Crgb cs 1 0 0 scn"), std::string::npos) << content;
  EXPECT_NE(content.find("/Cs0 CS 0.502 SCN"), std::string::npos) << content;
  EXPECT_NE(content.find("[3 1] 1 d"), std::string::npos) << content;
  EXPECT_NE(content.find("B*"), std::string::npos) << content;
  EXPECT_EQ(std::count(content.begin(), content.end(), 'q'), std::count(content.begin(), content.end(), 'Q'));
  // One drawing only: the second had neither fill nor stroke.
  EXPECT_EQ(content.find("B*"), content.rfind("B*"));
}

// A form is placed before its content exists and may place another; both files, compressed or
// plain PDF 1.4, read back the same forms.
TEST(PdfWriter, FormsArePlacedBeforeTheyAreDrawn) {
  for (uint8_t version : {uint8_t{0}, uint8_t{3}}) {
    SCOPED_TRACE(version);
    Settings settings;
    settings.version = version;
    Document doc(settings);
    Surface page = doc.start_page(*PageSettings::from_wh(100, 100));
    FormId outer = doc.add_form({0, 0, 50, 40}, false);
    page.draw_form(outer);
    page.draw_form(outer, 0);  // invisible: nothing
    page.draw_form(FormId{7});  // not a form of this document: nothing
    page.finish();
    FormId group = doc.add_form({-5, 0, 25, 20}, true);
    Surface drawing = doc.form_surface(outer);
    drawing.push_transform(Transform::translate(5, 0));
    drawing.draw_form(group, 0.5f);
    drawing.finish();
    Surface inner = doc.form_surface(group);
    PathBuilder b;
    ASSERT_TRUE(b.rect(0, 0, 20, 20));
    inner.set_fill(Fill{Color::from(ProcessColor{ProcessColor::Space::Gray, {0, 0, 0, 0}}), 1, FillRule::NonZero});
    inner.draw_path(std::move(b).finish());
    inner.finish();

    std::vector<uint8_t> bytes = bytes_of(std::move(doc).finish());
    EXPECT_EQ(content_of(bytes, 0), "1 0 0 -1 0 100 cm\nq\n/Fm0 Do\nQ\n");
    QPDF pdf;
    pdf.processMemoryFile("test", reinterpret_cast<const char*>(bytes.data()), bytes.size());
    QPDFObjectHandle resources = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().getKey("/Resources");
    QPDFObjectHandle fm0 = resources.getKey("/XObject").getKey("/Fm0"), fm1 = resources.getKey("/XObject").getKey("/Fm1");
    ASSERT_TRUE(fm0.isStream() && fm1.isStream());
    EXPECT_EQ(fm0.getDict().getKey("/BBox").unparse(), "[ 0 0 50 40 ]");
    EXPECT_TRUE(fm0.getDict().getKey("/Group").isNull());
    EXPECT_EQ(fm1.getDict().getKey("/Group").unparse(), "<< /S /Transparency /Type /Group >>");
    EXPECT_EQ(fm1.getDict().getKey("/Resources").getObjGen(), resources.getObjGen());
    auto text = [](QPDFObjectHandle stream) {
      auto data = stream.getStreamData();
      return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    };
    EXPECT_EQ(text(fm0), "q\n1 0 0 1 5 0 cm\nq\n/Gs0 gs\n/Fm1 Do\nQ\nQ\n");
    EXPECT_NE(text(fm1).find("0 0 m\n20 0 l"), std::string::npos) << text(fm1);
    EXPECT_EQ(resources.getKey("/ExtGState").getKey("/Gs0").getKey("/ca").getNumericValue(), 0.5);
  }
}

// A file of empty 100 × 50 pages written at the version.
std::shared_ptr<const std::vector<uint8_t>> written(uint8_t version, size_t pages) {
  Settings settings;
  settings.version = version;
  Document doc(settings);
  for (size_t i = 0; i < pages; ++i) doc.start_page(*PageSettings::from_wh(100, 50)).finish();
  return std::make_shared<const std::vector<uint8_t>>(bytes_of(std::move(doc).finish()));
}

EmbeddedPdfRef embedded(std::shared_ptr<const std::vector<uint8_t>> file) {
  return std::make_shared<const EmbeddedPdf>(EmbeddedPdf{*file, file});
}

// One form per page of a buffer however often and through whichever record it is drawn; a page
// the file lacks, or a file newer than the output, fails at its drawing's location.
TEST(PdfWriter, EmbeddedPagesAreOneFormEach) {
  constexpr std::array<double, 4> kVisible{0, 0, 100, 50};
  auto file = written(3, 2);
  Document doc(Settings{});
  Surface page = doc.start_page(*PageSettings::from_wh(100, 100));
  page.draw_pdf_page(embedded(file), 1, kVisible, 0, 10, 5);
  page.draw_pdf_page(embedded(file), 1, kVisible, 0, 20, 10);
  page.draw_pdf_page(embedded(file), 0, kVisible, 0, 10, 5);
  page.draw_pdf_page(embedded(file), 0, kVisible, 0, 0, 5);  // an empty box: nothing
  page.finish();
  std::vector<uint8_t> bytes = bytes_of(std::move(doc).finish());
  EXPECT_EQ(content_of(bytes, 0),
            "1 0 0 -1 0 100 cm\nq\n10 0 0 -5 0 5 cm\n/Pd0 Do\nQ\nq\n20 0 0 -10 0 10 cm\n/Pd0 Do\nQ\n"
            "q\n10 0 0 -5 0 5 cm\n/Pd1 Do\nQ\n");
  QPDF pdf;
  pdf.processMemoryFile("test", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  QPDFObjectHandle xobjects =
      QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().getKey("/Resources").getKey("/XObject");
  EXPECT_EQ(xobjects.getKeys(), (std::set<std::string>{"/Pd0", "/Pd1"}));
  EXPECT_EQ(xobjects.getKey("/Pd0").getDict().getKey("/Subtype").unparse(), "/Form");

  Document missing(Settings{});
  Surface drawn = missing.start_page(*PageSettings::from_wh(100, 100));
  drawn.set_location(42);
  drawn.draw_pdf_page(embedded(file), 2, kVisible, 0, 10, 5);
  drawn.finish();
  Finished lacking = std::move(missing).finish();
  ASSERT_TRUE(lacking.is_err());
  EXPECT_EQ(lacking.error().kind, WriterError::Kind::EmbeddedPdf);
  EXPECT_EQ(lacking.error().embedded, WriterError::EmbeddedPdf::InvalidPage);
  EXPECT_EQ(lacking.error().location, std::optional<uint64_t>(42));

  Document older(Settings{});
  Surface newer = older.start_page(*PageSettings::from_wh(100, 100));
  newer.set_location(7);
  newer.draw_pdf_page(embedded(written(4, 1)), 0, kVisible, 0, 10, 5);
  newer.finish();
  Finished too_new = std::move(older).finish();
  ASSERT_TRUE(too_new.is_err());
  EXPECT_EQ(too_new.error().embedded, WriterError::EmbeddedPdf::VersionTooHigh);
  EXPECT_EQ(too_new.error().reason, "2.0");
  EXPECT_EQ(too_new.error().location, std::optional<uint64_t>(7));
}

TEST(PdfWriter, DuplicateDestinationFailsTheFinish) {
  Document doc(Settings{});
  doc.start_page(*PageSettings::from_wh(10, 10)).finish();
  doc.add_named_destination({"a", {0, 0, 0}});
  doc.add_named_destination({"a", {0, 1, 1}});
  auto finished = std::move(doc).finish();
  ASSERT_TRUE(finished.is_err());
  EXPECT_EQ(finished.error().kind, WriterError::Kind::DuplicateNamedDestination);
}

// What qpdf writes of an appended file is kept for the next file of the same inputs: a file that
// differs from the one before only there is written afresh, as if nothing had been kept.
TEST(PdfWriter, AFileDifferingOnlyInWhatQpdfWritesIsNotWrittenFromTheLast) {
  enum Variant { Base, Label, Opacity, Colour, Title, Language, Destination, Outline, Identifier, Reset };
  auto file = [](Variant variant) {
    Settings settings;
    if (variant == Identifier) settings.document_id = "mine";
    Document doc(settings);
    PageSettings page = *PageSettings::from_wh(100, 100);
    if (variant == Label) page.label = PageLabel{PageLabel::Style::LowerRoman, "p", 3};
    Surface s = doc.start_page(page);
    PathBuilder b;
    EXPECT_TRUE(b.rect(0, 0, 30, 40));
    Path path = std::move(b).finish();
    ProcessColor::Space space = variant == Colour ? ProcessColor::Space::Gray : ProcessColor::Space::Srgb;
    s.set_fill(Fill{Color::from(ProcessColor{space, {255, 0, 0, 0}}), variant == Opacity ? 0.5f : 1.0f});
    s.draw_path(path);
    s.finish();
    Metadata meta;
    if (variant == Title) meta.title = "Other";
    if (variant == Language) meta.language = "de";
    if (variant == Reset) meta.creator = "reset";
    doc.set_metadata(meta);
    if (variant == Destination) doc.add_named_destination({"a", {0, 1, 1}});
    if (variant == Outline) doc.set_outline({OutlineItem{"One", {0, 1, 1}, std::nullopt}});
    return bytes_of(std::move(doc).finish());
  };
  std::vector<uint8_t> base = file(Base);
  for (Variant v : {Label, Opacity, Colour, Title, Language, Destination, Outline, Identifier}) {
    file(Reset);
    std::vector<uint8_t> fresh = file(v);
    EXPECT_NE(fresh, base) << v;
    EXPECT_EQ(file(Base), base) << v;
    EXPECT_EQ(file(v), fresh) << v;
  }
}

// A tagged document with one Span sequence on one page, and a tree over it.
Finished tagged_with(TagNodes nodes) {
  Settings settings;
  settings.tagged = true;
  Document doc(settings);
  Surface surface = doc.start_page(*PageSettings::from_wh(10, 10));
  surface.start_span(std::nullopt);
  surface.end_tagged();
  surface.finish();
  TagTree tree;
  tree.nodes = std::move(nodes);
  tree.roots = {0};
  doc.set_tag_tree(std::move(tree));
  return std::move(doc).finish();
}

TagNode element(StructKind kind, std::vector<uint32_t> children, uint64_t location = 0) {
  TagNode n;
  n.kind = kind;
  n.children = std::move(children);
  n.location = location;
  return n;
}

TagNode leaf(uint32_t mcid) {
  TagNode n;
  n.leaf = true;
  n.content = {0, mcid};
  return n;
}

TEST(PdfWriter, StructureTreeChecksItsContentIds) {
  std::vector<uint8_t> ok = bytes_of(tagged_with({element(StructKind::Strong, {1}), leaf(0)}));
  QPDF pdf;
  pdf.processMemoryFile("test", reinterpret_cast<const char*>(ok.data()), ok.size());
  QPDFObjectHandle root = pdf.getRoot().getKey("/StructTreeRoot");
  EXPECT_EQ(root.getKey("/RoleMap").getKey("/Strong").getName(), "/Span");
  EXPECT_EQ(pdf.getRoot().getKey("/MarkInfo").getKey("/Marked").getBoolValue(), true);
  EXPECT_EQ(QPDFPageDocumentHelper(pdf).getAllPages()[0].getObjectHandle().getKey("/StructParents").getIntValue(), 0);

  auto unknown = tagged_with({element(StructKind::P, {1}, 7), leaf(5)});
  ASSERT_TRUE(unknown.is_err());
  EXPECT_EQ(unknown.error().kind, WriterError::Kind::UnknownTagId);
  EXPECT_EQ(unknown.error().location, 7u);
  auto twice = tagged_with({element(StructKind::P, {1, 2}, 9), leaf(0), leaf(0)});
  ASSERT_TRUE(twice.is_err());
  EXPECT_EQ(twice.error().kind, WriterError::Kind::DuplicateTagId);
}

// The structure tree as a reader finds it: each element with its type, language, alternative
// text, attributes and kids (page:mcid), its parent checked; then each page's parent tree.
std::string tree_dump(const std::vector<uint8_t>& bytes) {
  QPDF pdf;
  pdf.processMemoryFile("test", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  EXPECT_FALSE(pdf.anyWarnings());
  std::vector<QPDFObjectHandle> pages;
  for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) pages.push_back(page.getObjectHandle());
  auto page_of = [&](QPDFObjectHandle pg) {
    for (size_t i = 0; i < pages.size(); ++i)
      if (pages[i].getObjGen() == pg.getObjGen()) return std::to_string(i);
    return std::string("?");
  };
  QPDFObjectHandle root = pdf.getRoot().getKey("/StructTreeRoot");
  std::string out;
  std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> todo{{root, QPDFObjectHandle::newNull()}};
  while (!todo.empty()) {
    auto [e, parent] = todo.back();
    todo.pop_back();
    if (!parent.isNull()) {
      out += e.getKey("/S").getName();
      if (e.getKey("/P").getObjGen() != parent.getObjGen()) out += "!parent";
      if (e.hasKey("/Lang")) out += " lang=" + e.getKey("/Lang").getUTF8Value();
      if (e.hasKey("/Alt")) out += " alt=" + e.getKey("/Alt").getUTF8Value();
      if (e.hasKey("/A")) out += " A=" + e.getKey("/A").unparseResolved();
    }
    out += " [";
    QPDFObjectHandle k = e.getKey("/K");
    std::vector<QPDFObjectHandle> kids = k.isArray() ? k.getArrayAsVector() : std::vector<QPDFObjectHandle>{};
    if (!k.isArray() && !k.isNull()) kids.push_back(k);
    std::vector<QPDFObjectHandle> elements;
    for (auto& kid : kids) {
      if (kid.isInteger())
        out += " " + page_of(e.getKey("/Pg")) + ":" + std::to_string(kid.getIntValue());
      else if (kid.hasKey("/MCID"))
        out += " " + page_of(kid.getKey("/Pg")) + ":" + std::to_string(kid.getKey("/MCID").getIntValue());
      else
        elements.push_back(kid);
    }
    out += " ]\n";
    for (size_t i = elements.size(); i-- > 0;) todo.emplace_back(elements[i], e);
  }
  QPDFObjectHandle nums = root.getKey("/ParentTree").getKey("/Nums");
  for (size_t i = 0; i < pages.size(); ++i) {
    if (!pages[i].hasKey("/StructParents")) continue;
    long long key = pages[i].getKey("/StructParents").getIntValue();
    out += "page " + std::to_string(i) + ":";
    for (int n = 0; n + 1 < nums.getArrayNItems(); n += 2) {
      if (nums.getArrayItem(n).getIntValue() != key) continue;
      for (auto& owner : nums.getArrayItem(n + 1).getArrayAsVector())
        out += " " + (owner.isNull() ? std::string("null") : owner.getKey(owner.hasKey("/S") ? "/S" : "/Type").getName());
    }
    out += "\n";
  }
  return out;
}

TEST(PdfWriter, StructureTreeReadsTheSameCompressedOrNot) {
  auto write = [](bool compress, uint8_t version) {
    Settings settings;
    settings.tagged = true;
    settings.compress = compress;
    settings.version = version;
    Document doc(settings);
    for (int p = 0; p < 2; ++p) {
      Surface surface = doc.start_page(*PageSettings::from_wh(10, 10));
      for (int k = 0; k < 3; ++k) {
        surface.start_span(std::nullopt);
        surface.end_tagged();
      }
      surface.finish();
    }
    TagTree tree;
    auto leaf_at = [](uint32_t page, uint32_t mcid) {
      TagNode n;
      n.leaf = true;
      n.content = {page, mcid};
      return n;
    };
    // 0 Sect over a paragraph on both pages and a Strong that wraps the Span listed before it.
    tree.nodes.push_back(element(StructKind::Sect, {1, 5}));
    tree.nodes.push_back(element(StructKind::P, {2, 3, 4}));
    tree.nodes[1].lang = "de";
    tree.nodes[1].attrs->placement_block = true;
    tree.nodes[1].attrs->list_numbering = 2;
    tree.nodes.push_back(leaf_at(0, 0));
    tree.nodes.push_back(leaf_at(1, 0));
    tree.nodes.push_back(leaf_at(1, 1));
    tree.nodes.push_back(element(StructKind::Strong, {6}));
    tree.nodes.push_back(element(StructKind::Span, {7}));
    tree.nodes[6].attrs->alt = "Grüße (1)";
    tree.nodes[6].attrs->line_height = 12.5f;
    tree.nodes[6].attrs->background_color = std::array<uint8_t, 3>{255, 0, 51};
    tree.nodes.push_back(leaf_at(0, 1));
    // Content right below the root; page 0's third sequence and page 1's third are unclaimed.
    tree.nodes.push_back(leaf_at(0, 2));
    tree.roots = {0, 8};
    doc.set_tag_tree(std::move(tree));
    return bytes_of(std::move(doc).finish());
  };
  std::string expected =
      " [ ]\n"
      "/Document [ 0:2 ]\n"
      "/Sect [ ]\n"
      "/P lang=de A=[ << /O /Layout /Placement /Block >> << /ListNumbering /Decimal /O /List >> ] [ 0:0 1:0 1:1 ]\n"
      "/Strong [ ]\n"
      "/Span alt=Grüße (1) A=<< /BackgroundColor [ 1 0 0.2 ] /LineHeight 12.5 /O /Layout >> [ 0:1 ]\n"
      "page 0: /P /Span /Document\n"
      "page 1: /P /P null\n";
  EXPECT_EQ(tree_dump(write(false, 3)), expected);
  EXPECT_EQ(tree_dump(write(true, 3)), expected);
  EXPECT_EQ(tree_dump(write(true, 4)), expected);
  EXPECT_EQ(write(true, 3), write(true, 3));
}

// A compressed file, tagged or not, carries its pages in the update after qpdf's part: they read as
// the pages qpdf writes itself, links, boxes and labels included, and the identifier (with the
// user's first string or without) still follows a change in one page's drawing alone.
// Three pages with links, tagged or not, one moved by `x`.
Finished three_pages(bool tagged, bool compress, float x, std::optional<std::string> id, FileSink* file = nullptr) {
  Settings settings;
  settings.tagged = tagged;
  settings.document_id = id;
  settings.compress = compress;
  settings.file = file;
  Document doc(settings);
  for (int p = 0; p < 3; ++p) {
    auto page_settings = *PageSettings::from_wh(100 + p, 200);
    if (p == 1) page_settings.trim_box = std::array<float, 4>{5, 10, 95.5f, 190};
    if (p > 0) page_settings.label = PageLabel{PageLabel::Style::LowerRoman, "A-", 3};
    Surface surface = doc.start_page(page_settings);
    if (tagged) surface.start_span(std::nullopt);
    PathBuilder b;
    EXPECT_TRUE(b.rect(x, p, 30, 40));
    surface.set_fill(
        Fill{Color::from(ProcessColor{ProcessColor::Space::Gray, {0, 0, 0, 0}}), 1, FillRule::NonZero});
    surface.draw_path(std::move(b).finish());
    if (tagged) surface.end_tagged();
    surface.finish();
  }
  LinkAnnotation to_page;
  to_page.rect = {1, 2, 30, 12.25f};
  to_page.target = LinkTarget::to_xyz(Xyz{2, 5, 50});
  doc.add_link(0, to_page);
  LinkAnnotation lost = to_page;
  lost.target = LinkTarget::to_xyz(Xyz{9, 0, 0});  // past the pages: left out
  doc.add_link(0, lost);
  LinkAnnotation web;
  web.rect = {0, 0, 10, 10};
  web.target = LinkTarget::to_uri("https://example.org/(a)");
  doc.add_link(2, web);
  if (!tagged) return std::move(doc).finish();
  TagTree tree;
  for (uint32_t p = 0; p < 3; ++p) {
    TagNode leaf;
    leaf.leaf = true;
    leaf.content = {p, 0};
    tree.nodes.push_back(leaf);
  }
  tree.nodes.push_back(element(StructKind::P, {0, 1, 2}));
  tree.roots = {3};
  doc.set_tag_tree(std::move(tree));
  return std::move(doc).finish();
}

TEST(PdfWriter, AppendedPagesReadAsQpdfWritesThem) {
  for (bool tagged : {true, false}) {
    SCOPED_TRACE(tagged);
    auto write = [tagged](bool compress, float x, std::optional<std::string> id = std::nullopt) {
      return bytes_of(three_pages(tagged, compress, x, std::move(id)));
    };
    auto dump = [](const std::vector<uint8_t>& bytes) {
      QPDF pdf;
      pdf.processMemoryFile("test", reinterpret_cast<const char*>(bytes.data()), bytes.size());
      std::string out;
      auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
      for (size_t i = 0; i < pages.size(); ++i) {
        QPDFObjectHandle page = pages[i].getObjectHandle();
        out += page.getKey("/MediaBox").unparse() + " " + page.getKey("/TrimBox").unparse() + " " +
               page.getKey("/Tabs").unparse() + " " + page.getKey("/StructParents").unparse() + " " + "\n" +
               content_of(bytes, i);
        for (const std::string& key : page.getKey("/Resources").getKey("/ColorSpace").getKeys()) out += key + "\n";
        if (!page.hasKey("/Annots")) continue;
        for (QPDFObjectHandle annot : page.getKey("/Annots").getArrayAsVector()) {
          QPDFObjectHandle dest = annot.getKey("/Dest");
          out += annot.getKey("/Rect").unparse();
          if (annot.hasKey("/A")) out += " " + annot.getKey("/A").getKey("/URI").unparse();
          if (dest.isArray())
            out += " to " + std::to_string(dest.getArrayItem(0).getKey("/MediaBox").getArrayItem(2).getIntValue());
          out += "\n";
        }
      }
      out += pdf.getRoot().getKey("/PageLabels").unparse();
      EXPECT_FALSE(pdf.anyWarnings());
      return out;
    };
    std::vector<uint8_t> appended = write(true, 0);
    EXPECT_EQ(dump(appended), dump(write(false, 0)));
    EXPECT_NE(dump(appended).find("to 102"), std::string::npos) << dump(appended);
    EXPECT_EQ(appended, write(true, 0));
    auto id_of = [](const std::vector<uint8_t>& bytes) {
      QPDF pdf;
      pdf.processMemoryFile("test", reinterpret_cast<const char*>(bytes.data()), bytes.size());
      return pdf.getTrailer().getKey("/ID").unparse();
    };
    EXPECT_NE(id_of(appended), id_of(write(true, 1)));
    // The user's first string stays; the second follows the drawing.
    std::string mine = id_of(write(true, 0, "mine")), moved = id_of(write(true, 1, "mine"));
    EXPECT_EQ(mine.rfind("[ (mine) <", 0), 0u) << mine;
    EXPECT_NE(mine, moved);
  }
}

// A sink that keeps the file as it is written, checking that no stretch is written twice except
// the identifier's placeholders, which are stamped once the file is whole.
struct MemorySink : FileSink {
  std::mutex mutex;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> written;
  size_t overwritten = 0;
  void write_at(uint64_t offset, const uint8_t* data, size_t size) override {
    std::lock_guard lock(mutex);
    if (bytes.size() < offset + size) {
      bytes.resize(offset + size);
      written.resize(offset + size);
    }
    std::copy(data, data + size, bytes.begin() + static_cast<ptrdiff_t>(offset));
    for (size_t i = offset; i < offset + size; ++i) overwritten += written[i]++ != 0;
  }
};

TEST(PdfWriter, AFileWrittenAsItIsMadeIsTheFileOfTheBuffer) {
  struct Case {
    bool tagged;
    bool compress;
    std::optional<std::string> id;
  };
  // Appended (tagged or not, with an identifier of the user's or none) and written by qpdf whole.
  const Case cases[] = {{true, true, std::nullopt}, {false, true, std::nullopt}, {true, true, "mine"},
                        {true, false, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tagged << c.compress << c.id.value_or(""));
    bytes_of(three_pages(c.tagged, c.compress, 0, "another head"));
    // A head no file had before (written fresh), then the same head again (written from the kept one).
    for (float x : {7.5f, 7.5f}) {
      MemorySink sink;
      std::vector<uint8_t> streamed = bytes_of(three_pages(c.tagged, c.compress, x, c.id, &sink));
      EXPECT_TRUE(streamed.empty());
      std::vector<uint8_t> whole = bytes_of(three_pages(c.tagged, c.compress, x, c.id));
      EXPECT_EQ(sink.bytes, whole);
      EXPECT_EQ(std::count(sink.written.begin(), sink.written.end(), 0), 0);
      EXPECT_LE(sink.overwritten, 2 * 34u);
    }
  }
  // A file that fails to finish reports it as it does without a sink.
  MemorySink sink;
  TagTree twice;
  Settings settings;
  settings.tagged = true;
  settings.file = &sink;
  Document doc(settings);
  Surface surface = doc.start_page(*PageSettings::from_wh(10, 10));
  surface.start_span(std::nullopt);
  surface.end_tagged();
  surface.finish();
  twice.nodes.push_back(element(StructKind::P, {1, 2}, 9));
  twice.nodes.push_back(leaf(0));
  twice.nodes.push_back(leaf(0));
  twice.roots = {0};
  doc.set_tag_tree(std::move(twice));
  Finished failed = std::move(doc).finish();
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(failed.error().kind, WriterError::Kind::DuplicateTagId);
}

TEST(PdfWriter, FontsAreRefusedWithoutOutlines) {
  std::vector<uint8_t> junk(64, 0);
  EXPECT_EQ(Font::new_(nullptr, junk, 0, {}), nullptr);
}

// A face the writer takes but hb-subset refuses: a head, a maxp of three glyphs and a CFF table of
// junk.
std::vector<uint8_t> junk_cff_face() {
  std::vector<uint8_t> out;
  auto u16 = [](std::vector<uint8_t>& to, uint32_t v) {
    to.push_back(static_cast<uint8_t>(v >> 8));
    to.push_back(static_cast<uint8_t>(v));
  };
  auto u32 = [&](std::vector<uint8_t>& to, uint32_t v) {
    u16(to, v >> 16);
    u16(to, v & 0xFFFF);
  };
  std::vector<uint8_t> head, maxp, cff(64, 0x55);
  u32(head, 0x00010000);
  u32(head, 0);
  u32(head, 0);
  u32(head, 0x5F0F3CF5);
  u16(head, 0);
  u16(head, 1000);  // units per em
  head.resize(54, 0);
  u32(maxp, 0x00005000);
  u16(maxp, 3);
  std::vector<std::pair<const char*, std::vector<uint8_t>*>> tables{{"CFF ", &cff}, {"head", &head}, {"maxp", &maxp}};
  u32(out, 0x4F54544F);  // OTTO
  u16(out, static_cast<uint32_t>(tables.size()));
  for (int i = 0; i < 3; ++i) u16(out, 0);
  uint32_t offset = 12 + 16 * static_cast<uint32_t>(tables.size());
  for (auto& [tag, data] : tables) {
    out.insert(out.end(), tag, tag + 4);
    u32(out, 0);
    u32(out, offset);
    u32(out, static_cast<uint32_t>(data->size()));
    offset += static_cast<uint32_t>((data->size() + 3) & ~size_t{3});
  }
  for (auto& [tag, data] : tables) {
    out.insert(out.end(), data->begin(), data->end());
    out.resize((out.size() + 3) & ~size_t{3}, 0);
  }
  return out;
}

// A page recorded in a document of its own and replayed into another draws what drawing it there
// gives: its fonts and opacities take that document's numbers, a run whose glyph stood for another
// text on an earlier page is drawn in a further font of its face, and the caller's steps land
// between the pieces.
TEST(PdfWriter, AReplayedPageDrawsWhatDrawingItInPlaceGives) {
  auto bytes = std::make_shared<std::vector<uint8_t>>(junk_cff_face());
  FontRef a = Font::new_(bytes, *bytes, 0, {}), b = Font::new_(bytes, *bytes, 0, {});
  ASSERT_TRUE(a && b);
  Color black = Color::from(ProcessColor{ProcessColor::Space::Gray, {0, 0, 0, 0}});
  auto run = [&](Surface& surface, const FontRef& font, std::string_view text, float opacity) {
    surface.set_fill(Fill{black, opacity, FillRule::NonZero});
    std::vector<Glyph> glyphs{Glyph{1, 0, 1, 5, 0, 0, 0}, Glyph{2, 1, 2, 5, 0, 0, 0}};
    surface.draw_glyphs(0, 50, glyphs, font, text, 10, false);
  };
  // The first page: font `a` and half opacity first, glyph 1 standing for "x".
  auto first = [&](Surface& surface) { run(surface, a, "xy", 0.5f); };
  // The second draws `b` and a quarter first, then glyph 1 of `a` for "z"; a step between.
  auto second = [&](Surface& surface, bool step) {
    run(surface, b, "xy", 0.25f);
    if (step) {
      surface.start_span(std::nullopt);
      surface.end_tagged();
    }
    run(surface, a, "zy", 0.5f);
  };

  Document in_place(Settings{});
  Surface in_place_first = in_place.start_page(*PageSettings::from_wh(100, 100));
  first(in_place_first);
  in_place_first.finish();
  Surface expected = in_place.start_page(*PageSettings::from_wh(100, 100));
  second(expected, true);
  expected.finish();
  ASSERT_NE(expected.content().find("/F1 "), std::string::npos);
  ASSERT_NE(expected.content().find("/Gs1 "), std::string::npos);
  // Fonts `a`, `b`, then `a`'s further font for "z".
  ASSERT_NE(expected.content().find("/F2 "), std::string::npos);
  ASSERT_EQ(expected.content().find("ActualText"), std::string::npos);

  Document alone(Settings{});
  Surface recorded = alone.start_page(*PageSettings::from_wh(100, 100));
  size_t base = recorded.content().size();
  PageEffects effects;
  recorded.record(&effects);
  second(recorded, false);
  recorded.record(nullptr);
  ASSERT_EQ(effects.runs.size(), 2u);
  size_t step_at = effects.runs[0].content_end;
  std::string kept(recorded.content().substr(base));
  EXPECT_EQ(kept.find("ActualText"), std::string::npos);

  Document replayed(Settings{});
  Surface page = replayed.start_page(*PageSettings::from_wh(100, 100));
  first(page);
  page.finish();
  page = replayed.start_page(*PageSettings::from_wh(100, 100));
  PageReplay replay(page, effects, kept);
  replay.draw_to(step_at);
  page.start_span(std::nullopt);
  page.end_tagged();
  replay.draw_to(kept.size());
  page.finish();
  EXPECT_EQ(page.content(), expected.content());
}

// Numbers are written shortest, rounded half away from zero at four decimals; what is not finite
// is written as zero.
TEST(PdfWriter, NumbersAreWrittenShortestAtFourDecimals) {
  const std::pair<float, std::string_view> cases[] = {
      {0, "0"},          {-0.0f, "0"},           {0.00004f, "0"},        {-0.00004f, "0"},
      {1, "1"},          {-1, "-1"},             {10, "10"},             {0.5f, "0.5"},
      {-72.25f, "-72.25"}, {0.1f, "0.1"},        {1.0f / 3, "0.3333"},   {2.0f / 3, "0.6667"},
      {99.99999f, "100"}, {123456.789f, "123456.7891"}, {1e10f, "10000000000"},
      {1e12f, "999999995904"}, {-1e12f, "-999999995904"}, {NAN, "0"}, {INFINITY, "0"},
  };
  for (const auto& [value, text] : cases) {
    std::string out;
    write_number(out, value);
    EXPECT_EQ(out, text) << value;
  }
}

// A run's operators, the same whether it takes the short way (opaque process colour, no stroke)
// or the general one; recorded and replayed elsewhere its font names are renumbered.
TEST(PdfWriter, TextRunsWriteTheirOperatorsInOrder) {
  auto bytes = std::make_shared<std::vector<uint8_t>>(junk_cff_face());
  FontRef a = Font::new_(bytes, *bytes, 0, {}), b = Font::new_(bytes, *bytes, 0, {});
  ASSERT_TRUE(a && b);
  std::vector<Glyph> glyphs{Glyph{1, 0, 1, 5, 0, 0, 0}};
  Color red = Color::from(ProcessColor{ProcessColor::Space::Srgb, {255, 0, 0, 0}});
  {
    Document doc(Settings{});
    Surface s = doc.start_page(*PageSettings::from_wh(100, 100));
    size_t base = s.content().size();
    s.set_fill(Fill{red, 1, FillRule::NonZero});
    s.draw_glyphs(0, 50, glyphs, a, "x", 10.5f, false);
    s.set_fill(Fill{red, 0.5f, FillRule::NonZero});
    s.draw_glyphs(0, 50, glyphs, b, "x", 10, false);
    s.set_fill(std::nullopt);
    s.draw_glyphs(0, 50, glyphs, a, "x", 10, true);
    std::string content(s.content().substr(base));
    std::string run = encode_glyph_run(0, 50, glyphs, *a, 10.5f);
    EXPECT_EQ(content.substr(0, content.find("ET\nQ\n") + 5), "q\n/Crgb cs 1 0 0 scn\nBT\n/F0 10.5 Tf\n" + run + "ET\nQ\n");
    EXPECT_NE(content.find("q\n/Gs0 gs\n/Crgb cs 1 0 0 scn\nBT\n/F1 10 Tf\n"), std::string::npos) << content;
    EXPECT_NE(content.find("q\nBT\n/F0 10 Tf\n1 Tr\n"), std::string::npos) << content;
  }

  auto draw = [&](Surface& s) {
    s.set_fill(Fill{red, 1, FillRule::NonZero});
    s.draw_glyphs(0, 50, glyphs, b, "x", 10, false);
    s.draw_glyphs(0, 60, glyphs, a, "x", 12, false);
  };
  Document in_place(Settings{});
  Surface first = in_place.start_page(*PageSettings::from_wh(100, 100));
  first.set_fill(Fill{red, 1, FillRule::NonZero});
  first.draw_glyphs(0, 50, glyphs, a, "x", 10, false);
  first.finish();
  Surface expected = in_place.start_page(*PageSettings::from_wh(100, 100));
  draw(expected);
  expected.finish();

  Document alone(Settings{});
  Surface recorded = alone.start_page(*PageSettings::from_wh(100, 100));
  size_t base = recorded.content().size();
  PageEffects effects;
  recorded.record(&effects);
  draw(recorded);
  recorded.record(nullptr);
  std::string kept(recorded.content().substr(base));
  ASSERT_NE(kept.find("/F0 10 Tf"), std::string::npos) << kept;

  Document replayed(Settings{});
  Surface page = replayed.start_page(*PageSettings::from_wh(100, 100));
  page.set_fill(Fill{red, 1, FillRule::NonZero});
  page.draw_glyphs(0, 50, glyphs, a, "x", 10, false);
  page.finish();
  page = replayed.start_page(*PageSettings::from_wh(100, 100));
  PageReplay replay(page, effects, kept);
  replay.draw_to(kept.size());
  page.finish();
  EXPECT_EQ(page.content(), expected.content());
  EXPECT_NE(page.content().find("/F1 10 Tf"), std::string::npos) << page.content();
}

// Pages handed over as they are drawn give the file of pages compressed at the end, whichever
// thread compresses them: one compressed by another thread while the next is drawn, one never
// handed over, two handed over of which one is compressed by a call that leaves one waiting and
// the other left for the finish; or each given to the pool as it is drawn, the last still
// compressing when the finish starts. A readable file compresses nothing early. A document
// dropped while the pool compresses its pages waits for them.
TEST(PdfWriter, PagesCompressedAsDrawnGiveTheSameFile) {
  auto draw = [](Surface& s, int k) {
    for (int i = 0; i < 200; ++i) {
      PathBuilder b;
      ASSERT_TRUE(b.rect(k + i % 13, i % 7, 10 + k, 20));
      s.set_fill(Fill{Color::from(ProcessColor{ProcessColor::Space::Gray, {uint8_t(k * 40), 0, 0, 0}}), 1.0f,
                      FillRule::NonZero});
      s.draw_path(std::move(b).finish());
    }
  };
  for (bool readable : {false, true}) {
    SCOPED_TRACE(readable);
    Settings settings;
    settings.pretty = settings.ascii_compatible = readable;
    enum class Way { AtTheFinish, ByAnotherThread, OnThePool };
    auto file = [&](Way way) {
      Document doc(settings);
      std::thread other;
      bool compressed = false;
      for (int k = 0; k < 4; ++k) {
        Surface s = doc.start_page(*PageSettings::from_wh(100, 100));
        draw(s, k);
        s.finish();
        if (way == Way::AtTheFinish) continue;
        if (way == Way::OnThePool) {
          doc.encode_page(s);
          doc.encode_queued_soon();
          continue;
        }
        if (k == 0) {
          doc.encode_page(s);
          other = std::thread([&] { compressed = doc.encode_queued(); });
        } else if (k == 1) {
          other.join();
          EXPECT_EQ(compressed, !readable);
          EXPECT_FALSE(doc.encode_queued());
        } else if (k == 2) {
          doc.encode_page(s);
          EXPECT_FALSE(doc.encode_queued(1));
        } else {
          doc.encode_page(s);
          EXPECT_EQ(doc.encode_queued(1), !readable);
          EXPECT_FALSE(doc.encode_queued(1));
        }
      }
      return bytes_of(std::move(doc).finish());
    };
    std::vector<uint8_t> late = file(Way::AtTheFinish), early = file(Way::ByAnotherThread);
    EXPECT_EQ(early, late);
    EXPECT_EQ(file(Way::OnThePool), late);
    ASSERT_FALSE(early.empty());
    for (size_t page = 0; page < 4; ++page) EXPECT_NE(content_of(early, page).find(" l\n"), std::string::npos);
    Document dropped(settings);
    Surface s = dropped.start_page(*PageSettings::from_wh(100, 100));
    draw(s, 0);
    s.finish();
    dropped.encode_page(s);
    dropped.encode_queued_soon();
  }
}

// Pages given to the pool from inside a small arena that the drawing thread then leaves, as an
// export drawn as one of a job pool's jobs does: the finish and a dropped document wait for them
// where they were spawned. An arena of one slot has no worker to take them, so waiting for them
// from the caller's own arena would never end.
TEST(PdfWriter, PagesGivenToThePoolFromAnArenaLeftBehindAreStillWaitedFor) {
  auto page = [](Document& doc, int k) {
    Surface s = doc.start_page(*PageSettings::from_wh(100, 100));
    for (int i = 0; i < 50; ++i) {
      PathBuilder b;
      EXPECT_TRUE(b.rect(k + i % 13, i % 7, 10 + k, 20));
      s.draw_path(std::move(b).finish());
    }
    s.finish();
    return s;
  };
  auto file = [&](bool in_arena) {
    Document doc{Settings{}};
    auto draw = [&] {
      for (int k = 0; k < 3; ++k) {
        Surface s = page(doc, k);
        if (!in_arena) continue;
        doc.encode_page(s);
        doc.encode_queued_soon();
      }
    };
    tbb::task_arena(1).execute(draw);
    return bytes_of(std::move(doc).finish());
  };
  std::vector<uint8_t> late = file(false);
  ASSERT_FALSE(late.empty());
  EXPECT_EQ(file(true), late);
  Document dropped{Settings{}};
  tbb::task_arena(1).execute([&] {
    Surface s = page(dropped, 0);
    dropped.encode_page(s);
    dropped.encode_queued_soon();
  });
}

// A replay whose pieces are put together where its page is compressed writes the file that putting
// them together at once writes: compressed on another thread as drawn or at the finish, readable,
// and with a memo, which the first such replay fills once its page is compressed and the next
// finds. The document numbers the recording's opacities anew, which its content names.
TEST(PdfWriter, ReplayedPiecesPutTogetherLaterGiveTheSameFile) {
  Color grey = Color::from(ProcessColor{ProcessColor::Space::Gray, {90, 0, 0, 0}});
  auto shapes = [&](Surface& s, float opacity, int k) {
    for (int i = 0; i < 40; ++i) {
      PathBuilder b;
      ASSERT_TRUE(b.rect(k + i % 11, i % 5, 10 + k, 20));
      s.set_fill(Fill{grey, i % 2 ? opacity : 1.0f, FillRule::NonZero});
      s.draw_path(std::move(b).finish());
    }
  };
  struct Recording {
    PageEffects effects;
    std::string content;
  };
  auto recording = std::make_shared<Recording>();
  Document alone(Settings{});
  Surface recorded = alone.start_page(*PageSettings::from_wh(100, 100));
  size_t base = recorded.content().size();
  recorded.record(&recording->effects);
  shapes(recorded, 0.25f, 0);
  size_t step_at = recorded.content().size() - base;
  shapes(recorded, 0.5f, 1);
  recorded.record(nullptr);
  recording->content = std::string(recorded.content().substr(base));
  ASSERT_EQ(recording->effects.opacities.size(), 2u);

  std::shared_ptr<ReplayMemo> memo = new_replay_memo();
  enum class Way { AtOnce, Later, LaterWithMemo };
  auto file = [&](bool readable, Way way, bool early) {
    Settings settings;
    settings.pretty = settings.ascii_compatible = readable;
    Document doc(settings);
    Surface first = doc.start_page(*PageSettings::from_wh(100, 100));
    shapes(first, 0.5f, 2);
    first.finish();
    Surface page = doc.start_page(*PageSettings::from_wh(100, 100));
    {
      PageReplay replay(page, recording->effects, recording->content,
                        way == Way::LaterWithMemo ? memo.get() : nullptr, 1);
      if (way != Way::AtOnce) replay.assemble_later(recording);
      replay.draw_to(step_at);
      page.start_span(std::nullopt);
      page.end_tagged();
      replay.draw_to(recording->content.size());
      replay.finish();
    }
    shapes(page, 0.75f, 3);
    page.finish();
    if (early) {
      doc.encode_page(page);
      bool compressed = false;
      std::thread other([&] { compressed = doc.encode_queued(); });
      other.join();
      EXPECT_EQ(compressed, !readable);
    }
    return bytes_of(std::move(doc).finish());
  };
  for (bool readable : {false, true})
    for (bool early : {false, true}) {
      SCOPED_TRACE(testing::Message() << "readable " << readable << ", early " << early);
      std::vector<uint8_t> expected = file(readable, Way::AtOnce, early);
      ASSERT_FALSE(expected.empty());
      EXPECT_NE(content_of(expected, 1).find("/Gs1 gs"), std::string::npos);
      EXPECT_EQ(file(readable, Way::Later, early), expected);
      EXPECT_EQ(file(readable, Way::LaterWithMemo, early), expected);
      EXPECT_EQ(file(readable, Way::LaterWithMemo, early), expected);
    }
}

// Nodes are named in stretches on the pool: the attribute records and the nodes with an ID still
// follow node order, and the role map lists each deep heading level once, in order, wherever its
// nodes lie.
TEST(PdfWriter, FlattenedTreesNumberAttributesInNodeOrder) {
  TagTree tree;
  constexpr uint32_t kNodes = 20000;
  for (uint32_t i = 0; i < kNodes; ++i) {
    if (i % 3 != 0) {
      tree.nodes.push_back(leaf(i));
      continue;
    }
    TagNode n = element(i % 7 == 0 ? StructKind::Hn : StructKind::P, {});
    n.level = static_cast<uint16_t>(i == 9030 ? 9 : i % 2 == 0 ? 7 : 2);
    if (i % 5 == 0) n.attrs->alt = std::to_string(i);
    if (i % 3000 == 0) n.attrs->id = "n" + std::to_string(i);
    if (i == 15) n.kind = StructKind::Strong;
    tree.nodes.push_back(std::move(n));
  }
  tree.roots = {0, 3};
  std::shared_ptr<const serial::StructureRecords> records = flatten_tag_tree(std::move(tree));
  ASSERT_EQ(records->nodes.size(), kNodes + 1);
  uint32_t extras = 0;
  for (uint32_t i = 0; i < kNodes; ++i) {
    const serial::StructNode& n = records->nodes[i];
    bool named = i % 3 == 0 && i % 5 == 0;
    if (!named) {
      EXPECT_EQ(n.extra, UINT32_MAX) << i;
      continue;
    }
    ASSERT_EQ(n.extra, extras) << i;
    EXPECT_EQ(records->extras[n.extra].alt, std::to_string(i));
    ++extras;
  }
  EXPECT_EQ(records->extras.size(), extras);
  EXPECT_EQ(records->named, (std::vector<uint32_t>{0, 3000, 6000, 9000, 12000, 15000, 18000}));
  EXPECT_EQ(records->nodes[kNodes].type, "/Document");
  EXPECT_EQ(records->nodes[kNodes].children, (std::vector<uint32_t>{0, 3}));
  EXPECT_EQ(records->nodes[9030].type, "/H9");
  using Roles = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(records->role_map, (Roles{{"/Strong", "/Span"}, {"/Em", "/Span"}, {"/Title", "/P"}, {"/H7", "/H6"},
                                      {"/H9", "/H6"}}));
}

// What qpdf throws while serialising comes back as an internal failure with qpdf's reason: here a
// page marked compressed whose bytes do not inflate, which the readable layout has to decode.
TEST(PdfWriter, AThrowInsideTheSerialiserBecomesAnInternalFailure) {
  serial::Input input;
  input.pretty = true;
  serial::Page& page = input.pages.emplace_back();
  page.width = page.height = 10;
  page.content = "not flate";
  page.deflated = true;
  serial::Output out = serial::serialise(input);
  EXPECT_EQ(out.failure, serial::Output::Failure::Internal);
  EXPECT_NE(out.reason.find("inflate"), std::string::npos) << out.reason;
  EXPECT_TRUE(out.bytes.empty());
}

TEST(PdfWriter, DeflatedStreamsInflateBack) {
  // Past the per-thread buffer's size, noise that does not shrink, then small streams again.
  std::string noise(size_t{3} << 20, '\0');
  uint64_t state = 0x9e3779b97f4a7c15ull;
  for (char& c : noise) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    c = static_cast<char>(state >> 56);
  }
  std::string page;
  for (int i = 0; i < 20000; i++) page += "1 0 0 1 " + std::to_string(i % 97) + " 0 Tm [(ab)-3(c)] TJ\n";
  for (std::string data : {std::string(), std::string("0 0 m 10 10 l S\n") + std::string(5000, 'q'), noise, page}) {
    SCOPED_TRACE(data.size());
    Result<std::string, std::string> packed = deflate_stream(data);
    ASSERT_TRUE(packed.is_ok());
    // Holds the compressed bytes only, not a buffer of the input's size.
    if (data.size() > 100000 && packed->size() < data.size() / 4) {
      EXPECT_LT(packed->capacity(), data.size() / 4);
    }
    Pl_Buffer buffer("inflated");
    Pl_Flate inflate("inflate", &buffer, Pl_Flate::a_inflate);
    inflate.write(reinterpret_cast<const unsigned char*>(packed->data()), packed->size());
    inflate.finish();
    std::shared_ptr<Buffer> bytes = buffer.getBufferSharedPointer();
    std::string back = bytes ? std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize()) : "";
    EXPECT_EQ(back, data);
  }
}


// A raster of the given size as a caller's source hands it out.
class TestSource final : public ImageSource {
 public:
  TestSource(uint32_t w, uint32_t h, uint8_t n, uint8_t bits, std::vector<uint8_t> pixels)
      : m_w(w), m_h(h), m_n(n), m_bits(bits), m_pixels(std::move(pixels)) {}
  uint32_t width() const override { return m_w; }
  uint32_t height() const override { return m_h; }
  uint8_t components() const override { return m_n; }
  uint8_t bits() const override { return m_bits; }
  std::span<const uint8_t> pixels() const override { return m_pixels; }
  std::optional<std::span<const uint8_t>> alpha() const override { return std::nullopt; }
  std::optional<std::span<const uint8_t>> icc() const override { return std::nullopt; }

 private:
  uint32_t m_w, m_h;
  uint8_t m_n, m_bits;
  std::vector<uint8_t> m_pixels;
};

TEST(PdfWriter, ImagesAreRefusedWithAReason) {
  // A start of image, then a frame header cut short, then nothing but an end.
  const std::vector<uint8_t> cut = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00};
  const std::vector<uint8_t> no_frame = {0xFF, 0xD8, 0xFF, 0xD9, 0x00, 0x00};
  const std::vector<uint8_t> two_components = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00,
                                               0x01, 0x00, 0x01, 0x02, 0x01, 0x11, 0x00};
  struct Case {
    Result<ImageRef, std::string> made;
    const char* reason;
  };
  Case cases[] = {
      {image_from_jpeg(cut, std::nullopt, false), "truncated JPEG segment"},
      {image_from_jpeg(no_frame, std::nullopt, false), "missing JPEG frame header"},
      {image_from_jpeg(two_components, std::nullopt, false), "unsupported JPEG component count 2"},
      {image_from_jpeg(std::vector<uint8_t>{1, 2, 3, 4}, std::nullopt, false), "not a JPEG file"},
      {image_from_source(TestSource(2, 2, 3, 8, {1, 2, 3}), false), "pixel data do not match the image size"},
      {image_from_source(TestSource(0, 2, 3, 8, {}), false), "image has no size"},
      {image_from_source(TestSource(1, 1, 2, 8, {1, 2}), false), "unsupported component count 2"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.reason);
    ASSERT_TRUE(c.made.is_err());
    EXPECT_EQ(c.made.error(), c.reason);
  }
}

// A face that does not subset fails the finish, naming it; also in a PDF 1.4 file that a 16-bit
// image fails too: the font is checked first, however its map and names are made.
TEST(PdfWriter, AFaceThatDoesNotSubsetFailsTheFinishNamingIt) {
  auto bytes = std::make_shared<std::vector<uint8_t>>(junk_cff_face());
  FontRef font = Font::new_(bytes, *bytes, 0, {});
  ASSERT_TRUE(font);
  Result<std::vector<uint8_t>, std::string> subset = subset_font(FontUse{font, {1, 2}, {}, {}, {}});
  ASSERT_TRUE(subset.is_err());
  EXPECT_EQ(subset.error(), "failed to subset font");

  ImageRef image = image_from_source(TestSource(1, 1, 1, 16, {0x12, 0x34}), false).value();
  for (bool with_image : {false, true}) {
    SCOPED_TRACE(with_image);
    Settings settings;
    if (with_image) settings.version = 0;
    Document doc(settings);
    Surface surface = doc.start_page(*PageSettings::from_wh(100, 100));
    if (with_image) surface.draw_image(image, 10, 10);
    surface.set_fill(Fill{});
    std::vector<Glyph> glyphs{Glyph{1, 0, 1, 5, 0, 0, 0}, Glyph{2, 1, 2, 5, 0, 0, 0}};
    surface.draw_glyphs(0, 50, glyphs, font, "ab", 10, false);
    surface.finish();
    Finished finished = std::move(doc).finish();
    ASSERT_TRUE(finished.is_err());
    EXPECT_EQ(finished.error().kind, WriterError::Kind::Font);
    EXPECT_EQ(finished.error().font, font);
    EXPECT_EQ(finished.error().reason, "failed to subset font");
  }
}

TEST(PdfWriter, OneObjectPerImageAndSixteenBitsNeedPdf15) {
  ImageRef image = image_from_source(TestSource(1, 1, 1, 16, {0x12, 0x34}), false).value();
  for (uint8_t version : {uint8_t{0}, uint8_t{3}}) {
    Settings settings;
    settings.version = version;
    Document doc(settings);
    Surface page = doc.start_page(*PageSettings::from_wh(100, 100));
    page.draw_image(image, 10, 10);
    page.draw_image(image, 20, 20);
    // An empty box draws nothing.
    page.draw_image(image, 0, 20);
    page.finish();
    Finished finished = std::move(doc).finish();
    if (version == 0) {
      ASSERT_TRUE(finished.is_err());
      EXPECT_EQ(finished.error().kind, WriterError::Kind::SixteenBitImage);
      EXPECT_EQ(finished.error().image, image);
      continue;
    }
    std::vector<uint8_t> bytes = bytes_of(std::move(finished));
    std::string content = content_of(bytes, 0);
    EXPECT_EQ(content, "1 0 0 -1 0 100 cm\nq\n10 0 0 -10 0 10 cm\n/Im0 Do\nQ\nq\n20 0 0 -20 0 20 cm\n/Im0 Do\nQ\n")
        << content;
    QPDF pdf;
    pdf.processMemoryFile("test", reinterpret_cast<const char*>(bytes.data()), bytes.size());
    QPDFObjectHandle first = pdf.getAllPages().at(0);
    QPDFObjectHandle xobjects = first.getKey("/Resources").getKey("/XObject");
    EXPECT_EQ(xobjects.getKeys().size(), 1u);
    EXPECT_EQ(xobjects.getKey("/Im0").getDict().getKey("/BitsPerComponent").getIntValue(), 16);
  }
}

}  // namespace writer_test
}  // namespace runel::pdf_writer
