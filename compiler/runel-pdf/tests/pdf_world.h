// What the export tests share: hand-built pages of shaped text and shapes, the export of them, and
// the PDF tools that read the files back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runel/layout/paged_document.h"
#include "runel/library/text/text_item.h"
#include "runel/library/visualize/shape.h"
#include "runel/pdf/pdf.h"

namespace runel::pdf_test {

// A built-in Libertinus Serif face, regular or bold.
Font libertinus(bool bold);
// The run of `text` shaped in `font` at `size`, black.
std::shared_ptr<const TextItem> run(const FontInstance& font, std::string_view text, Abs size = Abs::pt(11));
FontInstance instance(const Font& font, FontVariations coordinates = {});

// «= Heading», «First paragraph.», «Second paragraph.» (blank lines between) laid out on one A4
// page by the layout package, on the built-in fonts.
PagedDocument road_document();

// A heading element at the location, optionally labelled, with the body's text.
Content heading_elem(uint64_t at, std::string_view body = "Heading", std::optional<std::string_view> label = {});

// An element as layout tags it, at the location: "par", "strong", "emph", "hide", "quote" (a block
// quote), "link" (a link marker with the alternative text "the site"), or an artifact of the kind
// ("artifact:footer", "artifact:header", "artifact:background").
Content tag_elem(std::string_view kind, uint64_t at);
// The start and end tags around the element's frame.
void push_tagged(Frame& frame, Point at, const Content& elem, Frame inner);

// The structure tree in one line: each element as its type, "@lang" when it has one and "/Block"
// when placed so, then its children in parentheses; marked content as "mc", an annotation as
// "annot", an empty element
// without parentheses ("P()" holds one sequence: "P(mc)").
std::string structure(const std::vector<uint8_t>& pdf);

// A page of the frame, no bleed.
Page page_of(Frame frame);
PagedDocument document_of(std::vector<Page> pages);

// Untagged defaults.
PdfOptions untagged();
// The file, or a test failure and nothing.
std::vector<uint8_t> export_ok(const PagedDocument& document, const PdfOptions& options = untagged());
// The first error's message of a failed export, "" when it succeeded.
std::string export_error(const PagedDocument& document, const PdfOptions& options);

// Writes the file and runs the command on it ("qpdf --check"; "{}" stands for the file where it
// is not the last argument); its output and exit status.
struct ToolRun {
  std::string output;
  int status = 0;
};
ToolRun run_tool(const std::vector<uint8_t>& pdf, std::string_view command);

// The page's content stream, decoded.
std::string page_content(const std::vector<uint8_t>& pdf, size_t page);
// The same stream as qpdf's tokenizer reads it: every token with one space before and after.
std::string page_tokens(const std::vector<uint8_t>& pdf, size_t page);
// The document's named destinations, the name tree's array as qpdf unparses it, with each target
// page's reference written as its index ("[ (a) [ page 0 /XYZ 0 10 null ] ]").
std::string named_destinations(const std::vector<uint8_t>& pdf);
// A page box ("/MediaBox") as qpdf unparses it.
std::string page_box(const std::vector<uint8_t>& pdf, size_t page, std::string_view key);

// A form XObject among the page's resources: its name ("/Fm0"), its dictionary without its
// resources (as qpdf unparses it) and its content, decoded.
struct FormObject {
  std::string name;
  std::string dict;
  std::string content;
};
std::vector<FormObject> page_forms(const std::vector<uint8_t>& pdf, size_t page);

}  // namespace runel::pdf_test
