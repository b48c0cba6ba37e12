// The built-in translations: the words elements show for themselves ("Figure", "Contents",
// "page") in a document's language.
//
// A bundle owns no text: its keys and terms are views into the text it was parsed from, which for
// the built-in files is static. The lookups may run on any thread; their caches live for the
// process and are guarded by their own locks.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/library/text/lang.h"
#include "runel/utils/result.h"
#include "runel/utils/shared_string.h"

namespace runel {

// The terms of one translation file by key. Files hold a dozen entries at most, so a flat list
// searched in order serves better than a hash map.
class TranslationBundle {
 public:
  using Entry = std::pair<std::string_view, std::string_view>;

  std::optional<std::string_view> get(std::string_view key) const;
  const Entry* find(std::string_view key) const;
  const std::vector<Entry>& entries() const { return m_entries; }
  bool empty() const { return m_entries.empty(); }

  // Adds a term; false when the key is already present.
  bool insert(std::string_view key, std::string_view term);

 private:
  std::vector<Entry> m_entries;
};

// The bundle of a file's text: "key = term" lines and "#" comments, with no blank line between
// entries; fails with one of the "malformed translation file: ..." messages.
Result<TranslationBundle, std::string_view> parse_translation_file(std::string_view text);

// The identifier of the file for a language and region: "de", "pt-PT".
SharedString translation_file_id(Lang lang, std::optional<Region> region);

// The parsed built-in file for a language and region; an empty bundle when there is none. Each
// file is parsed once and shared until the caches evict it; its terms view the built-in text, so
// they live until the process ends.
Result<std::shared_ptr<const TranslationBundle>, std::string_view> read_translation_file(Lang lang,
                                                                                       std::optional<Region> region);

// The term for a key: from the region's file, then the language's, then English. A built-in file
// that does not parse, or a key that English lacks, ends the process. Each answer is found once
// and cached.
std::string_view localized_str(Lang lang, std::optional<Region> region, std::string_view key);

}  // namespace runel
