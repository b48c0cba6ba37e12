/*
 * Writes small PDF files for tests without a PDF library. pdf_with_pages composes the object
 * bodies in number order, and pdf_file wraps them with the header, cross-reference table and
 * trailer, recording where each object begins as it appends. An object's number is its index in
 * the list plus one, so references depend on the order of insertion.
 */
#include "runel/test_support/pdf_fixture.h"

#include <cstdio>

namespace runel::test_support {

// The trailer names object 1 as the root, so the first body must be the catalogue.
std::string pdf_file(const std::vector<std::string>& objects, std::string_view version) {
  // Plain ASCII, so that a test may also give the file as a string.
  std::string out = "%PDF-" + std::string(version) + "\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, because the table needs the byte position where "N 0
    // obj" starts.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[24];
    // The format requires entries of exactly 20 bytes, which the space before the line feed
    // completes; with the terminating null, 21 of the 24 bytes are used.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

std::string pdf_with_pages(const std::vector<FixturePage>& pages, std::string_view catalog_entries,
                           std::string_view version) {
  // 1 catalogue, 2 page tree, 3 font, then each page with its content stream.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R " + std::string(catalog_entries) + " >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (const FixturePage& page : pages) {
    // The first page is object 4 with its content in 5, the second 6 and 7.
    size_t number = objects.size() + 1;
    kids += std::to_string(number) + " 0 R ";
    std::string content = page.text.empty() ? "" : "BT /F1 12 Tf 5 5 Td (" + page.text + ") Tj ET";
    objects.push_back("<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                      std::to_string(number + 1) + " 0 R " + page.entries + " >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  // Fills the slot reserved for the page tree, whose list of kids is known only after the loop.
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  return pdf_file(objects, version);
}

}  // namespace runel::test_support
