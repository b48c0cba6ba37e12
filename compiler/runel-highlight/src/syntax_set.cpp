/*
 * Builds sets of syntaxes from given sources or the built-in table, and links their contexts on
 * demand. `build` parses all its sources at once and checks their contexts, while `builtin` only
 * fills in rows and leaves parsing to `load`, at a grammar's first use. `patterns` flattens a
 * context's includes into one rule list through `gather`, and `resolve` crosses into other
 * grammars by scope. Loading and flattening change shared state under one lock. `patterns` can
 * reach `grammar_for_scope` while holding it, so the lock must be one that the same thread can
 * take again.
 */
#include "runel/highlight/syntax_set.h"

#include <algorithm>
#include <cstring>

#include "grammar.h"
#include "runel/assets/grammars.h"

namespace runel::highlighting {

namespace detail {

// Looks for a backslash followed by 1 to 9, stepping over each escaped pair. `\1` counts; in `\\1`
// the two backslashes form a pair and the digit is plain text.
bool has_backrefs(std::string_view regex) {
  for (size_t i = 0; i + 1 < regex.size(); i++) {
    if (regex[i] != '\\') continue;
    if (regex[i + 1] >= '1' && regex[i + 1] <= '9') return true;
    i++;
  }
  return false;
}

// The caller must hold `lock`. Gives null for a row that has no grammar.
Grammar* SetImpl::load(Row& row) {
  if (!row.loaded) {
    // Set before the attempt, so a file that is absent or fails to parse is not tried again on
    // each call.
    row.loaded = true;
    if (row.builtin_file != nullptr) {
      for (const assets::GrammarFile& file : assets::grammars()) {
        if (std::strcmp(file.name, row.builtin_file) != 0) continue;
        std::string_view text(reinterpret_cast<const char*>(file.data.data()), file.data.size());
        auto loaded = load_textmate_json(text);
        // The committed files all load (a test says so); a broken one shows its lines plain.
        if (loaded.is_ok()) {
          row.grammar = loaded.release_value();
          // The row's name, extensions, scope and hidden flag replace those read from the file, so
          // the grammar agrees with what `info` and `find` report.
          row.grammar->info = row.info;
        }
        break;
      }
    }
  }
  return row.grammar.get();
}

Grammar* SetImpl::grammar(size_t index) {
  std::lock_guard guard(lock);
  return load(rows[index]);
}

Grammar* SetImpl::grammar_for_scope(std::string_view scope) {
  std::lock_guard guard(lock);
  for (Row& row : rows) {
    // Passes over rows that are loaded but have neither a grammar nor a file, as the plain ones
    // are, so that a later row or `extra` can still answer for the scope.
    if (row.info.scope == scope && (row.grammar || row.builtin_file || !row.loaded)) {
      if (Grammar* g = load(row)) return g;
    }
  }
  for (Row& row : extra) {
    if (row.info.scope == scope) return load(row);
  }
  return nullptr;
}

// `from` is the grammar in which the reference is written; names without a scope are looked up
// there.
Result<Context*, Error> SetImpl::resolve(const ContextRef& ref, Grammar* from) {
  switch (ref.kind) {
    case ContextRef::Kind::Inline:
      return ref.inline_context;
    case ContextRef::Kind::Self:
      return from->main;
    case ContextRef::Kind::Named: {
      auto it = from->contexts.find(ref.name);
      if (it == from->contexts.end()) return Err(Error{"unknown context `" + ref.name + "`", {}, {}});
      return it->second;
    }
    case ContextRef::Kind::Scope: {
      // A grammar that names its own scope gets itself, even if another row of the set has the
      // same scope.
      Grammar* g = ref.scope == from->info.scope ? from : grammar_for_scope(ref.scope);
      if (g == nullptr) return Err(Error{"no grammar with scope `" + ref.scope + "`", {}, {}});
      if (ref.name.empty()) return g->main;
      auto it = g->contexts.find(ref.name);
      if (it == g->contexts.end()) return Err(Error{"unknown context `" + ref.scope + "#" + ref.name + "`", {}, {}});
      return it->second;
    }
  }
  return Err(Error{"unknown context", {}, {}});
}

// Appends the rules of `context` to `out` in order, with each include replaced by its rules at
// that place. `visiting` holds the path down to this context, not all contexts seen: if `a` and
// `b` both include `c`, the rules of `c` come twice and no cycle is reported.
Result<void, Error> SetImpl::gather(Context* context, std::vector<const Rule*>& out,
                                    std::vector<Context*>& visiting) {
  if (std::find(visiting.begin(), visiting.end(), context) != visiting.end()) {
    if (context->grammar->cycles_fail) return Err(Error{"include cycle through context `" + context->name + "`", {}, {}});
    return {};
  }
  visiting.push_back(context);
  for (const Item& item : context->items) {
    if (item.rule != nullptr) {
      out.push_back(item.rule);
      continue;
    }
    // Resolved in the grammar of the context being read, so a context borrowed from another
    // grammar still finds its own neighbours.
    auto target = resolve(item.include, context->grammar);
    if (target.is_err()) {
      // Real TextMate grammars name grammars and rules that are not there: they are skipped.
      if (context->grammar->cycles_fail) return Err(target.release_error());
      continue;
    }
    RUNEL_TRY(gather(target.value(), out, visiting));
  }
  visiting.pop_back();
  return {};
}

// Flattens a context once and then returns the kept list. The pointer leads into the context and
// stays good as long as that does. After an error `linked` stays false and nothing is stored.
Result<const std::vector<const Rule*>*, Error> SetImpl::patterns(Context* context) {
  std::lock_guard guard(lock);
  if (!context->linked) {
    std::vector<const Rule*> flat;
    std::vector<Context*> visiting;
    RUNEL_TRY(gather(context, flat, visiting));
    context->flat = std::move(flat);
    context->linked = true;
  }
  return &context->flat;
}

}  // namespace detail

SyntaxSet::SyntaxSet(std::unique_ptr<detail::SetImpl> impl) : m_impl(std::move(impl)) {}
SyntaxSet::~SyntaxSet() = default;

size_t SyntaxSet::size() const { return m_impl->rows.size(); }
const SyntaxInfo& SyntaxSet::info(size_t index) const { return m_impl->rows[index].info; }

namespace {

// Folds A to Z only, whatever the locale; all other bytes must be equal.
bool equal_ascii_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Checks every context of a loaded grammar once: unknown contexts and include cycles are load
// errors, not silent gaps (patterns were compiled by the loader).
Result<void, Error> check(detail::SetImpl& set, detail::Grammar& grammar) {
  for (const auto& context : grammar.owned) {
    RUNEL_TRY(set.patterns(context.get()));
    for (const detail::Item& item : context->items) {
      if (item.rule == nullptr) continue;
      for (const detail::ContextRef& ref : item.rule->targets) RUNEL_TRY(set.resolve(ref, &grammar));
      if (item.rule->with_prototype) RUNEL_TRY(set.resolve(*item.rule->with_prototype, &grammar));
    }
  }
  return {};
}

}  // namespace

// Extensions are tried across all rows before any name, so an extension beats a name even in a
// later row. Both loops run from the end: among equals the row added last wins.
std::optional<size_t> SyntaxSet::find(std::string_view token) const {
  if (token.empty()) return std::nullopt;
  const auto& rows = m_impl->rows;
  for (size_t i = rows.size(); i-- > 0;) {
    for (const std::string& ext : rows[i].info.extensions) {
      if (equal_ascii_ci(ext, token)) return i;
    }
  }
  for (size_t i = rows.size(); i-- > 0;) {
    if (equal_ascii_ci(rows[i].info.name, token)) return i;
  }
  return std::nullopt;
}

Result<std::shared_ptr<const SyntaxSet>, Error> SyntaxSet::build(std::vector<GrammarSource> sources) {
  auto impl = std::make_unique<detail::SetImpl>();
  for (GrammarSource& source : sources) {
    auto grammar = source.format == GrammarFormat::SublimeSyntax ? RUNEL_TRY(detail::load_sublime_syntax(source.text))
                                                                 : RUNEL_TRY(detail::load_textmate_json(source.text));
    detail::SetImpl::Row row;
    row.info = grammar->info;
    row.grammar = std::move(grammar);
    row.loaded = true;
    impl->rows.push_back(std::move(row));
  }
  // Runs only when all rows are in place, so a grammar may refer by scope to one that comes later
  // in `sources`.
  for (auto& row : impl->rows) RUNEL_TRY(check(*impl, *row.grammar));
  return std::shared_ptr<const SyntaxSet>(new SyntaxSet(std::move(impl)));
}

namespace {

std::vector<std::string> split_spaces(std::string_view text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    if (end > at) out.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// One line of the built-in table: `extensions` is separated by spaces, and an empty `file` marks
// plain text without a grammar.
struct BuiltinRow {
  const char* name;
  const char* extensions;
  const char* scope;
  bool hidden;
  const char* file;
};

#define RUNEL_SYNTAX(name, extensions, scope, hidden, file) BuiltinRow{name, extensions, scope, hidden, file},
constexpr BuiltinRow kCollection[] = {
#include "collection.def"
};
#undef RUNEL_SYNTAX

}  // namespace

const SyntaxSet& SyntaxSet::builtin() {
  // Never deleted, so the reference stays good even while other statics are being destroyed at
  // exit.
  static const SyntaxSet* const set = [] {
    auto impl = std::make_unique<detail::SetImpl>();
    for (const BuiltinRow& r : kCollection) {
      detail::SetImpl::Row row;
      row.info = SyntaxInfo{r.name, split_spaces(r.extensions), r.scope, r.hidden};
      if (*r.file != '\0') {
        row.builtin_file = r.file;
      } else {
        row.plain = true;
        row.loaded = true;
      }
      impl->rows.push_back(std::move(row));
    }
    for (const assets::GrammarFile& file : assets::grammars()) {
      const bool named = std::any_of(std::begin(kCollection), std::end(kCollection),
                                     [&](const BuiltinRow& r) { return std::strcmp(r.file, file.name) == 0; });
      // Files without a row of their own go to `extra`: `grammar_for_scope` can reach them for
      // includes, but `size`, `info` and `find` do not see them.
      if (named) continue;
      detail::SetImpl::Row row;
      row.info = SyntaxInfo{file.name, {}, file.scope, true};
      row.builtin_file = file.name;
      impl->extra.push_back(std::move(row));
    }
    return new SyntaxSet(std::move(impl));
  }();
  return *set;
}

}  // namespace runel::highlighting
