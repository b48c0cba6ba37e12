// What the realization tests share: markup evaluated in a memory world and realized with the
// compiler's routine table, and a text form of the resulting pairs, one per line.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "runel/library/diag.h"
#include "runel/library/engine/realize_mode.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/native_rule.h"
#include "runel/library/foundations/styles.h"
#include "runel/test_support/full_worlds.h"

namespace runel::realize_test {

// The native rules of the compiler's routine table.
const NativeRuleMap& rule_map();

// One line per pair: the element in short form (text with its text, tags with their kind and
// element, containers with their children), then the styles the pair has beyond the root, if any.
std::string describe_pairs(const RealizedPairs& pairs, size_t root_depth = 1);
std::string describe(const Content& content);

class RealizeRun : public test_support::MemoryRun {
 public:
  // Evaluates `markup` as the main file at `path` (unique per test: file ids are process-wide).
  RealizeRun(std::string_view path, std::string markup);

  // Realizes this content instead, for trees that markup does not write.
  void set_content(Content content) { m_content = std::move(content); }
  // The styles the content is realized under.
  void set_root(Styles styles) { m_root = std::move(styles); }

  // Realizes the content in the mode; the pairs in text form, or "error: " and the first error's
  // message. Each call starts with fresh arenas.
  std::string realize(RealizeMode mode);
  std::string document() { return realize(RealizeMode::document(nullptr)); }
  // The same for a fragment, with the shape it reported after a colon on the first line.
  std::string fragment();
  // The last realization's result.
  const SourceResult<RealizedPairs>& result() const { return *m_result; }

 private:
  Styles m_root;
  std::unique_ptr<RealizeArenas> m_arenas;
  std::unique_ptr<SourceResult<RealizedPairs>> m_result;
};

}  // namespace runel::realize_test
