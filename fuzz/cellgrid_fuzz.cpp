// Grids and tables from arbitrary bytes: the first bytes pick the family, the column count and the
// gutters, every following pair of bytes one child (a cell with or without a position and spans, a
// line, or a header or footer holding the next few children). Resolution may fail with a message;
// a grid it returns must keep its invariants: whole rows of entries, every cell's span merged into
// it and covered by nothing else, and the track counts the entries need.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <variant>
#include <vector>

#include "runel/compiler/library.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/grid.gen.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/layout/cell_grid.h"

namespace {

// Aborting, unlike assert, also stops builds that define NDEBUG, and the fuzzer records an abort
// as a crash with its input.
void check(bool condition) {
  if (!condition) std::abort();
}

// Reads past the end give 0 rather than failing, so a child cut off by the end of the input is
// still built. Loops must therefore stop on more(), not on a value.
struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  bool more() const { return pos < size; }
  uint8_t next() { return pos < size ? data[pos++] : 0; }
};

// Every track gets the same default sizing, because only the number of tracks matters to the
// checks below.
runel::TrackSizings tracks(size_t count) {
  return runel::TrackSizings(std::vector<runel::Sizing>(count, runel::Sizing(runel::Rel<runel::Length>())));
}

// Two of the six residues of kind give lines and the other four give cells. The same byte also
// supplies the cell's flag bits, so type and flags are not independent.
template <class Cell, class HLine, class VLine>
runel::Content item(Bytes& in) {
  uint8_t kind = in.next();
  uint8_t arg = in.next();
  // Yields 0 to 5. With at most 5 columns, an explicit column of 5 is always out of range, so
  // error paths are reached as well as valid placements.
  auto small = [](uint8_t b) { return static_cast<uint64_t>(b % 6); };
  switch (kind % 6) {
    case 0: {
      HLine line;
      // An arg of 0x41 has bit 0 set and 0x41 >> 1 = 32, 32 % 6 = 2, so the line sits at y = 2,
      // with the bottom position.
      if (arg & 1) line.y = runel::Smart<uint64_t>::custom(small(arg >> 1));
      if (arg & 0x40) line.position = runel::OuterVAlignment::Bottom;
      return runel::pack(std::move(line));
    }
    case 1: {
      VLine line;
      if (arg & 1) line.x = runel::Smart<uint64_t>::custom(small(arg >> 1));
      if (arg & 0x40) line.position = runel::OuterHAlignment::End;
      return runel::pack(std::move(line));
    }
    default: {
      Cell cell;
      cell.body = runel::Content::empty();
      // The bits of arg are shared between the fields. Kind 0x38 with arg 0xC9 (201) gives x = 201
      // % 6 = 3, y = 25 % 6 = 1 and colspan 1 + 3 = 4, which overruns even five columns.
      if (kind & 0x08) cell.x = runel::Smart<uint64_t>::custom(small(arg));
      if (kind & 0x10) cell.y = runel::Smart<uint64_t>::custom(small(arg >> 3));
      if (kind & 0x20) cell.colspan = *runel::NonZero<uint64_t>::make(1 + (arg >> 6));
      if (kind & 0x40) cell.rowspan = *runel::NonZero<uint64_t>::make(1 + (arg >> 6));
      // Runs after the small y so that it replaces it. A row of 2^62 times four columns already
      // wraps 64 bits, which tests the size arithmetic of the resolver.
      if (kind & 0x80) cell.y = runel::Smart<uint64_t>::custom(uint64_t{1} << 62);
      return runel::pack(std::move(cell));
    }
  }
}

