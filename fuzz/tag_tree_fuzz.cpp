// Bytes as start and end tags of a few element kinds (lists, outlines, figures, tables and grids
// among them), with shapes, text and link items between them, overlapping as they come, with
// frames placed elsewhere of either mode, spread over pages and exported tagged, under PDF/UA-1
// when the input starts with 0xff: the export yields a file or diagnostics, a tree that was built
// is always replayed completely while drawing, no group is resolved twice, every text sequence has
// its element, every annotation placeholder is filled once and every tagged annotation is its
// Link's child.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runel/layout/paged_document.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/grid.gen.h"
#include "runel/library/gen/layout/hide.gen.h"
#include "runel/library/gen/model/emph.gen.h"
#include "runel/library/gen/model/figure.gen.h"
#include "runel/library/gen/model/list.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/model/outline.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/model/strong.gen.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/layout/destination.h"
#include "runel/library/model/heading.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/text_item.h"
#include "runel/library/visualize/shape.h"
#include "runel/pdf/pdf.h"
#include "runel/pdf/standards.h"
// The conversion itself, so that the tag tree is built from these hand-made pages directly.
#include "convert.h"
#include "qpdf_read_back.h"

using namespace runel;

namespace {

// Kind 5 is split by the location's bits into headings, the parts of lists, link markers, outline
// bodies and entries of three levels (the third far past the nesting cap), figures and captions,
// tables, grids and their cells, so that their groups meet in any order and nesting.
// Tables and grids of 2 x 2 cells (the table's first row a header for some locations), and cells
// at positions and spans from the location, some past the grid, some repeated; variant 2 is a
// table cell without x.
Content grid_part(unsigned kind, unsigned variant) {
  bool table = kind < 2;
  if (kind % 2 == 0) {
    CellGrid grid;
    grid.cols.assign(2, Sizing::auto_());
    grid.rows.assign(2, Sizing::auto_());
    for (int i = 0; i < 4; ++i)
      grid.entries.emplace_back(Cell{Content(), std::nullopt, *NonZero<uint64_t>::make(1),
                                     *NonZero<uint64_t>::make(1), {}, {}, true});
    if (variant == 1) grid.headers.push_back(Repeatable<Header>{Header{0, 1, 1, false}, true});
    SharedCellGrid shared{Arc<CellGrid>::make(std::move(grid))};
    if (!table) {
      GridElem g;
      g.grid = shared;
      return pack(std::move(g));
    }
    TableElem t;
    t.grid = shared;
    return pack(std::move(t));
  }
  auto place = [&](auto cell) {
    if (variant != 2) cell.x = Smart<uint64_t>::custom(variant);
    cell.y = Smart<uint64_t>::custom(variant % 2);
    cell.rowspan = *NonZero<uint64_t>::make(1 + variant % 2);
    cell.colspan = *NonZero<uint64_t>::make(variant == 0 ? 2 : 1);
    cell.is_repeated = variant == 1;
    return pack(std::move(cell));
  };
  return table ? place(TableCell{}) : place(GridCell{});
}

Content list_part(unsigned at) {
  if (at == 31) return grid_part(1, 2);
  if (at % 15 >= 11) return grid_part(at % 15 - 11, at / 15);
  switch (at % 11) {
    case 7: return PdfMarkerTag::OutlineBody(Content());
    case 8: {
      uint64_t level = at / 11 == 2 ? 1000000 : at / 11 + 1;
      return pack(OutlineEntry{*NonZero<uint64_t>::make(level), Content(), {}});
    }
    case 9: {
      FigureElem figure;
      if (at / 11 == 1) figure.alt = std::optional<Str>(Str("alt"));
      return pack(std::move(figure));
    }
    case 10: return pack(FigureCaption{});
    case 6: return pack(LinkMarker{Content::empty(), SharedString("alt")});
    case 1: return pack(ListElem{});
    case 2: return PdfMarkerTag::ListItemLabel(Content());
    case 3: return PdfMarkerTag::ListItemBody(Content());
    case 4: return PdfMarkerTag::TermsItemLabel(Content());
    case 5: return PdfMarkerTag::TermsItemBody(Content());
    default: {
      HeadingElem heading;
      heading.body = Content::empty();
      return pack(std::move(heading));
    }
  }
}

Content element(unsigned kind, unsigned at) {
  switch (kind) {
    case 0: return pack(ParElem{});
    case 1: return pack(StrongElem{});
    case 2: return pack(EmphElem{});
    case 3: return pack(HideElem{});
    case 4: {
      ArtifactElem artifact;
      artifact.kind = ArtifactKind::Background;
      return pack(std::move(artifact));
    }
    default: return list_part(at);
  }
}

// A run of three glyphs, in English or German.
std::shared_ptr<const TextItem> text_run(bool german) {
  static const FontInstance font = [] {
    std::ifstream in(std::string(RUNEL_ASSET_FONTS) + "/LibertinusSerif-Regular.otf", std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Font::new_(Bytes::from_vec(std::move(data)), 0)->instantiate(FontVariant{}, Abs::pt(10), {});
  }();
  Lang lang = german ? Lang{{'d', 'e', ' '}, 2} : Lang::english();
  auto item = std::make_shared<TextItem>(TextItem{font, Abs::pt(10), Paint(Color(ProcessColor::luma(0))), lang,
                                                  std::nullopt, SharedString("abc"), {}});
  for (uint16_t i = 0; i < 3; ++i) {
    TextGlyph g;
    g.id = static_cast<uint16_t>(i + 1);
    g.range = {i, static_cast<uint16_t>(i + 1)};
    item->glyphs.push_back(g);
    item->set_advance(i, Em(0.5));
  }
  return item;
}

// The export's outcome: "" for a file, else the first message.
std::string probe(const uint8_t* data, size_t size, bool ua) {
  // Each byte: the low three bits choose start (0-5: the kinds above), end (6) or (7) a shape, a
  // page break, text, a link item or a frame placed elsewhere; the high five bits the element's
  // location (and for 5 its kind). Tags overlap as they come.
  SharedVec<Page> pages;
  Page page;
  page.frame = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
  // Frames placed elsewhere being filled, innermost last, with the element they belong to.
  std::vector<std::pair<Frame, GroupParent>> placed;
  auto target = [&]() -> Frame& { return placed.empty() ? page.frame : placed.back().first; };
  auto close_placed = [&] {
    auto [frame, parent] = std::move(placed.back());
    placed.pop_back();
    frame.set_parent(parent);
    target().push_frame(Point(), std::move(frame));
  };
  for (size_t i = 0; i < size; ++i) {
    unsigned op = data[i] & 7, at = data[i] >> 3;
    if (op < 6) {
      uint64_t location = at + 1;
      target().push(Point(), FrameItem{Tag::start(element(op, at).located(Location(u128{location})))});
    } else if (op == 6) {
      target().push(Point(), FrameItem{Tag::end(Location(u128{at + 1}), at + 1)});
    } else if (at % 8 == 1) {
      // Opens a frame of the element at (at >> 3) + 1, inheriting or not by the top bit; or,
      // with an odd one, ends the innermost.
      if (!placed.empty() && (at >> 3) % 2 == 1) {
        close_placed();
      } else {
        placed.emplace_back(Frame::soft(Size(Abs::pt(50), Abs::pt(20))),
                            GroupParent{Location(u128{(at >> 3) + 1}), static_cast<uint8_t>(at >> 4)});
      }
    } else if (!placed.empty()) {
      target().push(Point(), FrameItem{*text_run(at % 2 == 1)});
    } else if (at % 8 == 5) {
      static const auto dest = std::make_shared<const Destination>(Destination::url(SharedString("https://a.org")));
      page.frame.push(Point(Abs::pt(at), Abs::pt(at)), FrameItem{LinkItem{dest, Size(Abs::pt(10), Abs::pt(5))}});
    } else if (at % 4 == 2 || at % 4 == 3) {
      page.frame.push(Point(), FrameItem{*text_run(at % 4 == 3)});
    } else {
      Shape rect{Geometry::rect(Size(Abs::pt(at), Abs::pt(5))), Paint(Color(ProcessColor::luma(0))),
                 FillRule::NonZero, std::nullopt};
      page.frame.push(Point(), FrameItem{std::move(rect)});
      if (at % 4 == 0) {
        pages.push(std::move(page));
        page = Page();
        page.frame = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
      }
    }
  }
  while (!placed.empty()) close_placed();
  pages.push(std::move(page));
  // A title, so that PDF/UA-1's validation lets the files through to be read back.
  DocumentInfo info;
  info.title = Str("Fuzzed");
  PagedDocument document = PagedDocument::new_(std::move(pages), std::move(info));
  PdfOptions options = PdfOptions::default_();
  if (ua) options.configuration = PdfConfiguration::build(true, std::nullopt, std::nullopt).value();
  auto pdf = runel::pdf_export::convert_document(document, options, {}, nullptr);
  if (pdf.is_ok()) {
    auto read = fuzz_read_back::read_back(pdf.value().data(), pdf.value().size());
    if (!read || read->unowned > 0 || read->unresolved_annotations > 0) abort();
    return "";
  }
  return std::string(pdf.error()[0].message.view());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  bool ua = size > 0 && data[0] == 0xff;
  std::string message = ua ? probe(data + 1, size - 1, true) : probe(data, size, false);
  // The builder and the replay agree on every tree the builder accepts.
  if (message.find("traversal") != std::string::npos || message.find("replay") != std::string::npos) abort();
  // No group is reached twice. Logical parents that loop are refused while building, so the
  // drawing pass never walks a loop.
  if (message.find("attached twice") != std::string::npos ||
      message.find("group parents form a cycle") != std::string::npos)
    abort();
  // Each placeholder is filled exactly once, before the tree is resolved.
  if (message.find("annotation to be uninitialized") != std::string::npos ||
      message.find("annotation placeholder") != std::string::npos)
    abort();
  return 0;
}
