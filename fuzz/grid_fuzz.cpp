// Bytes as a small grid document: the page height, the column and row tracks, the gutters, then
// cells with spans, a breakable flag and a rectangle's height, headers and footers holding one,
// and lines, alternately as a grid and a table.
// It is compiled, laid out and exported with tags: the layout gives pages or diagnostics, every
// frame and position is finite, the page count stays within what the rows can need, and the PDF
// reads back with as many pages.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qpdf_read_back.h"
#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/layout/pages.h"
#include "runel/memo/eviction.h"
#include "runel/pdf/pdf.h"

namespace {

constexpr size_t kMaxInput = 256;
constexpr size_t kMaxCells = 40;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool done() const { return m_pos >= m_size; }
  uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

const runel::Library& library() {
  static const runel::Library* const kLibrary = new runel::Library(runel::default_library());
  return *kLibrary;
}

// A track: automatic, a length (now and then a huge one), a fraction or a ratio.
std::string track(uint8_t b) {
  switch (b % 5) {
    case 0: return "auto";
    case 1: return std::to_string(b / 5) + "pt";
    case 2: return std::to_string(1 + b / 64) + "fr";
    case 3: return std::to_string(b / 3) + "%";
    default: return b & 0x80 ? "1e300pt" : "0pt";
  }
}

std::string tracks(Input& in, size_t count) {
  std::string out = "(";
  for (size_t i = 0; i < count; i++) out += track(in.byte()) + ", ";
  return out + ")";
}

bool finite_frames(const runel::Frame& frame) {
  if (!frame.width().is_finite() || !frame.height().is_finite()) return false;
  for (const runel::FrameEntry& entry : frame.items()) {
    if (!std::isfinite(entry.first.x.to_raw()) || !std::isfinite(entry.first.y.to_raw())) return false;
    if (const runel::GroupItem* group = entry.second.as_group(); group && !finite_frames(group->frame)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  Input in(data, size);
  uint8_t head = in.byte();
  bool table = head & 1;
  size_t columns = 1 + (head >> 1) % 4;
  size_t rows = (head >> 3) % 4;
  double page_height = 20 + in.byte();
  std::string prefix = table ? "table" : "grid";
  std::string text = "#set page(width: 200pt, height: " + std::to_string(page_height) + "pt, margin: 0pt)\n";
  text += "#" + prefix + "(columns: " + tracks(in, columns);
  if (rows > 0) text += ", rows: " + tracks(in, rows);
  uint8_t gutter = in.byte();
  if (gutter & 1) text += ", row-gutter: " + track(gutter >> 1);
  if (gutter & 2) text += ", column-gutter: " + track(gutter >> 2);
  size_t cells = 0;
  auto cell = [&](uint8_t shape, uint8_t height) {
    // Spans wider than the grid only fail; most stay within it.
    return prefix + ".cell(rowspan: " + std::to_string(1 + shape % 4) + ", colspan: " +
           std::to_string(1 + (shape >> 2) % 3 % columns) + ", breakable: " + (shape & 0x10 ? "false" : "auto") +
           ", rect(width: 5pt, height: " + std::to_string(height) + "pt))";
  };
  while (!in.done() && cells < kMaxCells) {
    uint8_t shape = in.byte();
    uint8_t height = in.byte();
    switch (shape >> 5) {
      // A header or footer of the next cell, repeating or not; a footer that is not last fails.
      case 6:
      case 7: {
        std::string kind = shape >> 5 == 6 ? ".header(level: " + std::to_string(1 + shape % 3) + ", " : ".footer(";
        text += ", " + prefix + kind + "repeat: " + (shape & 8 ? "false" : "true") + ", " +
                cell(static_cast<uint8_t>(shape & 0x1f), height) + ")";
        break;
      }
      // A line, its ends now and then past the grid, its stroke now and then erasing.
      case 5: {
        bool horizontal = shape & 1;
        std::string stroke = shape & 2 ? "none" : std::to_string(1 + height % 4) + "pt";
        text += ", " + prefix + (horizontal ? ".hline(y: " : ".vline(x: ") + std::to_string(height % 6) +
                ", start: " + std::to_string((shape >> 2) % 3) + ", end: " + (shape & 0x10 ? "none" : std::to_string(height % 9 + 1)) +
                ", stroke: " + stroke + ")";
        break;
      }
      default: text += ", " + cell(shape, height);
    }
    cells++;
  }
  text += ")\n";

  runel::MemoryWorld world(library(), "main.rnl", text);
  world.add_builtin_fonts();
  runel::Source source = world.source(world.main()).release_value();
  runel::Sink sink;
  runel::TraceTarget no_target;
  runel::SourceResult<runel::Module> module = runel::eval(world, library(), no_target, sink, runel::Route::root(), source);
  if (module.is_ok()) {
    runel::Route route = runel::Route::root();
    runel::Engine engine{sink, route, runel::routines(), &world, nullptr, nullptr, &library()};
    runel::Styles root;
    runel::SourceResult<runel::PagedDocument> document =
        runel::create(engine, module.value().content(), runel::StyleChain(root));
    if (document.is_ok()) {
      const runel::PagedDocument& doc = document.value();
      for (const runel::Page& page : doc.pages) {
        if (!finite_frames(page.frame)) std::abort();
      }
      // Each child's rectangle, at most 255pt, breaks over at most that many pages of 20pt; a
      // header or footer that fits no page gives each row a page of its own.
      if (doc.pages.size() > 2 + (cells + 1) * 14) std::abort();
      runel::PdfOptions options;
      auto pdf = runel::runel_pdf::pdf(doc, options);
      if (pdf.is_ok()) {
        auto read = fuzz_read_back::read_back(pdf.value().data(), pdf.value().size());
        if (!read || read->pages != doc.pages.size()) std::abort();
      }
    }
  }
  runel::memo::evict(1);
  return 0;
}
