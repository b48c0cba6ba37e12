// Tables: one table element whose head, body and foot sections come from the resolved cell grid;
// the grid's gutter tracks make no rows. A cell shows its body through its own rule.
#include <string>
#include <vector>

#include "../dom.h"
#include "names.h"
#include "rules.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/layout/cell_grid.h"
#include "runel/utils/fatal.h"

namespace runel::html::rules {

namespace table_rule {

using Row = std::vector<const GridEntry*>;

// Builds the td or th for one grid entry. The TableCell itself stays in as the body, so
// show_table_cell later unwraps it inside the new element.
Content cell_of(const GridEntry& entry, HtmlTag tag, StyleChain styles) {
  const Cell* cell = std::get_if<Cell>(&entry);
  // A position that holds no cell of its own adds nothing to the row.
  if (cell == nullptr) return Content::empty();
  if (!cell->body.is<TableCell>()) return cell->body;
  const TableCell& source = unpack<TableCell>(cell->body);
  HtmlElem elem = HtmlElem::new_(tag);
  uint64_t colspan = source.colspan_with(styles).get();
  // A span of 1 is the HTML default and is left out; a colspan of 3 writes colspan="3".
  if (colspan != 1) elem.with_attr(names::kColspan, SharedString(std::to_string(colspan)));
  uint64_t rowspan = source.rowspan_with(styles).get();
  if (rowspan != 1) elem.with_attr(names::kRowspan, SharedString(std::to_string(rowspan)));
  elem.with_body(cell->body);
  return pack(std::move(elem)).spanned(cell->body.span());
}

// The row takes the span its caller passes, here the whole table's; cells made by cell_of keep the
// span of their own body.
Content row_of(const Row& row, HtmlTag tag, StyleChain styles, Span span) {
  std::vector<Content> cells;
  cells.reserve(row.size());
  for (const GridEntry* entry : row) cells.push_back(cell_of(*entry, tag, styles));
  return pack(HtmlElem::new_(names::kTr).with_body(Content::sequence(std::move(cells)))).spanned(span);
}

Content section(HtmlTag tag, std::vector<Content> rows, Span span) {
  return pack(HtmlElem::new_(tag).with_body(Content::sequence(std::move(rows)))).spanned(span);
}

}  // namespace table_rule

// Cuts the entries into rows, takes the footer off the end, gathers the headers at the front, and
// treats what remains as body.
SourceResult<Content> show_table(const Content& content, Engine&, StyleChain styles) {
  using namespace table_rule;
  const TableElem& elem = unpack<TableElem>(content);
  if (!elem.grid) fatal("a table reached its HTML rule without a resolved grid");
  const CellGrid& grid = *elem.grid->grid;
  const bool gutter = grid.has_gutter;
  // With gutters, n columns take 2n - 1 tracks: 5 tracks give 5 / 2 + 1 = 3 columns. The entries
  // hold no gutter cells, so this count is also the step from row to row.
  const size_t columns = gutter ? grid.cols.size() / 2 + 1 : grid.cols.size();
  const Span span = content.span();

  std::vector<Row> rows;
  for (size_t i = 0; i < grid.entries.size(); i += columns) {
    Row row;
    for (size_t j = i; j < grid.entries.size() && j < i + columns; ++j) row.push_back(&grid.entries[j]);
    rows.push_back(std::move(row));
  }
  // Header rows in tracks, as content rows: a start rounds down, an end up.
  auto first_row = [&](size_t track) { return gutter ? track / 2 : track; };
  // An end track of 3 gives 3 - 1 = 2 and one of 4 gives 4 - 2 = 2, so a range may stop before or
  // after the gutter that follows row 1.
  auto end_row = [&](size_t track) { return gutter ? track - track / 2 : track; };

  std::vector<Content> foot;
  if (grid.footer) {
    // Start track 3, a gutter, and start track 4, the row below it, both give row 2.
    size_t start = gutter ? (grid.footer->inner.start + 1) / 2 : grid.footer->inner.start;
    if (start > rows.size()) fatal("a table's footer lies beyond its rows");
    for (size_t r = start; r < rows.size(); ++r) foot.push_back(row_of(rows[r], names::kTd, styles, span));
    // Dropping the footer rows keeps the body loop from showing them again, and makes the header
    // check below count without them.
    rows.resize(start);
  }

  size_t next_header = 0;
  size_t head_end = 0;
  // Headers that follow one another without a gap from row 0 form one thead: rows 0 to 1 and 1 to
  // 2 give head_end 2. A header that starts later ends the run.
  while (next_header < grid.headers.size() && first_row(grid.headers[next_header].inner.start) == head_end) {
    head_end = end_row(grid.headers[next_header].inner.end);
    ++next_header;
  }
  std::vector<Content> head;
  if (next_header > 0) {
    if (head_end > rows.size()) fatal("a table's header lies beyond its rows");
    for (size_t r = 0; r < head_end; ++r) head.push_back(row_of(rows[r], names::kTh, styles, span));
  }

  // Headers further down repeat inside the body with header cells.
  std::vector<Content> body;
  // next_header moves along with r, which needs the headers in row order and without overlap.
  for (size_t r = head_end; r < rows.size(); ++r) {
    HtmlTag tag = names::kTd;
    if (next_header < grid.headers.size()) {
      const Header& header = grid.headers[next_header].inner;
      size_t start = first_row(header.start);
      size_t end = end_row(header.end);
      if (start <= r && r < end) {
        tag = names::kTh;
        // On the header's last row the next one becomes current; for rows 4 to 6 that happens at r
        // = 5.
        if (r + 1 == end) ++next_header;
      }
    }
    body.push_back(row_of(rows[r], tag, styles, span));
  }

  std::vector<Content> parts;
  // Worked out before head is moved from, since the choice below still depends on it.
  const bool sections = !head.empty() || !foot.empty();
  if (!head.empty()) parts.push_back(section(names::kThead, std::move(head), span));
  // With a head or foot, the other rows get a tbody even if there are none; without either, rows
  // sit directly in the table.
  if (sections) {
    parts.push_back(section(names::kTbody, std::move(body), span));
  } else {
    for (Content& row : body) parts.push_back(std::move(row));
  }
  if (!foot.empty()) parts.push_back(section(names::kTfoot, std::move(foot), span));
  return as_block(pack(HtmlElem::new_(names::kTable).with_body(Content::sequence(std::move(parts)))).spanned(span));
}

// The td or th already exists by now, built by cell_of, so just the inner body is left to show.
SourceResult<Content> show_table_cell(const Content& content, Engine&, StyleChain) {
  return unpack<TableCell>(content).body;
}

}  // namespace runel::html::rules
