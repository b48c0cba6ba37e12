// LibraryBuilder: assembles the standard library from the routine table, the enabled features and
// the inputs dictionary that `sys.inputs` shows.
//
// A plain value, used once: `build` consumes it. Building touches no shared mutable state, so any
// thread may build; each build makes a new, separate library.
#pragma once

#include <optional>

#include "runel/library/foundations/dict.h"
#include "runel/library/library.h"

namespace runel {

struct Routines;

class LibraryBuilder {
 public:
  // No features and no inputs. Ends the process when `routines` lacks an entry.
  static LibraryBuilder from_routines(const Routines& routines);

  LibraryBuilder&& with_features(Features features) &&;
  LibraryBuilder&& with_inputs(Dict inputs) &&;

  // The global scope of every definition (foundations, model, text, layout, visualise,
  // introspection, symbols, "math", the prelude), the math module, the routine table with its
  // native rules, empty default styles and the features.
  Library build() &&;

 private:
  explicit LibraryBuilder(const Routines& routines) : m_routines(&routines) {}

  const Routines* m_routines;
  Features m_features;
  std::optional<Dict> m_inputs;
};

}  // namespace runel
