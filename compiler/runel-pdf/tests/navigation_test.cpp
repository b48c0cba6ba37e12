// Links, bookmarks, page labels, metadata and the writer's errors, read back from the files.
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cmath>

#include "convert.h"
#include "pdf_world.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/model/heading.h"
#include "runel/library/model/link_resolve.h"
#include "runel/test_support/full_worlds.h"

namespace runel::pdf_test {
namespace navigation_test {

namespace pe = ::runel::pdf_export;
namespace pw = ::runel::pdf_writer;

// Layout measures y downwards from the top and PDF upwards from the bottom, so expected values are
// this height less the layout's y. A heading at y = 100pt with 10pt of room above it gives
// 841.8898 - 90 = 751.8898.
constexpr double kA4Height = 841.8898;

Frame a4() { return Frame::hard(Size(Abs::pt(595.2756), Abs::pt(kA4Height))); }

// The result is dereferenced unchecked, so n must not be zero.
NonZero<uint64_t> nz(uint64_t n) { return *NonZero<uint64_t>::make(n); }

// The file, opened with qpdf.
struct Opened {
  // qpdf reads the bytes in place.
  std::vector<uint8_t> bytes;
  // Declared after the bytes so that it is built after them and destroyed before them. Swapping
  // the two members would let the reader outlive its input.
  QPDF pdf;
  explicit Opened(std::vector<uint8_t> file) : bytes(std::move(file)) {
    pdf.processMemoryFile("test", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  // The index counts the pages of the file, not those of the document: after an export of pages 2
  // and 3, index 0 is the document's page 2. An index past the end throws.
  QPDFObjectHandle page(size_t i) { return QPDFPageDocumentHelper(pdf).getAllPages().at(i).getObjectHandle(); }
  // The page's annotations, each unparsed with its direct contents.
  std::vector<std::string> annotations(size_t i) {
    std::vector<std::string> out;
    QPDFObjectHandle annots = page(i).getKey("/Annots");
    if (!annots.isArray()) return out;
    // Only the annotation itself is resolved. References inside it stay in the form "12 0 R",
    // which is why the link tests can look for a page's object number followed by " 0 R /XYZ".
    for (QPDFObjectHandle a : annots.aitems()) out.push_back(a.unparseResolved());
    return out;
  }
  std::string info(std::string_view key) {
    QPDFObjectHandle value = pdf.getTrailer().getKey("/Info").getKey(std::string(key));
    // A missing entry and an empty one both come back as "", so a test that has to tell them apart
    // must look at the dictionary itself.
    return value.isString() ? value.getUTF8Value() : "";
  }
  std::string xmp() {
    // The stream data comes back with its filters undone, so compressed and readable files give
    // the same text here.
    auto data = pdf.getRoot().getKey("/Metadata").getStreamData();
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  }
};

// --- The three-block document -------------------------------------------------------------------

TEST(PdfNavigation, RoadDocumentCarriesOutlineAndMetadata) {
  PagedDocument doc = road_document();
  std::vector<uint8_t> pdf = export_ok(doc);
  ASSERT_FALSE(pdf.empty());
  std::string info = run_tool(pdf, "pdfinfo").output;
  EXPECT_NE(info.find("Creator:         Runel 0.15.0\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Metadata Stream: yes"), std::string::npos) << info;

  // `mutool show FILE outline`: the file comes first.
  std::string mutool = run_tool(pdf, "sh -c 'mutool show \"$0\" outline'").output;
  // One line is printed for each outline entry, so a single newline means a single bookmark.
  EXPECT_EQ(std::count(mutool.begin(), mutool.end(), '\n'), 1) << mutool;
  EXPECT_NE(mutool.find("\"Heading\""), std::string::npos) << mutool;

  std::string outlines = run_tool(pdf, "qpdf --json --json-key=outlines").output;
  EXPECT_NE(outlines.find("\"destpageposfrom1\": 1"), std::string::npos) << outlines;
  // 10pt above where the heading starts, in the page's upward space.
  auto headings = doc.introspector->query(Selector::elem(HeadingElem::vtable()));
  ASSERT_EQ(headings.size(), 1u);
  auto at = doc.introspector->paged_position(*headings[0].header().location);
  ASSERT_TRUE(at.has_value());
  // The 10pt come off before the flip, because "above" means a smaller y in layout and a larger
  // one in the file.
  double top = kA4Height - (at->point.y.to_pt() - 10);
  double left = at->point.x.to_pt();
  EXPECT_NE(outlines.find("\"/XYZ\""), std::string::npos) << outlines;
  Opened opened(pdf);
  QPDFObjectHandle dest = opened.pdf.getRoot().getKey("/Outlines").getKey("/First").getKey("/Dest");
  // The destination array is [page /XYZ left top zoom], so item 3 is the top and item 2 the left
  // edge. The tolerance allows for the rounding of coordinates when they are written.
  EXPECT_NEAR(dest.getArrayItem(3).getNumericValue(), top, 1e-3) << dest.unparse();
  EXPECT_NEAR(dest.getArrayItem(2).getNumericValue(), left, 1e-3) << dest.unparse();

  std::string meta = run_tool(pdf, "pdfinfo -meta").output;
  EXPECT_NE(meta.find("<xmp:CreatorTool>Runel 0.15.0</xmp:CreatorTool>"), std::string::npos) << meta;
  EXPECT_NE(meta.find("<rdf:li>en</rdf:li>"), std::string::npos) << meta;

  std::string labels = run_tool(pdf, "qpdf --json --json-key=pagelabels").output;
  EXPECT_NE(labels.find("\"pagelabels\": []"), std::string::npos) << labels;
}

// --- Outline ------------------------------------------------------------------------------------

struct HeadingSpec {
  std::string_view body;
  // Counted from 1; zero would fail in nz().
  uint64_t level;
  // Left automatic, the bookmark follows `outlined`; a custom value overrides it.
  Smart<bool> bookmarked = Smart<bool>::auto_();
  bool outlined = true;
  std::optional<std::string_view> numbers = std::nullopt;
  // Zero-based index into the document's pages, which must be below the `pages` given to
  // headings_document().
  size_t page = 0;
};

// The headings, each on its page at y = 100pt, in a document of `pages` pages.
PagedDocument headings_document(const std::vector<HeadingSpec>& specs, size_t pages = 1) {
  std::vector<Frame> frames(pages, a4());
  for (size_t i = 0; i < specs.size(); ++i) {
    const HeadingSpec& s = specs[i];
    HeadingElem elem;
    elem.body = test_support::text(s.body);
    elem.level = Smart<NonZero<uint64_t>>::custom(nz(s.level));
    elem.bookmarked = s.bookmarked;
    elem.outlined = s.outlined;
    if (s.numbers) elem.numbers = Str(*s.numbers);
    // Locations start at 100 and follow the order of the specs, so no two headings share one. The
    // end tag below has to repeat the same number to close this start tag.
    Content c = pack(std::move(elem)).located(Location(u128{100 + i}));
    frames[s.page].push(Point(Abs::pt(20), Abs::pt(100)), FrameItem{Tag::start(c)});
    frames[s.page].push(Point(), FrameItem{Tag::end(Location(u128{100 + i}), 100 + i)});
  }
  std::vector<Page> out;
  for (Frame& f : frames) out.push_back(page_of(std::move(f)));
  return document_of(std::move(out));
}

// "title" for a root, "parent>title" below one.
std::vector<std::string> outline_of(const PagedDocument& doc, const PdfOptions& options = untagged()) {
  pe::ExportContext ec{doc, options, {}, 0, {}, 0, {}, {}, {}, {}, nullptr};
  // Maps each exported page's index in the document to its index in the file, with s counting the
  // pages skipped so far. For pages 2-3 of three, index 0 is skipped and s becomes 1, then 1 maps
  // to 0 and 2 to 1. A heading whose page has no entry gets no bookmark.
  for (size_t i = 0, s = 0; i < doc.pages.size(); ++i) {
    if (!options.page_ranges || options.page_ranges->includes_page_index(i))
      ec.page_map.emplace(i, i - s);
    else
      ++s;
  }
  std::vector<pw::OutlineItem> items = pe::build_outline(ec);
  std::vector<std::string> out;
  // Items form a flat list in which a parent is an index into that same list. Just the direct
  // parent is printed, so a third level reads "B>C" and not "A>B>C".
  for (const pw::OutlineItem& item : items)
    out.push_back(item.parent ? items[*item.parent].title + ">" + item.title : item.title);
  return out;
}

TEST(PdfNavigation, OutlineNestsHeadingsByLevel) {
  using V = std::vector<std::string>;
  EXPECT_EQ(outline_of(headings_document({})), V{});
  // B skips a level and still hangs below A. C, at level 2, cannot go below the deeper B and
  // becomes its sibling.
  EXPECT_EQ(outline_of(headings_document({{"A", 1}, {"B", 3}, {"C", 2}})), (V{"A", "A>B", "A>C"}));
  // A heading without a bookmark still ends the section before it. B stands at A's level, so C may
  // not slip under A and becomes a root.
  EXPECT_EQ(outline_of(headings_document({{"A", 1}, {"B", 1, Smart<bool>::custom(false)}, {"C", 2}})), (V{"A", "C"}));
  // Here the heading left out is at level 2, which does not end A's section, so C at level 3 goes
  // to A.
  EXPECT_EQ(outline_of(headings_document({{"A", 1}, {"B", 2, Smart<bool>::auto_(), false}, {"C", 3}})),
            (V{"A", "A>C"}));
  // An explicit bookmark wins over `outlined`.
  EXPECT_EQ(outline_of(headings_document({{"A", 1, Smart<bool>::custom(true), false}})), (V{"A"}));
  // The numbers go in front of the title, with a space between.
  EXPECT_EQ(outline_of(headings_document({{"Introduction", 1, Smart<bool>::auto_(), true, "1."}})),
            (V{"1. Introduction"}));

  // Pages 2-3 of three: the heading on page 1 counts as not bookmarked.
  PdfOptions ranged = untagged();
  // Ranges count pages from 1 and include both ends.
  ranged.page_ranges = PageRanges({{nz(2), nz(3)}});
  PagedDocument three = headings_document({{"A", 1, Smart<bool>::auto_(), true, std::nullopt, 0},
                                           {"B", 1, Smart<bool>::auto_(), true, std::nullopt, 1},
                                           {"C", 2, Smart<bool>::auto_(), true, std::nullopt, 2}},
                                          3);
  EXPECT_EQ(outline_of(three, ranged), (V{"B", "B>C"}));
  std::vector<uint8_t> pdf = export_ok(three, ranged);
  Opened opened(pdf);
  QPDFObjectHandle first = opened.pdf.getRoot().getKey("/Outlines").getKey("/First");
  EXPECT_EQ(first.getKey("/Title").getUTF8Value(), "B");
  EXPECT_EQ(first.getKey("/First").getKey("/Title").getUTF8Value(), "C");
  // C's destination is the second page of the file.
  EXPECT_EQ(first.getKey("/First").getKey("/Dest").getArrayItem(0).getObjGen(), opened.page(1).getObjGen());
}

// The file's outline item by item, parents first: depth, title, count, destination page, with
// every item's parent, previous and last sibling checked against the walk.
std::vector<std::string> outline_walk(const std::vector<uint8_t>& pdf) {
  Opened opened(pdf);
  std::vector<std::string> out;
  // An explicit stack keeps the depth of the outline off the call stack. The walk starts at the
  // /Outlines dictionary itself, which therefore appears as depth 0 with an empty title.
  std::vector<std::pair<QPDFObjectHandle, size_t>> stack{{opened.pdf.getRoot().getKey("/Outlines"), 0}};
  while (!stack.empty()) {
    // Copied out of the stack before the pop, which destroys the element.
    auto [item, depth] = stack.back();
    stack.pop_back();
    // Stays "-" for an item without a destination array, as the outline root is.
    std::string dest = "-";
    QPDFObjectHandle target = item.getKey("/Dest");
    // Looks through the first three pages for the target. The lookup throws on a missing page, so
    // a file with destinations on its items needs enough pages to reach the match.
    for (size_t p = 0; target.isArray() && p < 3; ++p)
      if (target.getArrayItem(0).getObjGen() == opened.page(p).getObjGen())
        dest = std::to_string(p) + " " + target.getArrayItem(2).unparse() + " " + target.getArrayItem(3).unparse();
    out.push_back(std::to_string(depth) + " " + (item.hasKey("/Title") ? item.getKey("/Title").getUTF8Value() : "") +
                  " " + item.getKey("/Count").unparse() + " " + dest);
    std::vector<QPDFObjectHandle> kids;
    for (QPDFObjectHandle kid = item.getKey("/First"); kid.isDictionary(); kid = kid.getKey("/Next")) {
      EXPECT_EQ(kid.getKey("/Parent").getObjGen(), item.getObjGen());
      // The first child must have no /Prev, which is compared as the default object id; a later
      // one must point at the sibling just visited.
      EXPECT_EQ(kid.getKey("/Prev").isNull() ? QPDFObjGen() : kid.getKey("/Prev").getObjGen(),
                kids.empty() ? QPDFObjGen() : kids.back().getObjGen());
      kids.push_back(kid);
    }
    if (!kids.empty()) {
      EXPECT_EQ(item.getKey("/Last").getObjGen(), kids.back().getObjGen());
    }
    // Pushed last to first, so that the first child is popped next and its whole subtree is listed
    // before its sibling.
    for (size_t k = kids.size(); k-- > 0;) stack.emplace_back(kids[k], depth + 1);
  }
  return out;
}

TEST(PdfNavigation, TaggedFilesAppendTheSameOutline) {
  // B jumps from level 1 to level 3 and its title holds parentheses and a non-ASCII letter, so the
  // comparison covers skipped levels as well as string escaping and encoding.
  PagedDocument doc = headings_document({{"A", 1, Smart<bool>::auto_(), true, std::nullopt, 0},
                                         {"B (\xC3\xA4)", 3, Smart<bool>::auto_(), true, std::nullopt, 1},
                                         {"C", 2, Smart<bool>::auto_(), true, std::nullopt, 1},
                                         {"D", 1, Smart<bool>::auto_(), true, std::nullopt, 2}},
                                        3);
  std::vector<uint8_t> tagged = export_ok(doc, PdfOptions::default_());
  EXPECT_EQ(run_tool(tagged, "qpdf --check").status, 0);
  std::vector<std::string> walked = outline_walk(export_ok(doc));
  // The outline root and the four headings.
  ASSERT_EQ(walked.size(), 5u);
  // The two spaces enclose the root's empty title. Its count takes in all four headings, nested
  // ones included.
  EXPECT_EQ(walked[0], "0  4 -");
  // B has no children and so no /Count, which reads as null. Its target is page index 1 at x = 20
  // and 841.8898 - (100 - 10) = 751.8898.
  EXPECT_EQ(walked[2], "2 B (\xC3\xA4) null 1 20 751.8898");
  EXPECT_EQ(outline_walk(tagged), walked);
}

TEST(PdfNavigation, DeepOutlinesNeedNoStack) {
  std::vector<HeadingSpec> specs;
  // Each heading is one level deeper than the last, so the outline is a single chain of 10,000
  // items. Code that recursed once per level would use that many stack frames.
  for (uint64_t level = 1; level <= 10000; ++level) specs.push_back({"H", level});
  PagedDocument doc = headings_document(specs);
  std::vector<uint8_t> pdf = export_ok(doc);
  Opened opened(pdf);
  QPDFObjectHandle outlines = opened.pdf.getRoot().getKey("/Outlines");
  EXPECT_EQ(outlines.getKey("/Count").getIntValue(), 10000);
  // The first item counts its descendants but not itself, hence one less than the root.
  EXPECT_EQ(outlines.getKey("/First").getKey("/Count").getIntValue(), 9999);
}

// --- Links --------------------------------------------------------------------------------------

FrameItem link_item(Destination dest, Size size = Size(Abs::pt(30), Abs::pt(10))) {
  // The size spans the clickable area, to the right and down from the point where the item is
  // pushed.
  return FrameItem{LinkItem{std::make_shared<const Destination>(std::move(dest)), size}};
}

TEST(PdfNavigation, LinksBecomeAnnotations) {
  std::vector<Frame> frames{a4(), a4(), a4()};
  // On page 3 a labelled heading (named destination) and an unlabelled one at y = 5pt.
  frames[2].push(Point(Abs::pt(40), Abs::pt(200)), FrameItem{Tag::start(heading_elem(1, "A", "target"))});
  frames[2].push(Point(), FrameItem{Tag::end(Location(u128{1}), 1)});
  frames[2].push(Point(Abs::pt(40), Abs::pt(5)), FrameItem{Tag::start(heading_elem(2, "B"))});
  frames[2].push(Point(), FrameItem{Tag::end(Location(u128{2}), 2)});

  Frame& f = frames[1];
  f.push(Point(Abs::pt(10), Abs::pt(20)), link_item(Destination::url("https://example.com/a?b=(c)")));
  f.push(Point(Abs::pt(10), Abs::pt(40)), link_item(Destination::position(PagedPosition{nz(1), Point()})));
  f.push(Point(Abs::pt(10), Abs::pt(60)), link_item(Destination::location(Location(u128{1}))));
  f.push(Point(Abs::pt(10), Abs::pt(80)), link_item(Destination::location(Location(u128{2}))));
  // No element has location 99, so this tests the fallback for a target that cannot be found.
  f.push(Point(Abs::pt(10), Abs::pt(100)), link_item(Destination::location(Location(u128{99}))));
  // A 20pt square turned by 45° about its corner at (100pt, 100pt).
  Frame turned = Frame::soft(Size(Abs::pt(20), Abs::pt(20)));
  turned.push(Point(), link_item(Destination::url("rotated"), Size(Abs::pt(20), Abs::pt(20))));
  GroupItem group(std::move(turned));
  // The rotation is about the group's own origin, which the push then puts at (100pt, 100pt). The
  // corners land at (0, 0), (14.14, 14.14), (0, 28.28) and (-14.14, 14.14) from there.
  group.transform = Transform::rotate(Angle::deg(45));
  f.push(Point(Abs::pt(100), Abs::pt(100)), FrameItem::group(std::move(group)));

  std::vector<Page> pages;
  for (Frame& frame : frames) pages.push_back(page_of(std::move(frame)));
  PagedDocument doc = document_of(std::move(pages));

  // Pages 2 and 3: the link to page 1 and the one the introspector cannot place (page 1) drop.
  PdfOptions options = untagged();
  // An empty upper end leaves the range open, so it runs to the last page.
  options.page_ranges = PageRanges({{nz(2), std::nullopt}});
  std::vector<uint8_t> pdf = export_ok(doc, options);
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  Opened opened(pdf);
  std::vector<std::string> annots = opened.annotations(0);
  // Six links were drawn and two of them drop. The others keep their drawing order, so index 1 is
  // the link to the labelled heading and index 3 the rotated one.
  ASSERT_EQ(annots.size(), 4u) << ::testing::PrintToString(annots);
  EXPECT_NE(annots[0].find("/URI (https://example.com/a?b=\\(c\\))"), std::string::npos) << annots[0];
  // The link covers y = 20 to 30 from the top, which becomes 841.8898 - 30 = 811.8898 and 841.8898
  // - 20 = 821.8898. The lower edge comes first.
  EXPECT_NE(annots[0].find("/Rect [ 10 811.8898 40 821.8898 ]"), std::string::npos) << annots[0];
  EXPECT_NE(annots[1].find("/Dest (target)"), std::string::npos) << annots[1];
  // 10pt above B would leave the page: the top.
  std::string page2 = std::to_string(opened.page(1).getObjectID()) + " 0 R /XYZ 40 841.8898 null";
  // B stands at y = 5, and 5 - 10 = -5 is raised to 0, giving the full page height. The x of 40 is
  // kept, and page index 1 of the file is the document's third page.
  EXPECT_NE(annots[2].find(page2), std::string::npos) << annots[2];
  // The rotated square's bounding box: x 100 - 14.14 .. 100 + 14.14, y 100 .. 128.28 downwards.
  EXPECT_NE(annots[3].find("/Rect [ 85.8579 713.6055 114.1421 741.8898 ]"), std::string::npos) << annots[3];
  // The export is untagged, so no annotation carries an alternative description.
  for (const std::string& a : annots) EXPECT_EQ(a.find("/Contents"), std::string::npos) << a;

  // The whole document: the unplaceable location goes to page 1's top-left corner.
  Opened whole(export_ok(doc));
  // With no page left out, the page with the links has index 1 and keeps all six. Index 1 is the
  // link to a fixed position and index 4 the one to location 99.
  std::vector<std::string> all = whole.annotations(1);
  ASSERT_EQ(all.size(), 6u);
  std::string page1 = std::to_string(whole.page(0).getObjectID()) + " 0 R /XYZ 0 841.8898 null";
  EXPECT_NE(all[1].find(page1), std::string::npos) << all[1];
  EXPECT_NE(all[4].find(page1), std::string::npos) << all[4];
}

// Two headings of one label: the name is the first's, and a link to the second goes to its place.
TEST(PdfNavigation, ALabelNamesItsFirstHeading) {
  std::vector<Frame> frames{a4(), a4(), a4()};
  // `at` serves as the heading's location and as the key of its end tag, so it must differ from
  // heading to heading.
  auto heading = [&](size_t page, uint64_t at, std::string_view label) {
    frames[page].push(Point(Abs::pt(40), Abs::pt(200)), FrameItem{Tag::start(heading_elem(at, "H", label))});
    frames[page].push(Point(), FrameItem{Tag::end(Location(u128{at}), at)});
  };
  heading(1, 1, "twice");
  heading(2, 2, "twice");
  heading(2, 3, "once");
  // The links go down the page in the order of the locations, so annotation i leads to location i
  // + 1.
  for (uint64_t at = 1; at <= 3; ++at)
    frames[0].push(Point(Abs::pt(10), Abs::pt(20.0 * at)), link_item(Destination::location(Location(u128{at}))));
  std::vector<Page> pages;
  for (Frame& frame : frames) pages.push_back(page_of(std::move(frame)));
  Opened opened(export_ok(document_of(std::move(pages)), untagged()));
  std::vector<std::string> annots = opened.annotations(0);
  ASSERT_EQ(annots.size(), 3u);
  EXPECT_NE(annots[0].find("/Dest (twice)"), std::string::npos) << annots[0];
  // A link by name would land on the first heading, on another page. The second one therefore
  // needs an explicit page and position.
  EXPECT_EQ(annots[1].find("/Dest ("), std::string::npos) << annots[1];
  EXPECT_NE(annots[1].find(std::to_string(opened.page(2).getObjectID()) + " 0 R /XYZ 40"), std::string::npos)
      << annots[1];
  EXPECT_NE(annots[2].find("/Dest (once)"), std::string::npos) << annots[2];
}

// Where the other documents of an output are: location 7 in "/docs/other file.html" at anchor
// "sec", location 8 in the document being written.
class OtherDocuments final : public EmptyIntrospector {
 public:
  // The pointers returned here and by path() refer to members, so they hold as long as this object
  // does. Null stands for a location this introspector does not know.
  const SharedString* link_anchor(Location location) const override {
    return location == Location(u128{7}) || location == Location(u128{8}) ? &m_anchor : nullptr;
  }
  const VirtualPath* path(Location location) const override {
    if (location == Location(u128{7})) return &m_other;
    return location == Location(u128{8}) ? &m_self : nullptr;
  }

 private:
  SharedString m_anchor{"sec"};
  VirtualPath m_other = VirtualPath::new_("/docs/other file.html").value();
  VirtualPath m_self = VirtualPath::new_("/docs/index.html").value();
};

TEST(PdfNavigation, LinksIntoOtherDocumentsBecomeRelativeUris) {
  Frame page = a4();
  page.push(Point(Abs::pt(10), Abs::pt(20)), link_item(Destination::location(Location(u128{7}))));
  page.push(Point(Abs::pt(10), Abs::pt(40)), link_item(Destination::location(Location(u128{8}))));
  PagedDocument doc = document_of({page_of(std::move(page))});
  // The resolver keeps a pointer to this object, which must therefore outlive the conversion.
  OtherDocuments others;
  // The path given is that of the document being written. It equals the path of location 8 and
  // shares a directory with that of location 7.
  LateLinkResolver resolver{&others, VirtualPath::new_("/docs/index.html").value()};
  auto pdf = pe::convert_document(doc, untagged(), {}, &resolver);
  ASSERT_TRUE(pdf.is_ok());
  Opened opened(pdf.value());
  std::vector<std::string> annots = opened.annotations(0);
  ASSERT_EQ(annots.size(), 2u);
  // Both files are in /docs, so the relative form is just the file name. Its space is
  // percent-encoded and the anchor follows the "#".
  EXPECT_NE(annots[0].find("/URI (other%20file.html#sec)"), std::string::npos) << annots[0];
  // One in this document stays a destination here: the top of the only page.
  EXPECT_NE(annots[1].find("/XYZ 0 841.8898 null"), std::string::npos) << annots[1];
}

// --- Page labels --------------------------------------------------------------------------------

Numbering pattern(std::string_view text) { return Numbering::pattern(Str(text)); }

std::string label_text(const std::optional<pw::PageLabel>& label) {
  if (!label) return "none";
  // Indexed by the numeric value of the style, so the order has to match the enum's. The first
  // entry stands for a label without a style.
  static const char* styles[] = {"-", "D", "r", "R", "a", "A"};
  return fmt::format("{}|{}|{}", styles[static_cast<int>(label->style)], label->prefix,
                     label->start ? std::to_string(*label->start) : "-");
}

TEST(PdfNavigation, PageLabelsFromNumberings) {
  struct Case {
    std::string_view pattern;
    uint64_t number;
    std::string_view expected;
  };
  // Results read style|prefix|start. A PDF label has a prefix but no suffix, so "i." and "(1)" are
  // spelled out whole in the prefix, without style or start. The letter "a" keeps its style up to
  // 26 and is spelled out from 27, where PDF goes on with doubled letters. Zero gives no start
  // value, since PDF requires one of at least 1.
  const Case cases[] = {
      {"1", 5, "D||5"},   {"No. 1", 5, "D|No. |5"}, {"i.", 3, "-|iii.|-"}, {"a", 27, "-|aa|-"},
      {"a", 26, "a||26"}, {"1/1", 4, "D||4"},       {"1", 0, "D||-"},      {"a", 0, "a||-"},
      {"I", 4, "R||4"},   {"(1)", 2, "-|(2)|-"},    {"*", 100000, "-||-"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(label_text(pe::generate_page_label(pattern(c.pattern), c.number)), c.expected) << c.pattern;
}

TEST(PdfNavigation, PageLabelsOfTheExport) {
  Func numbering = test_support::library().global().scope().get("numbering")->value().as<Func>();
  std::vector<Page> five;
  for (int i = 0; i < 5; ++i) {
    Page page = page_of(a4());
    page.numbering = Numbering::func(numbering);
    // Numbers from 10 on differ from the page positions, so the results show which of the two was
    // used.
    page.number = 10 + i;
    five.push_back(std::move(page));
  }
  // Numbered by a function: no label of its own; skipped pages give the position, one range for
  // the pages that count on.
  PdfOptions middle = untagged();
  middle.page_ranges = PageRanges({{nz(2), nz(3)}});
  // The pages are passed without a move, since the exports further down use and change them again.
  Opened ranged(export_ok(document_of(five), middle));
  // The start is 2, the position in the document, and not the page's own number 11. Page 3 counts
  // on from it and needs no entry.
  EXPECT_EQ(ranged.pdf.getRoot().getKey("/PageLabels").unparse(), "<< /Nums [ 0 << /S /D /St 2 >> ] >>");
  Opened whole(export_ok(document_of(five)));
  EXPECT_TRUE(whole.pdf.getRoot().getKey("/PageLabels").isNull());

  // A new range where the style, the prefix or the count changes.
  five[0].numbering = pattern("i");
  // Index 1 keeps the function numbering, which sets it between two patterns.
  for (size_t i : {2, 3, 4}) five[i].numbering = pattern("No. 1");
  five[4].number = 20;
  Opened numbered(export_ok(document_of(five)));
  // Index 1 needs an empty label, or the roman range would run on over it. Index 3 has number 13,
  // follows 12 and adds no entry, while index 4 has 20 where 14 would continue, so it opens a
  // range with the same style and prefix.
  EXPECT_EQ(numbered.pdf.getRoot().getKey("/PageLabels").unparse(),
            "<< /Nums [ 0 << /S /r /St 10 >> 1 << >> 2 << /P (No. ) /S /D /St 12 >> 4 << /P (No. ) /S /D /St 20 >> ] >>");
}

// --- Metadata -----------------------------------------------------------------------------------

Datetime date_of(int32_t y, uint8_t m, uint8_t d) { return *Datetime::from_ymd(y, m, d); }

// Calls the metadata step directly on a document without pages, so the fields can be compared
// before they are written to a file.
pw::Metadata metadata_of(const DocumentInfo& info, const PdfOptions& options,
                         std::optional<Locale> language = std::nullopt) {
  PagedDocument doc = PagedDocument::new_(SharedVec<Page>(), info);
  pe::ExportContext ec{doc, options, {}, 0, {}, 0, {}, {}, {}, {}, nullptr};
  return pe::document_metadata(ec, language);
}

std::string date_text(const std::optional<pw::Date>& d) {
  if (!d) return "none";
  // Parts are not padded: 9 March prints as "3-9". The time and the offset appear just when they
  // are set, so a missing one shows in the comparison.
  std::string out = fmt::format("{}-{}-{}", d->year, d->month, d->day);
  if (d->time) out += fmt::format(" {}:{}:{}", (*d->time)[0], (*d->time)[1], (*d->time)[2]);
  if (d->offset) out += fmt::format(" {:+}:{}", d->offset->first, d->offset->second);
  return out;
}

TEST(PdfNavigation, MetadataLanguageCreatorAndDates) {
  DocumentInfo info;
  PdfOptions options = untagged();
  pw::Metadata plain = metadata_of(info, options);
  EXPECT_EQ(plain.language, "en");
  EXPECT_FALSE(plain.right_to_left);
  EXPECT_EQ(plain.creator, "Runel 0.15.0");
  EXPECT_EQ(date_text(plain.creation_date), "none");  // automatic, no timestamp

  EXPECT_TRUE(metadata_of(info, options, Locale{Lang::parse("he").value(), std::nullopt}).right_to_left);
  // The three-letter code goes into the language tag as given, joined with the region, but does
  // not set the right-to-left flag as "he" does.
  pw::Metadata three = metadata_of(info, options, Locale{Lang::parse("heb").value(), Region::parse("IL").value()});
  EXPECT_FALSE(three.right_to_left);
  EXPECT_EQ(three.language, "heb-IL");

  Time noon{12, 30, 15, 0};
  // The offset of 25 hours and 70 minutes is out of range on purpose; it is limited to 23:59, hour
  // and minute separately.
  options.timestamp = PdfTimestamp{Datetime::datetime(*date_of(2024, 3, 9).date_part(), noon), false, 25, 70};
  EXPECT_EQ(date_text(metadata_of(info, options).creation_date), "2024-3-9 12:30:15 +23:59");
  // The flag takes precedence over the offset fields, which still hold 25 and 70.
  options.timestamp->utc = true;
  EXPECT_EQ(date_text(metadata_of(info, options).creation_date), "2024-3-9 12:30:15 +0:0");
  // A timestamp with a time but no date cannot give a creation date.
  options.timestamp->datetime = Datetime::time(noon);
  EXPECT_EQ(date_text(metadata_of(info, options).creation_date), "none");

  info.date = Smart<std::optional<Datetime>>::custom(std::nullopt);
  EXPECT_EQ(date_text(metadata_of(info, options).creation_date), "none");
  // A negative year has no form in a PDF date, so the field is dropped.
  info.date = Smart<std::optional<Datetime>>::custom(date_of(-5, 1, 1));
  EXPECT_EQ(date_text(metadata_of(info, options).creation_date), "none");
  // The document's own date replaces the timestamp. It has no time, so neither a time nor an
  // offset follows.
  info.date = Smart<std::optional<Datetime>>::custom(date_of(2020, 12, 31));
  EXPECT_EQ(date_text(metadata_of(info, options).creation_date), "2020-12-31");

  options.creator = PdfCreator{PdfCreator::Kind::None, {}};
  EXPECT_EQ(metadata_of(info, options).creator, std::nullopt);
  options.creator = PdfCreator{PdfCreator::Kind::Custom, "My Tool 1"};
  EXPECT_EQ(metadata_of(info, options).creator, "My Tool 1");
}

// Without an identifier of the user's, the file's follows its content: equal documents get equal
// pairs, different ones different, in every output form, and the placeholder never stays.
TEST(PdfNavigation, FileIdentifierFollowsTheContent) {
  // The title is all that differs between two calls with the same options, so a change in the
  // identifier comes from the content.
  auto id_of = [](const char* title, const PdfOptions& options) {
    DocumentInfo info;
    info.title = Str(title);
    Opened opened(export_ok(PagedDocument::new_(SharedVec<Page>(), info), options));
    QPDFObjectHandle id = opened.pdf.getTrailer().getKey("/ID");
    EXPECT_TRUE(id.isArray() && id.getArrayNItems() == 2);
    return id.isArray() ? id.getArrayItem(0).getStringValue() + "|" + id.getArrayItem(1).getStringValue() : "";
  };
  // qpdf's fixed identifier, which the writer stamps over.
  const std::string placeholder("\x31\x41\x59\x26\x53\x58\x97\x93\x23\x84\x62\x64\x33\x83\x27\x95", 16);
  PdfOptions tagged;
  PdfOptions readable = untagged();
  readable.readable_output = true;
  for (const PdfOptions& options : {untagged(), tagged, readable}) {
    std::string a = id_of("A", options);
    EXPECT_EQ(a, id_of("A", options));
    EXPECT_NE(a, id_of("B", options));
    // Two identifiers of 16 bytes and the "|" between them make 33. The second one therefore
    // starts at 17 in the last check.
    ASSERT_EQ(a.size(), 33u);
    EXPECT_NE(a.substr(0, 16), placeholder);
    EXPECT_EQ(a.substr(0, 16), a.substr(17));
  }
}

TEST(PdfNavigation, MetadataReachesInfoAndXmp) {
  DocumentInfo info;
  // Quotes, the end of a CDATA section, controls, an unpaired right-to-left mark and astral text.
  const std::string title = "\"Q\" & 'q' ]]> <x> \x01\t\r\n \u200F end \U0001F600 \xC3\xA9";
  info.title = Str(title);
  info.author = {Str("Ann <a@b>"), Str("Bo\u00DF")};
  info.keywords = {Str("one, two"), Str("]]>")};
  info.description = Str("plain");
  // Set together with a timestamp from 2000, so the dates checked below show that the document's
  // date wins.
  info.date =
      Smart<std::optional<Datetime>>::custom(Datetime::datetime(*date_of(2024, 3, 9).date_part(), Time{8, 5, 0, 0}));
  PagedDocument doc = PagedDocument::new_(SharedVec<Page>(), info);
  PdfOptions options = untagged();
  options.document_id = "my-id";
  options.timestamp = PdfTimestamp{date_of(2000, 1, 1), true, 0, 0};
  for (bool readable : {false, true}) {
    options.readable_output = readable;
    std::vector<uint8_t> pdf = export_ok(doc, options);
    Opened opened(pdf);
    EXPECT_EQ(opened.info("/Title"), title);
    EXPECT_EQ(opened.info("/Author"), "Ann <a@b>, Bo\u00DF");
    EXPECT_EQ(opened.info("/Keywords"), "one, two, ]]>");
    EXPECT_EQ(opened.info("/Subject"), "plain");
    // No offset follows, although the timestamp is in UTC: the document's date comes without a
    // time zone.
    EXPECT_EQ(opened.info("/CreationDate"), "D:20240309080500");
    EXPECT_EQ(opened.pdf.getTrailer().getKey("/ID").getArrayItem(0).getStringValue(), "my-id");
    EXPECT_EQ(opened.pdf.getRoot().getKey("/Lang").getUTF8Value(), "en");

    // Well-formed, and the same texts but for what XML cannot hold (U+0001).
    std::string xmp = opened.xmp();
    // The parser fails on XML that is not well-formed, which leaves no matching output. It reads
    // the first child of each list item, so a text split into several nodes would come out short.
    // It also turns a raw carriage return into a line feed, so the title's "\r" survives only when
    // written as a character reference.
    std::string parsed = run_tool(std::vector<uint8_t>(xmp.begin(), xmp.end()),
                                  "python3 -c \"import sys, xml.dom.minidom as m; d = m.parse(sys.argv[1]); "
                                  "print('|'.join(e.firstChild.data if e.firstChild else '' for e in "
                                  "d.getElementsByTagName('rdf:li')), end='')\"")
                             .output;
    std::string expected_title = title;
    expected_title.erase(expected_title.find('\x01'), 1);
    // The items come in the order title, authors, description, keywords, language. Authors and
    // keywords are separate entries here but joined with ", " in the Info dictionary.
    EXPECT_EQ(parsed, expected_title + "|Ann <a@b>|Bo\u00DF|plain|one, two|]]>|en") << xmp;
    EXPECT_NE(xmp.find("<xmp:CreateDate>2024-03-09T08:05:00</xmp:CreateDate>"), std::string::npos) << xmp;
  }

  // A timestamp's offset is written with the date.
  DocumentInfo automatic;
  options.timestamp =
      PdfTimestamp{Datetime::datetime(*date_of(2024, 3, 9).date_part(), Time{8, 5, 0, 0}), false, -5, 30};
  Opened stamped(export_ok(PagedDocument::new_(SharedVec<Page>(), automatic), options));
  // The Info dictionary has PDF's form of the offset, with apostrophes, and the XMP packet the ISO
  // form -05:30. The sign belongs to the hour, while the minutes are given without one.
  EXPECT_EQ(stamped.info("/CreationDate"), "D:20240309080500-05'30'");
  EXPECT_NE(stamped.xmp().find("2024-03-09T08:05:00-05:30"), std::string::npos);

  info.locale = Smart<Locale>::custom(Locale{Lang::parse("ar").value(), std::nullopt});
  Opened arabic(export_ok(PagedDocument::new_(SharedVec<Page>(), info), options));
  EXPECT_EQ(arabic.pdf.getRoot().getKey("/ViewerPreferences").unparse(), "<< /Direction /R2L >>");
}

// --- Writer errors ------------------------------------------------------------------------------

std::vector<std::string> texts_of(const CompilerDiagnostic& d) {
  // The message comes first and the hints follow in order, so one comparison checks their wording,
  // order and number.
  std::vector<std::string> out{std::string(d.message.view())};
  for (const auto& hint : d.hints) out.emplace_back(hint.text.view());
  return out;
}

TEST(PdfNavigation, WriterErrorsBecomeDiagnostics) {
  using V = std::vector<std::string>;
  // A line of 8,192 glyphs, each moved off its advance, at PDF 1.4.
  FontInstance font = instance(libertinus(false));
  // One glyph more than the 8,191 elements that an array may hold.
  std::string text(8192, 'x');
  // A copy of a normal run, which keeps the font and size while the text and glyphs are replaced.
  auto line = std::make_shared<TextItem>(*run(font, "x"));
  line->text = SharedString(text);
  line->glyphs.clear();
  line->set_exact_advances({});
  const std::shared_ptr<const TextItem> x = run(font, "x");
  for (uint16_t i = 0; i < 8192; ++i) {
    TextGlyph g = x->glyphs[0];
    g.range = {i, static_cast<uint16_t>(i + 1)};
    line->glyphs.push_back(g);
    // The extra 0.01em makes each advance differ from the font's width, so each glyph needs its
    // own adjustment in the text array. With normal advances the glyphs could share one string and
    // the array would stay short. The glyph has to be pushed first, as the advance is set by its
    // index.
    line->set_advance(i, Em(x->advance_of(0).get() + 0.01));
  }
  Frame frame = a4();
  frame.push(Point(Abs::pt(10), Abs::pt(10)), FrameItem{*line});
  PagedDocument doc = document_of({page_of(frame)});
  PdfOptions old = untagged();
  old.configuration = PdfConfiguration::build(false, std::nullopt, PdfVersion::V1_4).value();
  auto result = runel_pdf::pdf(doc, old);
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(texts_of(result.error()[0]),
            (V{"a PDF array is longer than 8191 elements", "set the PDF version to PDF 1.5 or later",
               "this can happen if you have a very long text in a single line"}));
  // The same line passes with the default version, which shows that the limit depends on the
  // version.
  EXPECT_TRUE(runel_pdf::pdf(doc, untagged()).is_ok());

  PagedDocument empty = document_of({});
  PdfOptions options = untagged();
  pe::ExportContext ec{empty, options, {}, 0, {}, 0, {}, {}, {}, {}, nullptr};
  // Builds a writer error by hand, so that kinds which are hard to provoke with a document can be
  // tested too. The limit matters for the Limit kind, and the location is a raw span or empty.
  auto diag = [&](pw::WriterError::Kind kind, pw::WriterError::Limit limit = {}, std::optional<uint64_t> at = {}) {
    pw::WriterError error;
    error.kind = kind;
    error.limit = limit;
    error.location = at;
    Diagnostics d = pe::writer_error_diagnostics(error, ec);
    EXPECT_EQ(d.size(), 1u);
    return d[0];
  };
  using K = pw::WriterError::Kind;
  using L = pw::WriterError::Limit;
  EXPECT_EQ(texts_of(diag(K::Limit, L::Dictionary)),
            (V{"a PDF dictionary has more than 4095 entries", "set the PDF version to PDF 1.5 or later",
               "alternatively, try reducing the complexity of your document"}));
  // The number limit has just the version hint, unlike the array and dictionary limits, which add
  // advice about the document.
  EXPECT_EQ(texts_of(diag(K::Limit, L::Number)), (V{"a PDF floating point number is larger than the allowed limit",
                                                    "set the PDF version to PDF 1.5 or later"}));
  EXPECT_EQ(texts_of(diag(K::DuplicateNamedDestination)),
            (V{"duplicate named destination", "please report this as a bug"}));
  // The writer carries a location as a plain integer. Passing the raw value in and comparing the
  // diagnostic's span checks that it is turned back into the same source position.
  Span at = Span::from_number(FileId::from_raw(3), 7);
  CompilerDiagnostic dup = diag(K::DuplicateTagId, {}, at.raw());
  EXPECT_EQ(texts_of(dup), (V{"duplicate tag id", "please report this as a bug"}));
  EXPECT_EQ(dup.span, DiagSpan::from(at));
  EXPECT_EQ(texts_of(diag(K::UnknownTagId)), (V{"unknown tag id", "please report this as a bug"}));
}

}  // namespace navigation_test
}  // namespace runel::pdf_test
