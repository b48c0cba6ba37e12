// The document's tag key: which pages name the same elements, apart from what the locations are.
#include <gtest/gtest.h>

#include <vector>

#include "page_tags.h"
#include "runel/layout/paged_document.h"

namespace runel::pdf_test {
namespace page_tags_test {

namespace pe = ::runel::pdf_export;
namespace pw = ::runel::pdf_writer;

// Each page's locations, distinct within the page as a page's key lists them.
u128 key_of(const std::vector<std::vector<u128>>& pages) {
  std::vector<pe::PageTagKey> keys(pages.size());
  std::vector<const pe::PageTagKey*> refs;
  for (size_t p = 0; p < pages.size(); ++p) {
    keys[p].key = 7;
    for (u128 raw : pages[p]) keys[p].locations.push_back(Location(raw));
    refs.push_back(&keys[p]);
  }
  return pe::document_tag_key(PagedDocument{}, pw::Settings{}, refs);
}

// Locations whose two halves are equal, which a hash of the halves' xor sends to one slot.
u128 colliding(uint64_t n) { return static_cast<u128>(n) << 64 | n; }
u128 spread(uint64_t n) { return static_cast<u128>(n * 0x2545f4914f6cdd1dull) << 64 | (n + 1) * 0x9e3779b97f4a7c15ull; }

// Pages of 50 locations, each page's first also the last one of the page before, but for `moved`,
// whose first is the page before's first.
std::vector<std::vector<u128>> chained(u128 (*location)(uint64_t), size_t moved) {
  std::vector<std::vector<u128>> pages(60);
  uint64_t next = 1;
  for (size_t p = 0; p < pages.size(); ++p) {
    if (p > 0) pages[p].push_back(p == moved ? pages[p - 1].front() : pages[p - 1].back());
    while (pages[p].size() < 50) pages[p].push_back(location(next++));
  }
  return pages;
}

TEST(PdfPageTags, DocumentKeyReadsSharingNotLocations) {
  struct Case {
    const char* name;
    std::vector<std::vector<u128>> a, b;
    bool same;
  };
  const Case cases[] = {
      {"renamed", {{1, 2}, {2, 3}}, {{10, 20}, {20, 30}}, true},
      {"shares another", {{1, 2}, {2, 3}}, {{1, 2}, {1, 3}}, false},
      {"shares none", {{1, 2}, {2, 3}}, {{1, 2}, {4, 3}}, false},
      {"order within a page", {{1, 2}, {2, 3}}, {{1, 2}, {3, 2}}, false},
      {"no pages or an empty one", {}, {{}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(key_of(c.a) == key_of(c.b), c.same) << c.name;
}

TEST(PdfPageTags, DocumentKeyKeepsThousandsOfCollidingLocationsApart) {
  u128 plain = key_of(chained(spread, 0));
  EXPECT_EQ(key_of(chained(colliding, 0)), plain);
  EXPECT_NE(key_of(chained(colliding, 30)), plain);
  EXPECT_EQ(key_of(chained(colliding, 30)), key_of(chained(spread, 30)));
}

}  // namespace page_tags_test
}  // namespace runel::pdf_test
