// TextMate grammars in JSON: `patterns`, `repository`, `include`, `match`, `captures`,
// `begin`/`end`/`while` with `contentName`; `injections` are not read.
#define JSON_NOEXCEPTION
#include <nlohmann/json.hpp>

#include <string>

#include "grammar.h"

namespace runel::highlighting::detail {

namespace {

using Json = nlohmann::json;

// Takes the JSON value as it is: one that is absent or not a string gives no scopes, so callers
// need no test of their own.
Scopes split_scopes(const Json& name) {
  Scopes out;
  if (!name.is_string()) return out;
  const std::string& text = name.get_ref<const std::string&>();
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of(" \t", at);
    if (end == std::string::npos) end = text.size();
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// `$self` and `$base` are treated alike and lead to the main context of the grammar that holds the
// rule. `#x` names a repository entry, `source.y#x` an entry of another grammar, and `source.y`
// that grammar's main context.
ContextRef read_include(const std::string& include) {
  ContextRef ref;
  if (include == "$self" || include == "$base") {
    ref.kind = ContextRef::Kind::Self;
  } else if (!include.empty() && include[0] == '#') {
    ref.kind = ContextRef::Kind::Named;
    ref.name = include.substr(1);
  } else {
    ref.kind = ContextRef::Kind::Scope;
    const size_t hash = include.find('#');
    ref.scope = include.substr(0, hash);
    if (hash != std::string::npos) ref.name = include.substr(hash + 1);
  }
  return ref;
}

// The pointer leads into the JSON document and is null when the key is absent or its value is not
// a string.
const std::string* string_at(const Json& rule, const char* key) {
  auto it = rule.find(key);
  return it != rule.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

const Json& at_or_null(const Json& rule, const char* key) {
  // Static, so that the reference returned for an absent key outlives the call.
  static const Json null;
  auto it = rule.find(key);
  return it != rule.end() ? *it : null;
}

// Turns each rule into items of a context in the grammar. `patterns_into` and `rule_into` call
// each other for nested lists, and `read_captures` joins in for captures that have patterns of
// their own.
class TextMateLoader {
 public:
  explicit TextMateLoader(Grammar& g) : m_g(g) {}

  // Takes an object keyed by group number or an array whose positions are the groups, so `{"1":
  // …}` and the second element of an array both mean group 1. Entries with other keys are skipped
  // without an error, unlike in the Sublime loader.
  CaptureMap read_captures(const Json& captures) {
    CaptureMap out;
    auto add = [&](int group, const Json& value) {
      if (!value.is_object()) return;
      Capture capture{group, split_scopes(at_or_null(value, "name")), nullptr};
      const Json& patterns = at_or_null(value, "patterns");
      if (patterns.is_array() && !patterns.empty()) {
        capture.patterns = m_g.new_context();
        patterns_into(patterns, capture.patterns);
      }
      // A capture that brings neither scopes nor patterns is dropped.
      if (!capture.scopes.empty() || capture.patterns != nullptr) out.push_back(std::move(capture));
    };
    if (captures.is_object()) {
      for (auto it = captures.begin(); it != captures.end(); ++it) {
        const std::string& key = it.key();
        if (key.empty() || key.size() > 3 || key.find_first_not_of("0123456789") != std::string::npos) continue;
        add(std::stoi(key), it.value());
      }
    } else if (captures.is_array()) {
      for (size_t i = 0; i < captures.size(); i++) add(static_cast<int>(i), captures[i]);
    }
    return out;
  }

  void patterns_into(const Json& patterns, Context* context) {
    // Also covers rules without `patterns`, for which `at_or_null` hands over a null.
    if (!patterns.is_array()) return;
    for (const Json& rule : patterns) rule_into(rule, context);
  }

  // One rule of a pattern list, as an item of `context`.
  void rule_into(const Json& rule, Context* context) {
    if (!rule.is_object()) return;
    // The order of the tests decides what a rule is: `include` comes before `match`, and `match`
    // before `begin`. A `begin` with neither `end` nor `while` falls through to the container
    // case, which puts its patterns straight into `context`.
    if (const std::string* include = string_at(rule, "include")) {
      context->items.push_back(Item{nullptr, read_include(*include)});
      return;
    }
    if (const std::string* match = string_at(rule, "match")) {
      Rule* r = m_g.new_rule();
      r->regex = *match;
      r->scopes = split_scopes(at_or_null(rule, "name"));
      r->captures = read_captures(at_or_null(rule, "captures"));
      context->items.push_back(Item{r, {}});
      return;
    }
    const std::string* begin = string_at(rule, "begin");
    const std::string* end = string_at(rule, "end");
    const std::string* while_ = string_at(rule, "while");
    if (begin != nullptr && (end != nullptr || while_ != nullptr)) {
      // A `begin`/`end` pair becomes two rules: one in the outer context that matches `begin` and
      // pushes `inner`, and one inside `inner` that matches `end` and pops it. The rule's nested
      // patterns live in `inner`, between the two.
      Context* inner = m_g.new_context();
      inner->meta_scope = split_scopes(at_or_null(rule, "name"));
      inner->meta_content_scope = split_scopes(at_or_null(rule, "contentName"));
      const Json& captures = at_or_null(rule, "captures");
      Rule* push = m_g.new_rule();
      push->regex = *begin;
      // `captures` serves both ends of the pair unless the specific key is there. The `contains`
      // test must come first, as `[]` on a constant JSON object requires the key to exist.
      push->captures = read_captures(rule.contains("beginCaptures") ? rule["beginCaptures"] : captures);
      push->op = Rule::Op::Push;
      push->targets.push_back(ContextRef{ContextRef::Kind::Inline, {}, {}, inner});
      // With both `end` and `while` present, `end` is used and `while` is ignored.
      if (end != nullptr) {
        Rule* pop = m_g.new_rule();
        pop->regex = *end;
        pop->backrefs = has_backrefs(*end);
        pop->captures = read_captures(rule.contains("endCaptures") ? rule["endCaptures"] : captures);
        pop->op = Rule::Op::Pop;
        pop->pop = 1;
        inner->has_backrefs = pop->backrefs;
        const Json& last = at_or_null(rule, "applyEndPatternLast");
        const bool end_last = (last.is_boolean() && last.get<bool>()) || (last.is_number() && last.get<int>() != 0);
        // The place in the list sets the priority, since a tie between matches goes to the earlier
        // pattern. Normally the end stands before the nested patterns; `applyEndPatternLast`,
        // given as `true` or a number other than zero, moves it behind them.
        if (!end_last) inner->items.push_back(Item{pop, {}});
        patterns_into(at_or_null(rule, "patterns"), inner);
        if (end_last) inner->items.push_back(Item{pop, {}});
      } else {
        Rule* cond = m_g.new_rule();
        cond->regex = *while_;
        cond->backrefs = has_backrefs(*while_);
        cond->captures = read_captures(rule.contains("whileCaptures") ? rule["whileCaptures"] : captures);
        // Kept beside the items rather than among them, so `SetImpl::gather` does not list it with
        // the patterns, and `inner` gets no pop rule.
        inner->while_rule = cond;
        inner->has_backrefs = cond->backrefs;
        patterns_into(at_or_null(rule, "patterns"), inner);
      }
      context->items.push_back(Item{push, {}});
      return;
    }
    // A bare container of patterns.
    patterns_into(at_or_null(rule, "patterns"), context);
  }

  // Makes one named context for each entry and goes down into nested repositories.
  void repository(const Json& repo) {
    if (!repo.is_object()) return;
    for (auto it = repo.begin(); it != repo.end(); ++it) {
      Context* context = m_g.new_context(it.key());
      // `emplace` keeps the first context when a name turns up again, for example in a nested
      // repository.
      m_g.contexts.emplace(it.key(), context);
      const Json& rule = it.value();
      if (!rule.is_object()) continue;
      // An entry that is itself a rule becomes the single item of its context; otherwise its
      // `patterns` are the items.
      if (rule.contains("match") || rule.contains("begin") || rule.contains("include")) {
        rule_into(rule, context);
      } else {
        patterns_into(at_or_null(rule, "patterns"), context);
      }
      // A rule's own repository is visible grammar-wide, as editors treat it.
      if (rule.contains("repository")) repository(rule["repository"]);
    }
  }

 private:
  Grammar& m_g;
};

}  // namespace

Result<std::unique_ptr<Grammar>, Error> load_textmate_json(std::string_view text) {
  // The last argument turns exceptions off, so bad input comes back as a discarded value, which
  // the next line tests.
  Json doc = Json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) return Err(Error{"not valid JSON", {}, {}});
  if (!doc.is_object()) return Err(Error{"a grammar must be a JSON object", {}, {}});
  auto g = std::make_unique<Grammar>();
  g->newline = true;
  if (const std::string* scope = string_at(doc, "scopeName")) g->info.scope = *scope;
  // `displayName` is preferred and `name` is the fallback; with neither, the name stays empty and
  // the load still succeeds.
  if (const std::string* name = string_at(doc, "displayName")) g->info.name = *name;
  else if (const std::string* n = string_at(doc, "name")) g->info.name = *n;
  const Json& types = at_or_null(doc, "fileTypes");
  if (types.is_array()) {
    for (const Json& t : types) {
      if (t.is_string()) g->info.extensions.push_back(t.get<std::string>());
    }
  }
  if (g->info.scope.empty()) return Err(Error{"a grammar needs a `scopeName`", {}, {}});
  TextMateLoader loader(*g);
  loader.repository(at_or_null(doc, "repository"));
  // Not entered in `contexts`, so an include of `#main` finds only a repository entry of that
  // name. Includes are resolved later by name, so the main patterns may refer to any entry of the
  // repository.
  g->main = g->new_context("main");
  loader.patterns_into(at_or_null(doc, "patterns"), g->main);
  return g;
}

}  // namespace runel::highlighting::detail
