#include "runel/library/visualize/curve.h"

#include <utility>

#include "runel/library/gen/visualize/curve.gen.h"

namespace runel {

HintedResult<CurveComponent> CurveComponent::try_from(Content content) {
  const ContentVtable* element = &content.vtable();
  const ContentVtable* kinds[] = {&CurveMove::vtable(), &CurveLine::vtable(), &CurveQuad::vtable(),
                                  &CurveCubic::vtable(), &CurveClose::vtable()};
  for (size_t i = 0; i < std::size(kinds); i++) {
    if (element == kinds[i]) return CurveComponent(static_cast<Kind>(i), std::move(content));
  }
  return Err(HintedString::new_(SharedString("expecting a curve element")));
}

void CurveComponent::hash(StableHasher& h) const {
  h.write_u8(static_cast<uint8_t>(m_kind));
  m_content.hash(h);
}

std::string CurveComponent::debug() const { return m_content.debug(); }

bool operator==(const CurveComponent& a, const CurveComponent& b) {
  return a.m_kind == b.m_kind && a.m_content == b.m_content;
}

HintedResult<CurveComponent> FromValue<CurveComponent>::from_value(Value v) {
  Content content = RUNEL_TRY(runel::from_value<Content>(std::move(v)));
  return CurveComponent::try_from(std::move(content));
}

}  // namespace runel
