#include "runel/library/introspection/introspector.h"

namespace runel {

const EmptyIntrospector& EmptyIntrospector::shared() {
  static const EmptyIntrospector instance;
  return instance;
}

MessageResult<Content> EmptyIntrospector::query_unique(const Selector&) const {
  return Err(SharedString("selector does not match any element"));
}

const Introspector& introspector_of(const Engine& engine) {
  if (engine.introspector) return *engine.introspector;
  return EmptyIntrospector::shared();
}

}  // namespace runel
