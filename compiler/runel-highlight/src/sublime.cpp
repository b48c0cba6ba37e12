// Sublime-syntax grammars: YAML read by the formats' YAML reader into a small tree, then the
// header keys, `variables` and `contexts` with their patterns.
#include <memory>
#include <string>

#include "grammar.h"
#include "pattern_set.h"
#include "runel/formats/yaml_tree.h"

namespace runel::highlighting::detail {

namespace {

struct YEntry;

// A node of any kind: `text` is filled for scalars, `items` for sequences and `pairs` for
// mappings, and the rest stay empty. Code that reads `text` or `items` without testing `kind`
// therefore sees an empty value on a node of another kind.
struct YNode {
  enum class Kind : uint8_t { Null, Scalar, Seq, Map } kind = Kind::Null;
  std::string text;
  std::vector<YNode> items;   // Seq
  std::vector<YEntry> pairs;  // Map; keys as scalars
  size_t line = 0, column = 0;

  const YNode* get(std::string_view key) const;
};

// A pair type of its own: a pair holding the node would need the node complete inside itself.
struct YEntry {
  std::string key;
  YNode value;
};

// The first pair with the key wins. A node that is not a mapping has no pairs, so asking it for a
// key gives null instead of failing. The pointer leads into `pairs` and lasts only as long as this
// node stays in place.
const YNode* YNode::get(std::string_view key) const {
  for (const auto& [k, v] : pairs) {
    if (k == key) return &v;
  }
  return nullptr;
}

Error at(std::string message, const YNode& node) { return Error{std::move(message), node.line, node.column}; }

// The first document's root, read by the shared YAML reader (which expands aliases within its
// budget and stops nesting at `kMaxNesting`) and turned into the loader's nodes.
class TreeConverter {
 public:
  static constexpr size_t kMaxNesting = 200;

  explicit TreeConverter(std::string_view text) : m_text(text) {}

  // `m_tree` points at the local `tree`, so `node` may run only from inside this call. The nodes
  // returned hold their own text and no longer need the tree.
  Result<YNode, Error> read() {
    auto tree = formats::read_yaml_tree(m_text, {.max_depth = kMaxNesting, .all_documents = true});
    if (tree.is_err()) {
      const formats::YamlError& e = tree.error();
      // The reader's text names the place too, which the error carries apart.
      std::string problem = e.message.substr(0, e.message.find(" at line "));
      if (e.mark) return Err(Error{std::move(problem), e.mark->line, e.mark->column});
      return Err(Error{std::move(problem), {}, {}});
    }
    m_tree = &tree.value();
    // An input without documents becomes a Null node, which `load_sublime_syntax` then refuses
    // because it is not a mapping.
    if (m_tree->documents.empty()) return YNode{};
    return node(m_tree->documents[0]);
  }

 private:
  // Nodes come in text order, so the line and column are walked to from the last node's.
  void place(YNode& out, size_t byte) {
    // A node that starts before the last one placed sends the walk back to byte 0. Without this it
    // would get the later node's line and column.
    if (byte < m_byte) m_byte = m_line = m_column = 0;
    for (; m_byte < byte && m_byte < m_text.size(); m_byte++) {
      if (m_text[m_byte] == '\n') {
        m_line++, m_column = 0;
      } else if ((static_cast<uint8_t>(m_text[m_byte]) & 0xC0) != 0x80) {
        m_column++;
      }
    }
    out.line = m_line;
    out.column = m_column;
  }

  // Recursion is bounded by the reader's nesting limit.
  Result<YNode, Error> node(uint32_t id) {
    const formats::YamlNode& n = m_tree->nodes[id];
    YNode out;
    place(out, n.range.start);
    using K = formats::YamlNode::Kind;
    switch (n.kind) {
      case K::Null: return out;
      case K::Seq:
        out.kind = YNode::Kind::Seq;
        for (uint32_t child : n.children) out.items.push_back(RUNEL_TRY(node(child)));
        return out;
      case K::Map:
        out.kind = YNode::Kind::Map;
        // The children of a mapping alternate between key and value, hence the step of two; the
        // bound keeps `i + 1` inside the list. The key is converted before its value, so the
        // positions handed to `place` keep rising.
        for (size_t i = 0; i + 1 < n.children.size(); i += 2) {
          YNode key = RUNEL_TRY(node(n.children[i]));
          if (key.kind != YNode::Kind::Scalar) return Err(at("a mapping key must be a plain value", key));
          YNode value = RUNEL_TRY(node(n.children[i + 1]));
          out.pairs.push_back(YEntry{std::move(key.text), std::move(value)});
        }
        return out;
      // Every other kind ends up as plain text, so a number or a truth value is still a string
      // here; `is_true` and the digit checks in the loader interpret it later.
      default:
        out.kind = YNode::Kind::Scalar;
        out.text = n.text;
        return out;
    }
  }

