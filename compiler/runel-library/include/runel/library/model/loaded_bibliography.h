// LoadedBibliography: the entries of a bibliography's sources, by key, in the order the sources
// and their entries came; BibliographySources: the sources as written with what was loaded.
//
// Shared by reference counting: a copy costs one atomic increment; the entries never change once
// loaded, so any thread may read them. Two loaded bibliographies are equal when the hashes of
// what they were loaded from are.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/derived.h"
#include "runel/library/loading/data_source.h"
#include "runel/utils/hash.h"

namespace runel {

namespace bib {
struct Entry;
}  // namespace bib

struct Engine;
class Introspector;

class LoadedBibliography {
 public:
  LoadedBibliography();
  LoadedBibliography(std::vector<bib::Entry> entries, u128 hash);

  size_t size() const;
  const bib::Entry& operator[](size_t index) const;
  const bib::Entry* find(std::string_view key) const;

  u128 hash128() const { return m_hash; }
  void hash(StableHasher& h) const { h.write_u128(m_hash); }
  std::string debug() const;
  friend bool operator==(const LoadedBibliography& a, const LoadedBibliography& b) { return a.m_hash == b.m_hash; }

 private:
  struct Data;
  std::shared_ptr<const Data> m_data;
  u128 m_hash = 0;
};

using BibliographySources = Derived<OneOrMultiple<DataSource>, LoadedBibliography>;

// Reads every source, then decodes each (by its file's extension, or bytes as YAML and then as
// BibLaTeX) and checks the keys: none empty, none twice. Decoding is memoised on the data.
SourceResult<BibliographySources> load_bibliography(const Engine& engine,
                                                    const Spanned<OneOrMultiple<DataSource>>& sources);

// Every entry of every bibliography of the document, in document and entry order: the key and
// the title as plain text, where there is one.
std::vector<std::pair<std::string, std::optional<std::string>>> bibliography_keys(const Introspector& introspector);

}  // namespace runel
