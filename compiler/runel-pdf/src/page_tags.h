// The keys of what tagging reads: of one recorded page, and of a document's pages in order. Equal
// document keys build equal tag trees, draw equal marked content on every page and place links
// alike, so an export may write what an earlier one of the same key did without building a tree.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "convert.h"

namespace runel::pdf_export {

// A page's key reads elements and texts by what tagging takes of them where it is little (a
// paragraph's kind, a heading's level, a text's language and font), so that an edit's new elements
// and texts keep it, and by identity else, held alive by the page's record. Locations enter by their
// place in `locations`: an edit gives the element it changes a new one.
struct PageTagKey {
  u128 key = 0;
  // Each location the page's tags name, once, in the order they came.
  std::vector<Location> locations;
};
PageTagKey page_tag_key(const PageRecorder& recorder, const std::array<float, 2>& page_size);

class FirstPlaces;

// The writer's settings and the document's language, then each page's key with the document-wide
// place of each of its locations, which says which pages name the same elements. Made page by
// page in order, so that an export can tell where it first tags otherwise than an earlier one.
class DocumentTagKey {
 public:
  // `locations` is how many the pages name, as far as known: room is made for them.
  DocumentTagKey(const PagedDocument& document, const pw::Settings& settings, size_t pages, size_t locations);
  ~DocumentTagKey();
  DocumentTagKey(const DocumentTagKey&) = delete;
  DocumentTagKey& operator=(const DocumentTagKey&) = delete;

  // The words the next page adds: two documents' keys are equal when their settings, language,
  // page counts (`head`) and every page's words are.
  std::span<const uint32_t> add(const PageTagKey& page);
  u128 head() const { return m_head.finish128(); }
  u128 finish() const;
  const std::vector<uint32_t>& words() const { return m_words; }
  std::vector<uint32_t> take_words() { return std::move(m_words); }

 private:
  StableHasher m_head;
  std::unique_ptr<FirstPlaces> m_places;
  std::vector<uint32_t> m_words;
};

u128 document_tag_key(const PagedDocument& document, const pw::Settings& settings,
                      std::span<const PageTagKey* const> pages);

// Checks an export's pages in order against a guessed document key's words (`words`, each page's
// ending at `ends`), which its pages' keys (`guessed`) gave. The pages checked so far gave the
// guess's words, so every location keeps the guess's place but those a page named where its
// guessed page named another ("renamed", both of them): a page with its guessed page's key and
// locations, none renamed, gives the guess's words with no table of places. The first few others are
// checked by looking for their own locations among the pages' before them, and the rest with the
// table, made from the pages before at the first of them. The document key of an edit's export
// names thousands of locations, most pages are their guessed pages, and one or two are not.
class GuessCheck {
 public:
  // What the spans and pointers name, and `document` and `settings`, outlive the check.
  GuessCheck(const PagedDocument& document, const pw::Settings& settings, std::vector<const PageTagKey*> guessed,
             std::span<const uint32_t> words, std::span<const uint32_t> ends);
  ~GuessCheck();
  GuessCheck(const GuessCheck&) = delete;
  GuessCheck& operator=(const GuessCheck&) = delete;

  // Whether the next page, `page`, gives the guess's words; false past the guessed pages.
  bool next_fits(const PageTagKey& page);

 private:
  bool names_renamed(const std::vector<Location>& locations) const;
  // Whether page `j`, whose words start at `start` among the guess's, gives the guess's words:
  // each of its locations at the place the first page before it naming it has, or else at the
  // next new place.
  bool found_in_pages_before(size_t j, size_t start, const PageTagKey& page);
  // Page `k` as it was checked: its own key where it fitted with other locations than its guessed
  // page's, else the guessed page's.
  const PageTagKey& checked(size_t k);

  const PagedDocument& m_document;
  const pw::Settings& m_settings;
  std::vector<const PageTagKey*> m_guessed;
  std::span<const uint32_t> m_words;
  std::span<const uint32_t> m_ends;
  size_t m_next = 0;
  std::unique_ptr<DocumentTagKey> m_key;
  // The pages added to `m_key`.
  size_t m_keyed = 0;
  std::vector<Location> m_renamed;
  // A bit per low six bits of the renamed locations: most locations are told apart without a search.
  uint64_t m_renamed_bits = 0;
  // The pages checked without the table; past a few the table is made, as each search reads the
  // locations of every page before.
  size_t m_searched = 0;
  // The pages that fitted with other locations than their guessed pages', in page order, and the
  // first of them not yet added to the table.
  std::vector<std::pair<size_t, PageTagKey>> m_differed;
  size_t m_differed_keyed = 0;
  // How many distinct places the pages before `m_counted` named.
  uint32_t m_count = 0;
  size_t m_counted = 0;
};

}  // namespace runel::pdf_export
