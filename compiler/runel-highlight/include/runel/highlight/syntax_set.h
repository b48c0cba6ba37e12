// Grammar sets: grammars loaded from Sublime-syntax (YAML) or TextMate (JSON) definitions, with
// their names, file extensions and top-level scopes, and the built-in collection.
//
// A set is shared and read-only to its users; grammars of the built-in collection load on first
// use behind a lock, so any thread may use a set.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runel/highlight/error.h"
#include "runel/utils/result.h"

namespace runel::highlighting {

namespace detail {
struct SetImpl;
}

struct SyntaxInfo {
  std::string name;
  std::vector<std::string> extensions;
  std::string scope;
  bool hidden = false;
};

enum class GrammarFormat : uint8_t { SublimeSyntax, TextMateJson };

struct GrammarSource {
  GrammarFormat format;
  std::string text;
};

class SyntaxSet {
 public:
  // Loads every grammar at once; include cycles, unknown contexts and patterns that do not
  // compile are errors here.
  static Result<std::shared_ptr<const SyntaxSet>, Error> build(std::vector<GrammarSource> sources);
  // The built-in collection: 199 grammars in collection order, the first Plain Text.
  static const SyntaxSet& builtin();

  ~SyntaxSet();
  SyntaxSet(const SyntaxSet&) = delete;
  SyntaxSet& operator=(const SyntaxSet&) = delete;

  size_t size() const;
  const SyntaxInfo& info(size_t index) const;
  // The grammar for a language token: the last grammar with an extension equal to it ignoring
  // ASCII case, else the last with that name; nothing for an empty token.
  std::optional<size_t> find(std::string_view token) const;

  detail::SetImpl& impl() const { return *m_impl; }

 private:
  explicit SyntaxSet(std::unique_ptr<detail::SetImpl> impl);
  std::unique_ptr<detail::SetImpl> m_impl;
};

}  // namespace runel::highlighting
