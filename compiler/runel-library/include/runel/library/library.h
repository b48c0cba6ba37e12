// Library: the standard library as the evaluator sees it: the global module, the math module and the
// `std` binding whose value is the global module.
//
// Owns its two modules (shared records, so copying a library costs a few reference increments) and
// the binding. Built once, then shared by every evaluation and read from any thread without locks.
//
// The evaluator's `default_library` builds the standard one; a caller may also build the two
// modules itself, as tests do.
#pragma once

#include "runel/library/foundations/module.h"
#include "runel/library/foundations/scope.h"

namespace runel {

class Library {
 public:
  // `global` is expected to hold a deduplicating scope; `std` becomes a normal binding of it with
  // the detached span.
  Library(Module global, Module math);

  const Module& global() const { return m_global; }
  const Module& math() const { return m_math; }
  const Binding& std_() const { return m_std; }

 private:
  Module m_global;
  Module m_math;
  Binding m_std;
};

}  // namespace runel
