// Native show rules: how an element is shown for one output target when no show rule of the
// document applies, registered once per element and target.
//
// The map is built once, with the library's own rules, before any other part of the compiler adds
// its rules; afterwards it is only read, from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

#include "runel/library/diag.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/target.h"

namespace runel {

struct Engine;
struct ContentVtable;

struct NativeShowRule {
  using Rule = SourceResult<Content> (*)(const Content& content, Engine& engine, StyleChain styles);

  const ContentVtable* element;
  Rule rule;

  // Shows content of the rule's element; content of another element is a fatal error.
  SourceResult<Content> apply(const Content& content, Engine& engine, StyleChain styles) const;
};

class NativeRuleMap {
 public:
  // The rules of the library's own elements.
  static NativeRuleMap new_();

  // A second rule for the same element and target is a fatal error.
  void insert(const ContentVtable& element, Target target, NativeShowRule::Rule rule);
  // The rule for the content's element on the target, if there is one.
  std::optional<NativeShowRule> get(Target target, const Content& content) const;

  size_t size() const { return m_rules.size(); }
  // The count, then per rule (in element and target order) the element's word, the target's
  // variant word and the rule's address as two words.
  void hash(StableHasher& h) const;

 private:
  struct KeyHash {
    size_t operator()(const std::pair<const ContentVtable*, Target>& key) const {
      return std::hash<const void*>()(key.first) ^ static_cast<size_t>(key.second);
    }
  };

  std::unordered_map<std::pair<const ContentVtable*, Target>, NativeShowRule, KeyHash> m_rules;
};

}  // namespace runel
