/*
 * Builds the sys module, whose scope holds the running compiler's version as major, minor and
 * patch, and the inputs dictionary that the caller passes in.
 */
#include "runel/library/foundations/sys.h"

#include <utility>

#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/version.h"
#include "runel/utils/version.h"

namespace runel::sys {

Module module(Dict inputs) {
  const CompilerVersion& running = version::version();
  Scope scope = Scope::deduplicating();
  scope.define_value("version", Value(Version{running.major, running.minor, running.patch}));
  scope.define_value("inputs", Value(std::move(inputs)));
  return Module::new_(SharedString("sys"), std::move(scope));
}

}  // namespace runel::sys
