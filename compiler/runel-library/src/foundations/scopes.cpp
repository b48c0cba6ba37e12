#include "runel/library/foundations/scopes.h"

#include <memory>
#include <utility>

#include "runel/library/errors.h"
#include "runel/library/library.h"
#include "runel/utils/fatal.h"
#include "scope_scan.h"

namespace runel {

Scopes::Scopes(const Library* base) : m_base(base) {}

Scopes::Scopes(const Library* base, const Scope& captured) : m_captured(&captured), m_base(base) {}

// The top is rebuilt in place rather than assigned: a block enters and exits once per run, and
// assigning a scope's hash index costs several times what building an empty one does.
void Scopes::enter() {
  m_scopes.push_back(std::move(m_top));
  std::destroy_at(&m_top);
  std::construct_at(&m_top);
}

void Scopes::exit() {
  if (m_scopes.empty()) fatal("internal error: no pushed scope");
  std::destroy_at(&m_top);
  std::construct_at(&m_top, std::move(m_scopes.back()));
  m_scopes.pop_back();
}

namespace {

// A scope without an index is scanned here, without a call: a name read in a block passes the
// few locals of every enclosing block on its way out. Only larger scopes have an index.
const Binding* find_in(const Scope& scope, std::string_view name) {
  if (scope.size() > scope_scan::kLinearEntries) return scope.get(name);
  std::optional<size_t> at = scope_scan::find(scope.entries(), name);
  return at ? &scope.entries()[*at].second : nullptr;
}

}  // namespace

const Binding* Scopes::find_local(std::string_view name) const {
  if (const Binding* binding = find_in(m_top, name)) return binding;
  for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it) {
    if (const Binding* binding = find_in(*it, name)) return binding;
  }
  if (m_captured) return m_captured->get(name);
  return nullptr;
}

const Binding* Scopes::find(std::string_view name) const {
  if (const Binding* binding = find_local(name)) return binding;
  if (!m_base) return nullptr;
  if (const Binding* binding = m_base->global().scope().get(name)) return binding;
  if (name == "std") return &m_base->std_();
  return nullptr;
}

HintedResult<const Binding*> Scopes::get(std::string_view name) const {
  if (const Binding* binding = find(name)) return binding;
  return Err(unknown_variable_error(name));
}

const Binding* Scopes::find_in_math(std::string_view name) const {
  if (const Binding* binding = find_local(name)) return binding;
  if (!m_base) return nullptr;
  if (const Binding* binding = m_base->math().scope().get(name)) return binding;
  if (name == "std") return &m_base->std_();
  return nullptr;
}

HintedResult<const Binding*> Scopes::get_in_math(std::string_view name) const {
  if (const Binding* binding = find_in_math(name)) return binding;
  bool in_global = m_base && m_base->global().scope().get(name);
  return Err(unknown_variable_in_math_error(name, in_global));
}

HintedResult<Binding*> Scopes::get_mut(std::string_view name) {
  if (!m_top.empty()) {
    if (Binding* binding = m_top.get_mut(name)) return binding;
  }
  for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it) {
    if (it->empty()) continue;
    if (Binding* binding = it->get_mut(name)) return binding;
  }
  if (m_captured) {
    if (const Binding* binding = m_captured->get(name)) {
      MessageResult<void> writable = binding->writable();
      if (writable.is_err()) return Err(HintedString(writable.release_error()));
      // Only captured bindings are ever stored there.
      fatal("internal error: a captured binding must be read-only");
    }
  }
  if (m_base && m_base->global().scope().get(name)) return Err(constant_mutation_error(name));
  if (name == "std") return Err(constant_mutation_error(name));
  return Err(unknown_variable_error(name));
}

bool Scopes::check_std_shadowed(std::string_view name) const {
  if (!m_base || !m_base->global().scope().get(name)) return false;
  return find_local(name) != nullptr;
}

}  // namespace runel
