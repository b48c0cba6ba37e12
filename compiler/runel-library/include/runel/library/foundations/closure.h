// Closure: a user-defined function, as the evaluator builds it from a closure expression or from
// the body of a context expression.
//
// It owns a shared copy of its syntax (one atomic increment to copy), the evaluated defaults of its
// named parameters and the variables it captured where it was created; once built it is never
// changed, so any thread may read it.
// ClosureRecord is what a function value shares: the closure behind its lazily computed hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/value.h"
#include "runel/syntax/syntax_node.h"
#include "runel/utils/hash_lock.h"

namespace runel {

struct ClosureNode {
  enum class Kind : uint8_t { Closure = 0, Context = 1 };

  Kind kind;
  // A Closure node, or the body of a context expression.
  SyntaxNode node;
};

struct Closure {
  ClosureNode node;
  // One value per named parameter, in order of appearance.
  std::vector<Value> defaults;
  // The free variables of the syntax as they were at creation, marked read-only. A call reads them
  // in place beneath its own scopes, so the body never sees its caller's scopes.
  Scope captured{};
  // The parameters that take positional arguments; a spread gets what the call passes beyond them.
  size_t num_pos_params = 0;

  // The name a `let f(..) = ..` binding gives the closure; none for an anonymous closure and for a
  // context expression. The text lives in the closure's syntax.
  std::optional<std::string_view> name() const;
};

struct ClosureRecord {
  explicit ClosureRecord(Closure c) : closure(std::move(c)) {}

  // Zero until the closure is first hashed; racing first hashes store the same value.
  HashLock hash;
  Closure closure;
};

}  // namespace runel
