// The loaded form of both grammar formats: contexts of patterns that push, set and pop contexts,
// as Sublime-syntax has them; a TextMate begin/end or begin/while rule becomes a push of an
// anonymous context whose first pattern is the end.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "pattern_set.h"
#include "runel/highlight/error.h"
#include "runel/highlight/syntax_set.h"
#include "runel/utils/result.h"

namespace runel::highlighting::detail {

struct Context;
struct Grammar;

using Scopes = std::vector<std::string>;
// A capture group's number, the scopes its text gets and, in TextMate grammars, the patterns that
// tokenise its text further.
struct Capture {
  int group = 0;
  Scopes scopes;
  Context* patterns = nullptr;
};
using CaptureMap = std::vector<Capture>;

// A reference to a context, resolved when a context's patterns are first gathered.
struct ContextRef {
  enum class Kind : uint8_t { Named, Self, Scope, Inline } kind = Kind::Named;
  std::string scope;  // Scope: the grammar's top-level scope
  std::string name;   // Named, or Scope with "#name"; empty: the grammar's main context
  Context* inline_context = nullptr;
};

struct Rule {
  std::string regex;
  bool backrefs = false;  // refers to the captures of the match that pushed its context
  Scopes scopes;          // TextMate names may use $1 for a capture's text
  CaptureMap captures;
  enum class Op : uint8_t { None, Push, Set, Pop, Embed } op = Op::None;
  int pop = 0;
  std::vector<ContextRef> targets;
  std::optional<ContextRef> with_prototype;
  // Embed: the pattern that leaves the embedded grammar, searched before all of its patterns.
  std::string escape;
  bool escape_backrefs = false;
  CaptureMap escape_captures;
  Scopes embed_scopes;
};

struct Item {
  Rule* rule = nullptr;  // else an include
  ContextRef include;
};

struct Context {
  Grammar* grammar = nullptr;
  std::string name;
  Scopes meta_scope;
  Scopes meta_content_scope;
  int clear_scopes = 0;  // -1: all
  bool include_prototype = true;
  std::vector<Item> items;
  Rule* while_rule = nullptr;  // TextMate begin/while: checked at the start of each later line
  bool has_backrefs = false;

  // Gathered on first use, under the set's lock.
  bool linked = false;
  std::vector<const Rule*> flat;
};

struct Grammar {
  SyntaxInfo info;
  // TextMate grammars expect each line to end in "\n"; they are searched with one.
  bool newline = false;
  // TextMate include cycles are dropped (real grammars have harmless ones); Sublime-syntax's fail.
  bool cycles_fail = false;
  std::map<std::string, Context*, std::less<>> contexts;
  std::vector<std::unique_ptr<Context>> owned;
  std::vector<std::unique_ptr<Rule>> rules;
  Context* main = nullptr;
  Context* prototype = nullptr;

  Context* new_context(std::string name = {}) {
    owned.push_back(std::make_unique<Context>());
    owned.back()->grammar = this;
    owned.back()->name = std::move(name);
    return owned.back().get();
  }
  Rule* new_rule() {
    rules.push_back(std::make_unique<Rule>());
    return rules.back().get();
  }
};

// Loaders: a grammar or an error.
Result<std::unique_ptr<Grammar>, Error> load_sublime_syntax(std::string_view text);
Result<std::unique_ptr<Grammar>, Error> load_textmate_json(std::string_view text);

// Whether a pattern refers to numbered groups (\1 ... \9), which then come from the captures of
// the match that pushed the context.
bool has_backrefs(std::string_view regex);

// The patterns a frame searches: an embed's escape first, then the prototype's, the pushed
// prototype's and the context's own, compiled together.
struct Compiled {
  struct Entry {
    const Rule* rule;
    bool escape;
  };
  std::vector<Entry> entries;
  std::unique_ptr<RegexSet> set;
};

// Compiled sets without back-references are keyed by what they gather from.
using CompiledKey = std::tuple<Context*, Context*, const Rule*>;

// A set's grammars: the rows in order, each loaded on first use.
struct SetImpl {
  struct Row {
    SyntaxInfo info;
    const char* builtin_file = nullptr;  // a built-in row's data file, or none
    std::unique_ptr<Grammar> grammar;    // loaded
    bool loaded = false;
    bool plain = false;  // no data: one piece per line
  };
  std::vector<Row> rows;
  // Built-in grammars that only embedding reaches, by scope.
  std::vector<Row> extra;
  std::recursive_mutex lock;
  // Compiled sets that finished runs gave back, for the next runs to take: compiling the patterns
  // of a large grammar costs more than highlighting a block with them.
  std::mutex pool_lock;
  std::map<CompiledKey, std::vector<std::shared_ptr<Compiled>>> pool;

  // The loaded grammar of a row; null for a plain row or one that failed to load.
  Grammar* grammar(size_t index);
  Grammar* grammar_for_scope(std::string_view scope);
  // A context's patterns with includes followed, gathered once.
  Result<const std::vector<const Rule*>*, Error> patterns(Context* context);
  Result<Context*, Error> resolve(const ContextRef& ref, Grammar* from);

 private:
  Grammar* load(Row& row);
  Result<void, Error> gather(Context* context, std::vector<const Rule*>& out, std::vector<Context*>& visiting);
};

}  // namespace runel::highlighting::detail
