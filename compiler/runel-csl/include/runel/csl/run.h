// One rendering run of a bibliography: its citation requests, the starting count of citation
// numbers and the bibliography request go in; one rendered citation per request and, when the
// bibliography's style has one, the rendered references come out. Each request renders in its own
// style; numbers follow the bibliography's order whatever the style, and positions and
// disambiguation are decided over all requests, so citations in another style than the list's
// still see the earlier cites and the list's year suffixes. Plain data; a run reads the items and
// the styles it is given, keeps nothing between calls and owns what it returns, so runs on several
// threads share nothing mutable and the same request gives the same trees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runel/csl/item.h"
#include "runel/csl/output.h"
#include "runel/csl/style.h"

namespace runel::csl {

// What a cite is for. None renders it as the style's citation says; Author gives the names the
// citation would print, Year the year with its suffix, Full the bibliography's rendering, Prose the
// author followed by the citation without the author.
enum class CitationPurpose : uint8_t { None, Prose, Full, Author, Year };

struct CitationItem {
  const Item* item = nullptr;
  // The citation has a supplement, which renders where the style puts `locator`.
  bool locator = false;
  // Counted and listed, never shown.
  bool hidden = false;
  CitationPurpose purpose = CitationPurpose::None;
  // Tells two supplements apart (a hash of the supplement), so a new one makes ibid-with-locator.
  uint64_t locator_hash = 0;
  // The entry cited, when `item` is unset; the run makes its item.
  const bib::Entry* entry = nullptr;
  // A supplement given as text (with `locator` set): it renders where the style puts `locator`,
  // and the term of `label` ("page", "chapter" ...) where the style puts the locator's label.
  std::optional<std::string> locator_text = std::nullopt;
  std::string label = "page";
  // Text around the cite, inside the citation's affixes; it may mark runs as item fields do
  // (<i>, <b>, <sc> ...).
  std::string prefix = {}, suffix = {};
};

struct CitationRequest {
  std::vector<CitationItem> items;
  // Empty: the style's default-locale, else en-US.
  std::string locale = "en-US";
  // None: the bibliography's. Requests of one style share its disambiguation when they share the
  // pointer (equal styles at two addresses give the same trees, at twice the work).
  const Style* style = nullptr;
  // The number of the note the citation stands in, counted from 1; none outside notes. Notes
  // give near-note positions and first-reference-note-number.
  std::optional<size_t> note = std::nullopt;
};

struct BibliographyRequest {
  std::vector<const Item*> items;          // every item to list, in citation order
  std::vector<const bib::Entry*> entries;  // more to list, after `items`, as entries
  std::string locale = "en-US";  // empty: the style's default-locale, else en-US
  // Sorts and numbers the list and renders it; required.
  const Style* style = nullptr;
};

struct RunRequest {
  std::vector<CitationRequest> citations;
  // Added to every citation number of the run.
  size_t starting_count = 0;
  BibliographyRequest bibliography;
};

struct RenderedReference {
  std::string key;
  std::optional<OutputNode> first_field;  // the style's second-field-align split it off
  OutputNodes content;
};

struct RenderedBibliography {
  std::vector<RenderedReference> references;
  bool hanging_indent = false;
  // How the first fields align, when the style splits them off.
  std::optional<SecondFieldAlign> second_field_align = std::nullopt;
};

struct RunResult {
  std::vector<OutputElement> citations;  // one per request
  std::optional<RenderedBibliography> bibliography;
};

RunResult run(const RunRequest& request);

}  // namespace runel::csl