template <class Elem, class Child, class Item, class Cell, class Header, class Footer, class HLine, class VLine>
runel::Content build(Bytes& in) {
  Elem elem;
  uint8_t shape = in.next();
  elem.columns = tracks(1 + shape % 5);
  if (shape & 0x10) elem.column_gutter = tracks(1);
  if (shape & 0x20) elem.row_gutter = tracks(1);
  // Bit 7 only counts when bit 6 is set: one explicit row without it, five with it.
  if (shape & 0x40) elem.rows = tracks(1 + (shape >> 7) * 4);
  std::vector<Child> children;
  while (in.more()) {
    // Only peeks, since a byte that opens no header or footer must still be read by item() as its
    // kind.
    uint8_t peek = in.data[in.pos];
    if ((peek & 0xe0) == 0xe0) {
      in.next();
      std::vector<Item> items;
      // Groups do not nest: a byte of 0xe0 or above in here is read as a cell or line kind. For
      // 0xE6 the group is a header of level 2 with up to two items.
      for (int i = 0; i < (peek & 3) && in.more(); i++) items.push_back(Item{item<Cell, HLine, VLine>(in)});
      if (peek & 0x10) {
        Footer footer;
        footer.children = std::move(items);
        children.push_back(Child{runel::pack(std::move(footer))});
      } else {
        Header header;
        header.children = std::move(items);
        header.level = *runel::NonZero<uint32_t>::make(1 + ((peek >> 2) & 1));
        children.push_back(Child{runel::pack(std::move(header))});
      }
    } else {
      children.push_back(Child{item<Cell, HLine, VLine>(in)});
    }
  }
  elem.children = std::move(children);
  return runel::pack(std::move(elem));
}

void check_invariants(const runel::CellGrid& grid) {
  // Gutter tracks lie between the content tracks, so 3 columns are stored as 5 tracks, and 5 / 2 +
  // 1 gives back 3.
  size_t c = grid.has_gutter ? grid.cols.size() / 2 + 1 : grid.cols.size();
  // Must precede the modulo and division by c.
  check(c >= 1);
  check(grid.entries.size() % c == 0);
  size_t r = grid.entries.size() / c;
  if (grid.has_gutter) {
    check(grid.cols.size() == 2 * c - 1);
    // The empty grid is a case of its own because 2 * 0 - 1 would wrap to SIZE_MAX.
    check(grid.rows.size() == (r == 0 ? 0 : 2 * r - 1));
  } else {
    check(grid.rows.size() >= r);
  }
  // For each entry, the index of the cell that claims it; SIZE_MAX means unclaimed.
  std::vector<size_t> owner(grid.entries.size(), SIZE_MAX);
  for (size_t i = 0; i < grid.entries.size(); i++) {
    const auto* cell = std::get_if<runel::Cell>(&grid.entries[i]);
    if (!cell) continue;
    size_t x = i % c, y = i / c;
    // Without this, a span too wide would run on into the next row's entries, whose indices are
    // still valid.
    check(x + cell->colspan.get() <= c);
    for (size_t dy = 0; dy < cell->rowspan.get(); dy++) {
      for (size_t dx = 0; dx < cell->colspan.get(); dx++) {
        // With c = 3, a 2 by 2 cell at entry 4 has x = 1 and y = 1 and claims entries 4, 5, 7 and
        // 8.
        size_t j = (y + dy) * c + x + dx;
        check(j < grid.entries.size());
        check(owner[j] == SIZE_MAX);
        owner[j] = i;
        if (dx != 0 || dy != 0) {
          const auto* merged = std::get_if<runel::Merged>(&grid.entries[j]);
          check(merged != nullptr && merged->parent == i);
        }
      }
    }
  }
  // Catches merged entries that no cell's span reaches, which the loop over cells cannot see.
  for (size_t j = 0; j < owner.size(); j++) check(owner[j] != SIZE_MAX);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512) return 0;
  Bytes in{data, size};
  bool table = in.next() & 1;
  runel::Sink sink;
  runel::Route route = runel::Route::root();
  runel::Engine engine{sink, route, runel::routines()};
  runel::Styles root;
  runel::SourceResult<runel::CellGrid> grid =
      table ? runel::table_to_cellgrid(
                  build<runel::TableElem, runel::TableChild, runel::TableItem, runel::TableCell, runel::TableHeader,
                        runel::TableFooter, runel::TableHLine, runel::TableVLine>(in),
                  engine, runel::StyleChain(root))
            : runel::grid_to_cellgrid(
                  build<runel::GridElem, runel::GridChild, runel::GridItem, runel::GridCell, runel::GridHeader,
                        runel::GridFooter, runel::GridHLine, runel::GridVLine>(in),
                  engine, runel::StyleChain(root));
  if (grid.is_ok()) check_invariants(grid.value());
  return 0;
}
