// Scopes: the variables visible at one point of an evaluation: the innermost scope, the enclosing
// ones, a closure's captured variables and the standard library underneath.
//
// Owns its local scopes; borrows the captured scope and the library, which must outlive it. Lives as
// long as one evaluation (a file, a closure call, a context expression, an `eval` string) on one
// thread and is never shared. Names resolve innermost first, then through the captured scope, then
// through the library; failed lookups leave the record unchanged and return a placeless error for
// the caller to attach the identifier's span to. The `find` forms answer null instead, for callers
// that only ask whether a name is known.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/scope.h"

namespace runel {

class Library;

class Scopes {
 public:
  // An empty top scope over the library, which may be null.
  explicit Scopes(const Library* base);
  static Scopes new_(const Library* base) { return Scopes(base); }
  // An empty top scope over a closure's captured variables, read in place and never copied; their
  // bindings are read-only.
  Scopes(const Library* base, const Scope& captured);

  // The scope that receives new bindings.
  Scope& top() { return m_top; }
  const Scope& top() const { return m_top; }
  // The enclosing scopes, the most recently pushed last.
  std::span<const Scope> pushed() const { return m_scopes; }
  const Library* base() const { return m_base; }

  // Pushes the top and starts an empty one; nothing is copied.
  void enter();
  // Drops the top and restores the most recently pushed scope. Without one, ends the process: the
  // evaluator pairs every exit with an enter, through `EnteredScope`.
  void exit();

  // Locals, then the captured variables, then the global scope, then `std`.
  const Binding* find(std::string_view name) const;
  HintedResult<const Binding*> get(std::string_view name) const;
  // Locals, then the captured variables, then the math scope, then `std`.
  const Binding* find_in_math(std::string_view name) const;
  HintedResult<const Binding*> get_in_math(std::string_view name) const;
  // Locals only: captured variables are read-only, library names and `std` are constants. The
  // result is still subject to `Binding::write`.
  HintedResult<Binding*> get_mut(std::string_view name);
  // Whether a local binding hides a name of the global scope.
  bool check_std_shadowed(std::string_view name) const;

 private:
  const Binding* find_local(std::string_view name) const;

  Scope m_top;
  std::vector<Scope> m_scopes;
  const Scope* m_captured = nullptr;
  const Library* m_base;
};

// A scope entered for as long as the guard lives, so that an early error return leaves the
// scopes as deep as they were. Borrows the scopes, which must outlive it.
class [[nodiscard]] EnteredScope {
 public:
  explicit EnteredScope(Scopes& scopes) : m_scopes(scopes) { m_scopes.enter(); }
  ~EnteredScope() { m_scopes.exit(); }
  EnteredScope(const EnteredScope&) = delete;
  EnteredScope& operator=(const EnteredScope&) = delete;

 private:
  Scopes& m_scopes;
};

}  // namespace runel
