#include "runel/library/introspection/introspector.h"

#include <string>

namespace runel {

namespace {

SharedString introspect_label_message(Label label, std::string_view tail) {
  std::string text = "label `";
  text += label.repr().view();
  text += tail;
  return SharedString(text);
}

}  // namespace

SharedString label_missing_message(Label label) {
  return introspect_label_message(label, "` does not exist in the document");
}
SharedString label_repeated_message(Label label) {
  return introspect_label_message(label, "` occurs multiple times in the document");
}

const EmptyIntrospector& EmptyIntrospector::shared() {
  static const EmptyIntrospector instance;
  return instance;
}

MessageResult<Content> EmptyIntrospector::query_unique(const Selector&) const {
  return Err(SharedString("selector does not match any element"));
}

MessageResult<const Content*> EmptyIntrospector::query_label(Label label) const {
  return Err(label_missing_message(label));
}

const Introspector& introspector_of(const Engine& engine) {
  if (engine.introspector) return *engine.introspector;
  return EmptyIntrospector::shared();
}

}  // namespace runel
