// PDF files written out for tests: objects with a correct cross-reference table, and documents of
// pages with the boxes, turns and text a test gives them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace runel::test_support {

// The objects numbered from 1, object 1 the catalogue, with the table and trailer after them.
std::string pdf_file(const std::vector<std::string>& objects, std::string_view version = "1.7");

struct FixturePage {
  // The page dictionary's own entries: boxes, /Rotate ("/MediaBox [0 0 100 50]").
  std::string entries;
  // Text shown in Helvetica near the lower left corner; none: an empty page.
  std::string text;
};

// A catalogue (with `catalog_entries`), one page tree and the pages.
std::string pdf_with_pages(const std::vector<FixturePage>& pages, std::string_view catalog_entries = "",
                           std::string_view version = "1.7");

}  // namespace runel::test_support
