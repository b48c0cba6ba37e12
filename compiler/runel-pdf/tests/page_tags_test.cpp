// The document's tag key: which pages name the same elements, apart from what the locations are.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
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

// Pages as their keys: each page's key word and locations.
using Pages = std::vector<std::pair<u128, std::vector<u128>>>;

std::vector<pe::PageTagKey> page_keys(const Pages& pages) {
  std::vector<pe::PageTagKey> keys(pages.size());
  for (size_t p = 0; p < pages.size(); ++p) {
    keys[p].key = pages[p].first;
    for (u128 raw : pages[p].second) keys[p].locations.push_back(Location(raw));
  }
  return keys;
}

// The document key's words of `keys` and where each page's end.
std::pair<std::vector<uint32_t>, std::vector<uint32_t>> words_of(const std::vector<pe::PageTagKey>& keys) {
  pe::DocumentTagKey key(PagedDocument{}, pw::Settings{}, keys.size(), 0);
  std::vector<uint32_t> ends;
  for (const pe::PageTagKey& page : keys) {
    key.add(page);
    ends.push_back(static_cast<uint32_t>(key.words().size()));
  }
  return {key.words(), ends};
}

// Checks `pages` against `guess` page by page, as the export does, and expects each answer to be
// what the whole key's words say: a page fits while the words of the pages so far are the guess's.
void expect_check_answers_as_the_whole_key(const Pages& guess, const Pages& pages) {
  const std::vector<pe::PageTagKey> guessed = page_keys(guess);
  const auto [words, ends] = words_of(guessed);
  const std::vector<pe::PageTagKey> own = page_keys(pages);
  const auto [own_words, own_ends] = words_of(own);
  std::vector<const pe::PageTagKey*> refs;
  for (const pe::PageTagKey& page : guessed) refs.push_back(&page);
  PagedDocument document;
  pw::Settings settings;
  pe::GuessCheck check(document, settings, refs, words, ends);
  for (size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE(p);
    bool same = p < ends.size() && own_ends[p] == ends[p] &&
                std::equal(own_words.begin(), own_words.begin() + own_ends[p], words.begin());
    // The guessed page itself, as a record kept from the guess names it.
    const pe::PageTagKey& page = pages == guess ? guessed[p] : own[p];
    EXPECT_EQ(check.next_fits(page), same);
    if (!same) break;
  }
}

// The check without the table answers as the table would.
TEST(PdfPageTags, GuessCheckAnswersAsTheWholeKeyWould) {
  const Pages guess = {{7, {1, 2}}, {8, {2, 3}}, {9, {4}}, {7, {3, 5}}};
  struct Case {
    const char* name;
    Pages pages;
  };
  const Case cases[] = {
      {"the guess", guess},
      {"a new location for a new one", {{7, {1, 6}}, {8, {6, 3}}, {9, {4}}, {7, {3, 5}}}},
      {"renamed, then the old name again", {{7, {1, 6}}, {8, {2, 3}}, {9, {4}}, {7, {3, 5}}}},
      {"renamed, a page between, then the old name", {{7, {1, 2}}, {8, {2, 6}}, {9, {4}}, {7, {3, 5}}}},
      {"renamed on the last page", {{7, {1, 2}}, {8, {2, 3}}, {9, {4}}, {7, {3, 6}}}},
      {"a page's key", {{7, {1, 2}}, {8, {2, 3}}, {10, {4}}, {7, {3, 5}}}},
      {"a location shared with another page", {{7, {1, 2}}, {8, {1, 3}}, {9, {4}}, {7, {3, 5}}}},
      {"a location more", {{7, {1, 2}}, {8, {2, 3, 6}}, {9, {4}}, {7, {3, 5}}}},
      {"a page more", {{7, {1, 2}}, {8, {2, 3}}, {9, {4}}, {7, {3, 5}}, {7, {5}}}},
      {"two locations swapped", {{7, {2, 1}}, {8, {2, 3}}, {9, {4}}, {7, {3, 5}}}},
      {"a page's own location named by a page before", {{7, {1, 4}}, {8, {4, 3}}, {9, {4}}, {7, {3, 5}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_check_answers_as_the_whole_key(guess, c.pages);
  }
}

// Edits of generated guesses, most of them renaming a page's new locations (which fits), so that
// many pages in a row fit with other locations than their guessed pages': past the few checked
// without it, the table is made from the pages as they were checked.
TEST(PdfPageTags, GuessCheckAnswersAsTheWholeKeyWouldAfterManyRenamedPages) {
  std::mt19937 random(20270102);
  auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    Pages guess(3 + below(10));
    for (auto& [key, locations] : guess) {
      key = 7 + below(2);
      for (uint32_t n = 1 + below(4); locations.size() < n;) {
        u128 location = 1 + below(12);
        if (std::find(locations.begin(), locations.end(), location) == locations.end()) locations.push_back(location);
      }
    }
    Pages pages = guess;
    std::vector<u128> seen;
    u128 fresh = 1000;
    for (auto& [key, locations] : pages) {
      std::vector<u128> named = locations;
      uint32_t edit = below(10);
      for (u128& location : locations) {
        bool first = std::find(seen.begin(), seen.end(), location) == seen.end();
        // A location first named here renamed to one no page names; another edit rarely.
        if (edit < 6 && first) location = fresh++;
        else if (edit == 6 && below(3) == 0) location = 1 + below(12);
      }
      if (edit == 7 && below(4) == 0) key = 9;
      seen.insert(seen.end(), named.begin(), named.end());
      std::vector<u128> distinct = locations;
      std::sort(distinct.begin(), distinct.end());
      if (std::adjacent_find(distinct.begin(), distinct.end()) != distinct.end()) locations = named;
    }
    expect_check_answers_as_the_whole_key(guess, pages);
  }
}

}  // namespace page_tags_test
}  // namespace runel::pdf_test
