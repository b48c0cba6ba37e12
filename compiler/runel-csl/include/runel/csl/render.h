// Rendering one item through a layout: the rendering elements of a style over an item's variables,
// into output trees. This is the core the citation and bibliography runs build on: the run decides
// positions, disambiguation and collapsing and tells the renderer what follows from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runel/csl/item.h"
#include "runel/csl/locale.h"
#include "runel/csl/output.h"
#include "runel/csl/style.h"

namespace runel::csl {

// Where a cite stands among the run's citations.
enum class Position : uint8_t { First, Subsequent, Ibid, IbidWithLocator };

// What disambiguation settled for one item's cites.
struct Disambiguation {
  uint32_t min_names = 0;  // show at least this many names of a list before "et al."
  // Per name of the first list: 0 as the style says, 1 with initials, 2 with the whole given name.
  std::vector<uint8_t> given;
  std::string year_suffix;    // "a", "b", ... "aa"; empty for none
  bool disambiguate = false;  // the `disambiguate` condition's answer
};

// The first names element an item renders (its "author"): what the renderer found, and for the
// bibliography the previous reference's, which subsequent-author-substitute compares against.
struct AuthorCapture {
  const AuthorCapture* previous = nullptr;
  const std::string* substitute = nullptr;  // none: no substitution
  SubsequentAuthorRule rule = SubsequentAuthorRule::CompleteAll;
  bool found = false;
  OutputNodes nodes;               // the names element's output
  std::vector<std::string> names;  // the text of each name of the first list
  std::string text;                // the whole output's text
  std::string names_text;          // the same without the names' labels
};

enum class AuthorPart : uint8_t { All, OnlyAuthor, SuppressAuthor };

struct RenderRequest {
  const Style* style = nullptr;
  const LocaleChain* locales = nullptr;
  const Item* item = nullptr;
  // Where the citation's `locator` renders as a placeholder; none when the citation has none.
  std::optional<size_t> locator_citation;
  std::optional<size_t> citation_number;
  bool english = true;  // title case applies
  // The name options of the citation or bibliography being rendered, over the style's.
  const NameOptions* names = nullptr;
  // Rendering a sort key: names in sort order, particles demoted as the style sorts them.
  bool sorting = false;
  // Citations only: position conditions are false in the bibliography.
  std::optional<Position> position = std::nullopt;
  // A cite in a note: whether the item's previous cite was in a note near enough (near-note), and
  // the note of the item's first cite, which a later cite may print.
  bool near_note = false;
  std::optional<size_t> first_note = std::nullopt;
  const Disambiguation* disambiguation = nullptr;
  // A citation-label for items without their own.
  const std::string* citation_label = nullptr;
  // The style writes year-suffix itself; otherwise the suffix follows the first year rendered.
  bool explicit_year_suffix = true;
  // Filled with the first names element's output; with OnlyAuthor or SuppressAuthor required.
  AuthorCapture* author = nullptr;
  AuthorPart author_part = AuthorPart::All;
  // A sort key's names-min, names-use-first and names-use-last, over every other setting.
  const NameOptions* sort_names = nullptr;
  // A locator given as text, which renders in place of the placeholder, and its label's term.
  const std::string* locator_text = nullptr;
  std::string_view locator_label = "page";
  // Rendering for disambiguation, which leaves out the access date: it tells no two works apart.
  bool comparing = false;
};

// The layout's children for the item, with the layout's affixes, delimiter-free (the layout's
// delimiter joins items, not elements) and formatting.
OutputNodes render_layout(const RenderRequest& request, const Layout& layout);
// Each element's output on its own (empty for what renders nothing), in order. One item's
// substitutions and budget span the whole list.
std::vector<OutputNodes> render_each(const RenderRequest& request, const Elements& elements);
// Tidies the joins of a finished tree: a full stop after text that ends in one (or in "?" or "!")
// goes, a space after one is dropped, and with `punctuation_in_quote` a full stop or comma after a
// closing quote moves inside it.
void tidy_punctuation(OutputNodes& nodes, bool punctuation_in_quote);
// Formatting on an enclosing element: every text below that does not set a field itself takes it.
void format_nodes(OutputNodes& nodes, const Formatting& formatting);
// Drops the white space that ends a tree's last text.
void trim_end(OutputNodes& nodes);
// The text of a tree without its formatting; placeholders and math give nothing, links their text.
std::string plain_text(const OutputNodes& nodes);

}  // namespace runel::csl