  std::string_view m_text;
  // Set by `read` and valid only while that call runs.
  const formats::YamlTree* m_tree = nullptr;
  // Where the walk in `place` stopped, kept between calls so that the text is not counted again
  // from its start for each node.
  size_t m_byte = 0, m_line = 0, m_column = 0;
};

// Splits at spaces and tabs and drops empty pieces. For `a  b` the ends found are 1, 2 and 4: the
// first gives `a`, the second nothing, the third `b`. Empty text gives no scopes.
Scopes scopes_of(std::string_view text) {
  Scopes out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of(" \t", at);
    if (end == std::string_view::npos) end = text.size();
    if (end > at) out.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Only these two spellings count, in lower case; anything else, a list or mapping included, is
// false.
bool is_true(const YNode& n) { return n.kind == YNode::Kind::Scalar && (n.text == "true" || n.text == "yes"); }

// Fills the grammar it is given and does not own it. `variables` has to run before `contexts`,
// because patterns are expanded while the contexts are read.
class SublimeLoader {
 public:
  explicit SublimeLoader(Grammar& g) : m_g(g) {}

  Result<void, Error> variables(const YNode* vars) {
    if (vars == nullptr) return {};
    if (vars->kind != YNode::Kind::Map) return Err(at("`variables` must be a mapping", *vars));
    for (const auto& [k, v] : vars->pairs) {
      if (v.kind != YNode::Kind::Scalar) return Err(at("variable `" + k + "` must be a string", v));
      // Values are stored unexpanded. References inside them are resolved when a pattern uses
      // them, so a variable may refer to one defined further down.
      m_vars.emplace_back(k, v.text);
    }
    return {};
  }

  Result<void, Error> contexts(const YNode& contexts) {
    if (contexts.kind != YNode::Kind::Map) return Err(at("`contexts` must be a mapping", contexts));
    for (const auto& [name, body] : contexts.pairs) m_g.contexts.emplace(name, m_g.new_context(name));
    // Relies on the pass above having made a context for each name: `[]` on an absent name would
    // insert a null pointer, which `context_into` would then dereference.
    for (const auto& [name, body] : contexts.pairs) RUNEL_TRY(context_into(body, m_g.contexts[name]));
    auto main = m_g.contexts.find("main");
    if (main == m_g.contexts.end()) return Err(Error{"the grammar has no `main` context", {}, {}});
    m_g.main = main->second;
    auto proto = m_g.contexts.find("prototype");
    if (proto != m_g.contexts.end()) {
      m_g.prototype = proto->second;
      // Done after the bodies are read, so it overrides a `meta_include_prototype: true` written
      // in the prototype itself.
      proto->second->include_prototype = false;
    }
    return {};
  }

 private:
  Result<std::string, Error> expand(const YNode& node, int depth = 0) {
    return expand_text(node.text, node, depth);
  }

  // Replaces each `{{name}}` by the variable's value, expanded in turn. With `id` as `[a-z]+`,
  // `\b{{id}}\b` has its braces at 2 and 6, so the name is the two characters from 4, reading goes
  // on at 8 and the result is `\b[a-z]+\b`. An opening without a closing is kept as literal text.
  // `node` only serves to place errors.
  Result<std::string, Error> expand_text(const std::string& text, const YNode& node, int depth) {
    // The pattern itself has depth 0 and each variable inside another adds one. A cycle is noticed
    // by reaching depth 33, so a chain without a cycle but just as deep is refused too.
    if (depth > 32) return Err(at("variables refer to each other in a cycle", node));
    std::string out;
    // Named apart from the function `at`, which a local of the same name would hide from the error
    // return below.
    size_t at_ = 0;
    while (at_ < text.size()) {
      size_t open = text.find("{{", at_);
      if (open == std::string::npos) {
        out.append(text, at_);
        break;
      }
      size_t close = text.find("}}", open + 2);
      if (close == std::string::npos) {
        out.append(text, at_);
        break;
      }
      out.append(text, at_, open - at_);
      std::string name = text.substr(open + 2, close - open - 2);
      const std::string* value = nullptr;
      for (const auto& [k, v] : m_vars) {
        // The loop does not stop at a hit, so a later variable of the same name wins.
        if (k == name) value = &v;
      }
      if (value == nullptr) return Err(at("unknown variable `" + name + "`", node));
      out += RUNEL_TRY(expand_text(*value, node, depth + 1));
      at_ = close + 2;
    }
    return out;
  }

  Result<CaptureMap, Error> captures(const YNode* node) {
    CaptureMap out;
    if (node == nullptr) return out;
    if (node->kind != YNode::Kind::Map) return Err(at("captures must be a mapping", *node));
    for (const auto& [k, v] : node->pairs) {
      // At most three digits keeps the number at 999 or below, so `std::stoi` can neither overflow
      // nor fail.
      if (k.empty() || k.size() > 3 || k.find_first_not_of("0123456789") != std::string::npos) {
        return Err(at("a capture's key must be a group number", v));
      }
      out.push_back(Capture{std::stoi(k), scopes_of(v.text), nullptr});
    }
    return out;
  }

  // `scope:source.x#y` gives scope `source.x` and name `y`. Without a `#`, `name` stays empty,
  // which `SetImpl::resolve` takes as the main context of that grammar. Nothing is looked up here,
  // so a name may be used before its context is read.
  ContextRef named(const std::string& text) {
    ContextRef ref;
    if (text.rfind("scope:", 0) == 0) {
      ref.kind = ContextRef::Kind::Scope;
      std::string rest = text.substr(6);
      const size_t hash = rest.find('#');
      ref.scope = rest.substr(0, hash);
      if (hash != std::string::npos) ref.name = rest.substr(hash + 1);
    } else {
      ref.kind = ContextRef::Kind::Named;
      ref.name = text;
    }
    return ref;
  }

  // A list whose first item is a mapping is the body of one context; a list that starts with a
  // name or another list holds several targets.
  bool is_anonymous(const YNode& n) {
    return n.kind == YNode::Kind::Seq && !n.items.empty() && n.items[0].kind == YNode::Kind::Map;
  }

  // A list becomes a nameless context owned by the grammar and filled through `context_into`,
  // which may come back here for its own rules. An empty list gives a context without patterns.
  Result<ContextRef, Error> target(const YNode& n) {
    if (n.kind == YNode::Kind::Scalar) return named(n.text);
    if (n.kind == YNode::Kind::Seq) {
      Context* anon = m_g.new_context("(anonymous)");
      RUNEL_TRY(context_into(n, anon));
      return ContextRef{ContextRef::Kind::Inline, {}, {}, anon};
    }
    return Err(at("a context reference must be a name or a list of patterns", n));
  }

  // `[a, b]` gives two named references in that order, while `[{match: x}]` gives a single inline
  // one. An empty list also goes to `target` and yields one empty context.
  Result<std::vector<ContextRef>, Error> targets(const YNode& n) {
    std::vector<ContextRef> out;
    if (n.kind == YNode::Kind::Seq && !is_anonymous(n) && !n.items.empty()) {
      for (const YNode& item : n.items) out.push_back(RUNEL_TRY(target(item)));
    } else {
      out.push_back(RUNEL_TRY(target(n)));
    }
    return out;
  }

  // Appends to `context->items` in the order of the list. A mapping may carry only meta keys: they
  // are set on the context and no item is added.
  Result<void, Error> context_into(const YNode& body, Context* context) {
    if (body.kind != YNode::Kind::Seq) return Err(at("context `" + context->name + "` must be a list", body));
    for (const YNode& item : body.items) {
      if (item.kind != YNode::Kind::Map) return Err(at("a pattern must be a mapping", item));
      if (const YNode* n = item.get("meta_scope")) context->meta_scope = scopes_of(n->text);
      if (const YNode* n = item.get("meta_content_scope")) context->meta_content_scope = scopes_of(n->text);
      if (const YNode* n = item.get("meta_include_prototype")) context->include_prototype = is_true(*n);
      if (const YNode* n = item.get("clear_scopes")) {
        if (is_true(*n)) {
          // -1 stands for `true`, apart from the counts, which cannot be negative. Fewer than six
          // digits keep `std::stoi` in range, and any other value leaves the field as it was.
          context->clear_scopes = -1;
        } else if (n->kind == YNode::Kind::Scalar && !n->text.empty() &&
                   n->text.find_first_not_of("0123456789") == std::string::npos && n->text.size() < 6) {
          context->clear_scopes = std::stoi(n->text);
        }
      }
      if (const YNode* n = item.get("include")) {
        if (n->kind != YNode::Kind::Scalar) return Err(at("`include` must name a context", *n));
        // The null rule is what marks the item as an include; `SetImpl::gather` tells the two
        // kinds apart by it.
        context->items.push_back(Item{nullptr, named(n->text)});
        continue;
      }
      const YNode* match = item.get("match");
      if (match == nullptr) continue;
      if (match->kind != YNode::Kind::Scalar) return Err(at("`match` must be a string", *match));
      Rule* rule = m_g.new_rule();
      rule->regex = RUNEL_TRY(expand(*match));
      rule->backrefs = has_backrefs(rule->regex);
      if (!rule->backrefs) {
        auto ok = check_regex(rule->regex);
        if (ok.is_err()) return Err(at(ok.error().message, *match));
      }
      if (const YNode* n = item.get("scope")) rule->scopes = scopes_of(n->text);
      rule->captures = RUNEL_TRY(captures(item.get("captures")));
      // A rule gets one operation: the keys are tried in the order `push`, `set`, `embed`, `pop`,
      // and the first one present decides.
      if (const YNode* n = item.get("push")) {
        rule->op = Rule::Op::Push;
        rule->targets = RUNEL_TRY(targets(*n));
      } else if (const YNode* n = item.get("set")) {
        rule->op = Rule::Op::Set;
        rule->targets = RUNEL_TRY(targets(*n));
      } else if (const YNode* n = item.get("embed")) {
        rule->op = Rule::Op::Embed;
        rule->targets.push_back(RUNEL_TRY(target(*n)));
        const YNode* escape = item.get("escape");
        if (escape == nullptr || escape->kind != YNode::Kind::Scalar) return Err(at("`embed` needs an `escape`", *n));
        rule->escape = RUNEL_TRY(expand(*escape));
        rule->escape_backrefs = has_backrefs(rule->escape);
        if (!rule->escape_backrefs) {
          auto ok = check_regex(rule->escape);
          if (ok.is_err()) return Err(at(ok.error().message, *escape));
        }
        rule->escape_captures = RUNEL_TRY(captures(item.get("escape_captures")));
        if (const YNode* s = item.get("embed_scope")) rule->embed_scopes = scopes_of(s->text);
      } else if (const YNode* n = item.get("pop")) {
        // `pop: true` stores 1 and `pop: 2` stores 2. Other values, `false` among them, leave the
        // rule's operation unchanged.
        if (is_true(*n)) {
          rule->op = Rule::Op::Pop;
          rule->pop = 1;
        } else if (n->kind == YNode::Kind::Scalar && !n->text.empty() && n->text.size() < 6 &&
                   n->text.find_first_not_of("0123456789") == std::string::npos) {
          rule->op = Rule::Op::Pop;
          rule->pop = std::stoi(n->text);
        }
      }
      if (const YNode* n = item.get("with_prototype")) rule->with_prototype = RUNEL_TRY(target(*n));
      context->items.push_back(Item{rule, {}});
    }
    return {};
  }

  Grammar& m_g;
  std::vector<std::pair<std::string, std::string>> m_vars;
};

}  // namespace

// Reads the YAML into nodes, then the header, then variables and contexts. The first error ends
// the load, and the half-filled grammar goes with it.
Result<std::unique_ptr<Grammar>, Error> load_sublime_syntax(std::string_view text) {
  TreeConverter reader(text);
  YNode root = RUNEL_TRY(reader.read());
  if (root.kind != YNode::Kind::Map) return Err(at("a grammar must be a YAML mapping", root));
  auto g = std::make_unique<Grammar>();
  // Makes `SetImpl::gather` report include cycles and unknown includes instead of skipping them.
  g->cycles_fail = true;
  if (const YNode* n = root.get("name")) g->info.name = n->text;
  if (const YNode* n = root.get("scope")) g->info.scope = n->text;
  if (const YNode* n = root.get("hidden")) g->info.hidden = is_true(*n);
  if (const YNode* n = root.get("file_extensions")) {
    for (const YNode& e : n->items) {
      if (e.kind == YNode::Kind::Scalar) g->info.extensions.push_back(e.text);
    }
  }
  if (g->info.scope.empty()) return Err(Error{"the grammar has no `scope`", {}, {}});
  if (g->info.name.empty()) {
    // Like a file name without a fallback: the last atom of the scope.
    const size_t dot = g->info.scope.rfind('.');
    g->info.name = dot == std::string::npos ? g->info.scope : g->info.scope.substr(dot + 1);
  }
  SublimeLoader loader(*g);
  RUNEL_TRY(loader.variables(root.get("variables")));
  const YNode* contexts = root.get("contexts");
  if (contexts == nullptr) return Err(Error{"the grammar has no `contexts`", {}, {}});
  RUNEL_TRY(loader.contexts(*contexts));
  return g;
}

}  // namespace runel::highlighting::detail
