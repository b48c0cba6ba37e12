// The entries of the citations part (runel-citations: the citation processor, the bibliography
// readers and the works they render, over runel-csl and runel-bib) that the bibliography and cite
// elements call, filled by the part as its program starts. Private to the model sources.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/library/foundations/label.h"
#include "runel/library/model/bibliography.h"
#include "runel/library/model/loaded_bibliography.h"
#include "runel/library/part_slot.h"

namespace runel {

struct CitationEntries {
  std::span<const CslStyleName> (*style_names)();
  std::span<const std::string_view> (*style_aliases)(size_t style);
  std::optional<size_t> (*find_style)(std::string_view name);
  CslStyle (*archived_style)(size_t style);
  SourceResult<CslStyle> (*load_style)(Engine& engine, const Spanned<CslSource>& source);
  SourceResult<BibliographySources> (*load_bibliography)(const Engine& engine,
                                                         const Spanned<OneOrMultiple<DataSource>>& sources);
  bool (*has)(Engine& engine, Label key, Span span);
  std::vector<std::pair<std::string, std::optional<std::string>>> (*keys)(const Introspector& introspector);
};
extern PartSlot<CitationEntries> citations;

}  // namespace runel
