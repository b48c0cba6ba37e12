// Tagged tables and grids: rows, row groups, header IDs, spans and borders of PDF tables, grids as
// divisions, and the broken invariants hand-built frames can bring.
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include <optional>
#include <string>
#include <vector>

#include "pdf_world.h"
#include "runel/layout/grid_layout.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/grid.gen.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/model/table_casts.h"
#include "runel/memo/enabled.h"
#include "runel/memo/eviction.h"
#include "runel/test_support/document_run.h"
#include "tag_stream.h"

namespace runel::pdf_test {
namespace table_tags_test {

std::string first_message(const Diagnostics& errors) {
  return errors.empty() ? std::string("no message") : std::string(errors.front().message.view());
}

// A layout error is recorded as a test failure and gives an empty vector, since ASSERT macros
// cannot be used in a function that returns a value. The helpers below accept that: elements()
// finds nothing and table_structure() answers "no file", so the caller fails on its own checks
// instead of parsing no bytes.
std::vector<uint8_t> tagged_pdf(std::string_view markup) {
  test_support::DocumentRun run("/pdf/table.rnl", std::string(markup));
  SourceResult<PagedDocument> doc = run.create();
  EXPECT_TRUE(doc.is_ok()) << (doc.is_ok() ? "" : first_message(doc.error()));
  if (!doc.is_ok()) return {};
  return export_ok(doc.value(), PdfOptions::default_());
}

// The structure elements of one type, depth first, each as "/ID /A" the way qpdf unparses them.
std::vector<std::string> elements(const std::vector<uint8_t>& bytes, std::string_view type) {
  std::vector<std::string> out;
  if (bytes.empty()) return out;
  QPDF pdf;
  pdf.processMemoryFile("test", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // An explicit stack stands in for recursion. A /K entry may be an array, a single dictionary or
  // a plain marked-content number, so whatever it holds is pushed and sorted out when popped.
  std::vector<QPDFObjectHandle> todo{pdf.getRoot().getKey("/StructTreeRoot").getKey("/K")};
  while (!todo.empty()) {
    QPDFObjectHandle item = todo.back();
    todo.pop_back();
    if (item.isArray()) {
      std::vector<QPDFObjectHandle> kids = item.getArrayAsVector();
      // Kids go on in reverse because the last one pushed is popped first: for A, B, C the stack
      // yields A with its whole subtree, then B, then C. The tests index into the result by cell
      // position and depend on this order.
      for (size_t i = kids.size(); i-- > 0;) todo.push_back(kids[i]);
      continue;
    }
    // Drops marked-content numbers and dictionaries that are not structure elements, and also the
    // null that getKey gives for an element without /K, which ends that branch.
    if (!item.isDictionary() || !item.hasKey("/S")) continue;
    if (item.getKey("/S").getName() == "/" + std::string(type)) {
      std::string text;
      if (item.hasKey("/ID")) text += item.getKey("/ID").getUTF8Value() + " ";
      // unparseResolved writes out the attributes themselves even where /A is an indirect
      // reference. An element with neither entry still adds an empty string, so the size of the
      // result is the number of elements.
      if (item.hasKey("/A")) text += item.getKey("/A").unparseResolved();
      out.push_back(text);
    }
    todo.push_back(item.getKey("/K"));
  }
  return out;
}

// Only the Table's subtree of the structure.
std::string table_structure(const std::vector<uint8_t>& pdf) {
  if (pdf.empty()) return "no file";
  std::string s = structure(pdf);
  size_t at = s.find("Table(");
  // Without a table the whole structure comes back, so a failed comparison shows what was there
  // instead. The cut is made in front only, so comparing for equality also demands that nothing
  // follows the table.
  return at == std::string::npos ? s : s.substr(at);
}

TEST(TableTags, HeaderRowBecomesTheadWithIdsAndHeaders) {
  std::vector<uint8_t> pdf = tagged_pdf("#table(columns: 2, table.header([A], [B]), [c], [d])");
  EXPECT_EQ(table_structure(pdf), "Table(THead(TR(TH(mc) TH(mc))) TBody(TR(TD(mc) TD(mc))))");
  std::vector<std::string> th = elements(pdf, "TH"), td = elements(pdf, "TD");
  ASSERT_EQ(th.size(), 2u);
  ASSERT_EQ(td.size(), 2u);
  // The ID is built from table number, column and row, so 1x0y0 is the first table's top left
  // cell. Six characters take in the separating space, which rules out a longer ID with the same
  // start.
  EXPECT_EQ(th[0].substr(0, 6), "1x0y0 ");
  EXPECT_EQ(th[1].substr(0, 6), "1x1y0 ");
  EXPECT_NE(th[0].find("/Scope /Column"), std::string::npos) << th[0];
  // The brackets are part of the match, so the list must hold exactly one header: A for the cell
  // below it, and B for the other column.
  EXPECT_NE(td[0].find("/Headers [ (1x0y0) ]"), std::string::npos) << td[0];
  EXPECT_NE(td[1].find("/Headers [ (1x1y0) ]"), std::string::npos) << td[1];
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
}

// Rows hang directly under Table until a header or footer exists; then the body rows get a TBody
// too. A plain table.cell inside the header still comes out as TH, which keeps that row in THead.
TEST(TableTags, RowGroupsOnlyForUniformRows) {
  struct Case {
    const char* name;
    const char* markup;
    const char* structure;
  };
  Case cases[] = {
      {"no header or footer", "#table(columns: 2, [a], [b])", "Table(TR(TD(mc) TD(mc)))"},
      {"header row with a data cell",
       "#table(columns: 2, table.header([A], table.cell[B]), [c], [d])",
       "Table(THead(TR(TH(mc) TH(mc))) TBody(TR(TD(mc) TD(mc))))"},
      {"header, body, footer", "#table(columns: 1, table.header[h], [a], table.footer[f])",
       "Table(THead(TR(TH(mc))) TBody(TR(TD(mc))) TFoot(TR(TD(mc))))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(table_structure(tagged_pdf(c.markup)), c.structure);
  }
}

TEST(TableTags, SpansAndNestedHeaderLevels) {
  std::vector<uint8_t> pdf = tagged_pdf("#table(columns: 2, table.cell(rowspan: 2)[a], [b], [c])");
  EXPECT_EQ(table_structure(pdf), "Table(TR(TD(mc) TD(mc)) TR(TD(mc)))");
  std::vector<std::string> td = elements(pdf, "TD");
  ASSERT_EQ(td.size(), 3u);
  // Cell a covers both rows, so the second row holds c alone and the cells arrive as a, b, c. A
  // span of one is left out, which is checked on b.
  EXPECT_NE(td[0].find("/RowSpan 2"), std::string::npos) << td[0];
  EXPECT_EQ(td[1].find("/ColSpan"), std::string::npos) << td[1];

  pdf = tagged_pdf("#table(columns: 1, table.header(level: 1)[A], table.header(level: 2)[B], [c])");
  std::vector<std::string> th = elements(pdf, "TH");
  td = elements(pdf, "TD");
  ASSERT_EQ(th.size(), 2u);
  ASSERT_EQ(td.size(), 1u);
  // Headers form a chain: B on level 2 names A in row 0, while the data cell names only the
  // nearest header, B in row 1.
  EXPECT_NE(th[1].find("/Headers [ (1x0y0) ]"), std::string::npos) << th[1];
  EXPECT_NE(td[0].find("/Headers [ (1x0y1) ]"), std::string::npos) << td[0];

  pdf = tagged_pdf("#table(table.header[A], [a])\n#table(table.header[B], [b])");
  th = elements(pdf, "TH");
  ASSERT_EQ(th.size(), 2u);
  // Both tables have a header at column 0, row 0; the leading table number is what keeps their IDs
  // apart within one document.
  EXPECT_EQ(th[1].substr(0, 6), "2x0y0 ");
  std::string tree = run_tool(pdf, "qpdf --json {}").output;
  EXPECT_NE(tree.find("/IDTree"), std::string::npos);
}

TEST(TableTags, BordersFromStrokesAndFills) {
  struct Case {
    const char* name;
    const char* markup;
    // In the Table's attributes and in the first cell's; "" where none may be.
    const char* table;
    const char* cell;
  };
  // Thickness and colour shared by the cells move up to the Table, while the style stays on the
  // cell. A stroke set for the top alone leaves None on the other three sides. The named red is
  // not pure, hence the fractions for green and blue.
  Case cases[] = {
      {"every side 1pt black", "#table(columns: 2, stroke: 1pt + black, [a], [b])",
       "/BorderColor [ [ 0 0 0 ] [ 0 0 0 ] [ 0 0 0 ] [ 0 0 0 ] ] /BorderThickness [ 1 1 1 1 ]",
       "/BorderStyle [ /Solid /Solid /Solid /Solid ]"},
      {"no strokes", "#table(columns: 2, stroke: none, [a], [b])", "", "/O /Table"},
      {"dashed side", "#table(columns: 1, stroke: none, table.cell(stroke: (top: (dash: \"dashed\")))[a])", "",
       "/BorderStyle [ /Dashed /None /None /None ]"},
      {"red fill", "#table(columns: 1, stroke: none, fill: red, [a])", "", "/BackgroundColor [ 1 0.2549 0.2118 ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> pdf = tagged_pdf(c.markup);
    std::vector<std::string> table = elements(pdf, "Table"), td = elements(pdf, "TD");
    ASSERT_EQ(table.size(), 1u);
    ASSERT_FALSE(td.empty());
    // Searching for an empty string succeeds in any text, so the "none expected" cases need the
    // opposite check.
    if (*c.table == 0)
      EXPECT_EQ(table[0].find("/Border"), std::string::npos) << table[0];
    else
      EXPECT_NE(table[0].find(c.table), std::string::npos) << table[0];
    EXPECT_NE(td[0].find(c.cell), std::string::npos) << td[0];
    // In the first case these values already stand on the Table and must not be repeated; in the
    // second there is no border to describe. The names are wrapped in string_view because
    // comparing the bare pointers would compare addresses.
    if (std::string_view(c.name) == "every side 1pt black" || std::string_view(c.name) == "no strokes") {
      EXPECT_EQ(td[0].find("/BorderThickness"), std::string::npos) << td[0];
      EXPECT_EQ(td[0].find("/BorderColor"), std::string::npos) << td[0];
    }
  }
}

TEST(TableTags, ExplicitLineHoldsOnBothSides) {
  // A red line between the rows beats the cells' black strokes above and below it.
  std::vector<uint8_t> pdf =
      tagged_pdf("#table(columns: 1, stroke: 1pt + black, [a], table.hline(stroke: 2pt + blue), [b])");
  std::vector<std::string> td = elements(pdf, "TD");
  ASSERT_EQ(td.size(), 2u);
  // Sides: top, bottom, left, right.
  EXPECT_NE(td[0].find("/BorderThickness [ 1 2 1 1 ]"), std::string::npos) << td[0];
  // The line is one edge seen from two cells: its 2 is the second entry (bottom) for the upper
  // cell and the first (top) for the lower one, while the other sides keep 1.
  EXPECT_NE(td[1].find("/BorderThickness [ 2 1 1 1 ]"), std::string::npos) << td[1];
}

TEST(TableTags, GridBecomesDivisionsInReadingOrder) {
  std::vector<uint8_t> pdf = tagged_pdf("#grid(columns: 2, [a], [b], grid.cell(colspan: 2)[c])");
  // No TR or TD appears for a grid, and the cell spanning two columns is one more Div beside the
  // others.
  std::string s = structure(pdf);
  EXPECT_NE(s.find("Div(Div(Span/Block(mc)) Div(Span/Block(mc)) Div(Span/Block(mc)))"), std::string::npos) << s;
}

TEST(TableTags, RepeatedHeaderIsAnArtifactOnLaterPages) {
  std::string rows;
  // The comma leads each item because the rows are appended straight after the header argument.
  for (int i = 0; i < 80; ++i) rows += ", [row " + std::to_string(i) + "]";
  std::vector<uint8_t> pdf = tagged_pdf("#table(columns: 1, table.header[Head]" + rows + ")");
  ASSERT_FALSE(pdf.empty());
  // One TH although the header is drawn again: the text of page 2 must contain "Head", yet the
  // repetition may not add a structure element.
  EXPECT_EQ(elements(pdf, "TH").size(), 1u);
  EXPECT_EQ(elements(pdf, "TD").size(), 80u);
  EXPECT_NE(run_tool(pdf, "pdftotext -f 2 -l 2").output.find("Head"), std::string::npos);
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
}

// Hand-built tables: a grid of `cols` x `rows` default cells, and cells tagged at will.
Content table_of(size_t cols, size_t rows) {
  CellGrid grid;
  grid.cols.assign(cols, Sizing::auto_());
  grid.rows.assign(rows, Sizing::auto_());
  // One entry per position, each spanning a single column and row. NonZero's make gives an
  // optional, which can be dereferenced here because 1 is not zero.
  for (size_t i = 0; i < cols * rows; ++i)
    grid.entries.emplace_back(Cell{Content(), std::nullopt, *NonZero<uint64_t>::make(1),
                                   *NonZero<uint64_t>::make(1), {}, {}, true});
  TableElem table;
  table.grid = SharedCellGrid{Arc<CellGrid>::make(std::move(grid))};
  return pack(std::move(table));
}

Content cell_at(std::optional<uint64_t> x, std::optional<uint64_t> y, std::optional<TableCellKind> kind = {}) {
  TableCell cell;
  cell.kind = kind;
  // A missing coordinate leaves the field as constructed, which is not the same as a custom 0; the
  // "cell without x" case relies on the difference.
  if (x) cell.x = Smart<uint64_t>::custom(*x);
  if (y) cell.y = Smart<uint64_t>::custom(*y);
  return pack(std::move(cell));
}

// Each helper opens a cell, writes its text and closes it, so calls can be chained inside a table.
// The table's own start still needs its own end.
struct Stream : TagStream<Stream> {
  Stream& cell(std::optional<uint64_t> x, std::optional<uint64_t> y, std::string_view t = "x") {
    return start(cell_at(x, y)).text(t).end();
  }
  Stream& kind_cell(uint64_t x, uint64_t y, TableCellKind kind) { return start(cell_at(x, y, kind)).text("x").end(); }
  std::string result() const {
    PagedDocument doc = document_of({page_of(frame)});
    // The export is tried for an error first and repeated for the bytes, so a refusal becomes a
    // comparable string instead of a test failure. The frame is left unchanged and can be exported
    // again later.
    std::string error = export_error(doc, PdfOptions::default_());
    if (!error.empty()) return "error: " + error;
    return structure(export_ok(doc, PdfOptions::default_()));
  }
};

TEST(TableTags, HandBuiltTablesFailCleanly) {
  struct Case {
    const char* name;
    Stream stream;
    const char* result;
  };
  Content summarised = table_access::table_summary(Str("Two cells"), unpack<TableElem>(table_of(2, 1)));
  // A gap is tolerated where a contradiction is not. With (0, 1) unclaimed in a 2 x 2 table, the
  // rows and cells are given up and the bare content stays under Table. A missing x, a position
  // claimed twice, column 5 of 2, a row far past the last or an absent grid end in an error. Row
  // groups follow row order, so a footer in row 0 precedes the body.
  Case cases[] = {
      {"complete", Stream().start(table_of(2, 1)).cell(0, 0).cell(1, 0).end(), "Table(TR(TD(mc) TD(mc)))"},
      {"unclaimed position", Stream().start(table_of(2, 2)).cell(1, 0).cell(0, 0).cell(1, 1).end(),
       "Table(mc mc mc)"},
      {"cell without x", Stream().start(table_of(2, 1)).cell(std::nullopt, 0).end(), "error: internal error"},
      {"claimed twice", Stream().start(table_of(2, 1)).cell(0, 0).cell(0, 0).end(), "error: internal error"},
      {"outside the table", Stream().start(table_of(2, 1)).cell(5, 0).end(), "error: internal error"},
      {"row past the kinds", Stream().start(table_of(1, 1)).cell(0, 4000000000ULL).end(), "error: internal error"},
      {"table without its grid", Stream().start(pack(TableElem{})).end(), "error: internal error"},
      {"cell outside a table", Stream().cell(0, 0, "loose"), "Span/Block(mc)"},
      {"footer then body", Stream().start(table_of(1, 2)).kind_cell(0, 0, TableCellKind::footer()).cell(0, 1).end(),
       "Table(TFoot(TR(TD(mc))) TBody(TR(TD(mc))))"},
      {"summary", Stream().start(summarised).cell(0, 0).cell(1, 0).end(), "Table(TR(TD(mc) TD(mc)))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string got = c.stream.result();
    // Compares only as many characters as the expected text has, so an error may carry more detail
    // after "internal error".
    EXPECT_EQ(got.substr(0, std::string_view(c.result).size()), c.result) << got;
  }
  // Index 9 is the summary case, the last in the array; adding or moving cases above it means
  // changing this number.
  std::vector<uint8_t> pdf = export_ok(document_of({page_of(cases[9].stream.frame)}), PdfOptions::default_());
  std::vector<std::string> table = elements(pdf, "Table");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_NE(table[0].find("/Summary (Two cells)"), std::string::npos) << table[0];
}

// Empty cells share one body layout, and each keeps its own tags: the file is the one of laying
// every cell out alone (memoisation off, so that no cached layout stands in).
TEST(TableTags, EmptyCellsSharingALayoutKeepTheirCells) {
  // Each table leaves positions empty: four cells in three columns leave two, the header fills one
  // column of three and 20 cells end in a row of two, and 40 rows hold a single cell.
  const char* kCases[] = {
      "#table(columns: 3, [a], [b], [c], [d])",
      "#set page(height: 120pt)\n#table(columns: 3, table.header([H]), ..range(20).map(i => [#i]))",
      "#set page(height: 160pt)\n#table(rows: 40, [a])",
  };
  for (const char* markup : kCases) {
    SCOPED_TRACE(markup);
    // Both switches outlive the call, so they are turned back on before the second run and before
    // any assertion that could leave the test early.
    share_empty_cell_layouts(false);
    memo::set_enabled(false);
    std::vector<uint8_t> alone = tagged_pdf(markup);
    share_empty_cell_layouts(true);
    memo::set_enabled(true);
    memo::evict(0);
    std::vector<uint8_t> shared = tagged_pdf(markup);
    // Two failed runs would give two empty vectors that compare equal, so the first must be shown
    // to hold a file.
    ASSERT_FALSE(alone.empty());
    EXPECT_TRUE(shared == alone);
  }
  std::vector<uint8_t> pdf = tagged_pdf("#table(columns: 3, [a], [b], [c], [d])");
  // Four cells in three columns need two rows. The two positions left over have no content but
  // still count as TD, which makes six.
  EXPECT_EQ(table_structure(pdf), "Table(TR(TD(mc) TD(mc) TD(mc)) TR(TD(mc) TD TD))");
  EXPECT_EQ(elements(pdf, "TD").size(), 6u);
}

}  // namespace table_tags_test
}  // namespace runel::pdf_test
