#include "runel/library/foundations/context.h"

namespace runel {

namespace {

HintedString unknown_context_error() {
  return HintedString(SharedString("can only be used when context is known"))
      .and_hint_str("try wrapping this in a `context` expression")
      .and_hint_str("the `context` expression should wrap everything that depends on this function");
}

}  // namespace

HintedResult<Location> Context::location() const {
  if (!m_location) return Err(unknown_context_error());
  return *m_location;
}

HintedResult<StyleChain> Context::styles() const {
  if (!m_styles) return Err(unknown_context_error());
  return *m_styles;
}

HintedResult<void> Context::introspect() const {
  if (!m_location && !m_styles) return Err(unknown_context_error());
  return {};
}

}  // namespace runel
