// Completion at a cursor: the entries offered, the state of one request, and the operation that
// runs the completion routines in their fixed order.
//
// A context lives for one request on the caller's thread. It borrows the world, the document, the
// text and the leaf, which must outlive it, and owns its entries. Apply texts mark tab stops as
// "${}" or "${name}"; nothing here reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <set>
#include <utility>
#include <vector>

#include "runel/syntax/linked_node.h"
#include "runel/utils/hash.h"
#include "runel/utils/shared_string.h"

namespace runel {

class AnalysisCache;
class IdeWorld;
class Source;
class Value;
struct PagedDocument;

// The bridge numbers the kinds in this order.
enum class CompletionEntryKind : uint8_t {
  Syntax = 0,
  Function = 1,
  Type = 2,
  Param = 3,
  Constant = 4,
  Path = 5,
  Package = 6,
  Label = 7,
  Font = 8,
  Symbol = 9,
};

struct CompletionEntry {
  std::optional<SharedString> apply_text;
  std::optional<SharedString> detail;
  CompletionEntryKind kind = CompletionEntryKind::Constant;
  SharedString symbol_text;  // the symbol's current text, for the Symbol kind only
  SharedString label;
};

class CompletionContext {
 public:
  // `cursor` lies on a character boundary of the source's text.
  CompletionContext(const IdeWorld& world, const PagedDocument* document, const Source& source, LinkedNode leaf,
                    size_t cursor, bool requested_explicitly);
  ~CompletionContext();

  std::vector<CompletionEntry> entries;
  const IdeWorld& world;
  std::string_view text;
  std::string_view text_before;
  std::string_view text_after;
  LinkedNode leaf;
  std::set<u128> visited_casts;
  const PagedDocument* document;
  size_t cursor;
  size_t apply_from;  // never beyond `cursor`
  bool requested_explicitly;
  // What the request traced so far, so that no span is compiled for twice.
  std::unique_ptr<AnalysisCache> analyses;
};

// One entry for a value. A label that is no identifier is reached through `at`; a function with
// `with_call_brackets` gets the call form its name suggests unless brackets follow the cursor.
void push_value_entry(CompletionContext& ctx, std::optional<std::string_view> label, const Value& value,
                      bool with_call_brackets, std::optional<CompletionEntryKind> kind,
                      std::optional<std::string_view> detail);
void push_snippet_entry(CompletionContext& ctx, std::string_view label, std::string_view snippet,
                        std::string_view description);
// Wraps the apply text (or the label) of every entry collected so far.
void wrap_all_applies(CompletionContext& ctx, std::string_view prefix, std::string_view suffix);
// The last `size` bytes before the cursor, widened to a character boundary.
std::string_view text_before_window(const CompletionContext& ctx, size_t size);

struct Completions {
  size_t apply_from = 0;
  std::vector<CompletionEntry> entries;
};

namespace complete {

// The completions at byte `cursor` of `source`; none where no leaf or syntax mode is found. A
// cursor past the end or inside a character is moved back to the nearest boundary.
std::optional<Completions> complete(const IdeWorld& world, const PagedDocument* document, const Source& source,
                                    size_t cursor, bool requested_explicitly);

// The routines tried before the mode routines; each returns whether the cursor's situation is
// its own.
bool complete_imports(CompletionContext& ctx);
bool complete_rules(CompletionContext& ctx);
bool complete_params(CompletionContext& ctx);
// The routines by the syntax mode after the leaf.
bool complete_markup(CompletionContext& ctx);
bool complete_math(CompletionContext& ctx);
bool complete_code(CompletionContext& ctx);

}  // namespace complete

}  // namespace runel
