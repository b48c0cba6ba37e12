#include "runel/library/model/numbering.h"

#include <utility>

#include "runel/utils/debug_str.h"

namespace runel {

void Numbering::hash(StableHasher& h) const {
  h.write_usize(m_repr.index());
  if (const Str* text = pattern_text()) {
    stable_hash(h, *text);
    return;
  }
  as_func()->hash(h);
}

std::string Numbering::debug() const {
  if (const Str* text = pattern_text()) return "Pattern(" + debug_str(text->view()) + ")";
  return block_debug(*as_func());
}

CastInfo Reflect<Numbering>::input() { return Reflect<Str>::input() + Reflect<Func>::input(); }

HintedResult<Numbering> FromValue<Numbering>::from_value(Value v) {
  // Strings first: a symbol is castable as both, and as a numbering it means its text.
  if (Reflect<Str>::castable(v)) return Numbering::pattern(RUNEL_TRY(FromValue<Str>::from_value(std::move(v))));
  if (Reflect<Func>::castable(v)) return Numbering::func(RUNEL_TRY(FromValue<Func>::from_value(std::move(v))));
  return Err(Reflect<Numbering>::input().error(v));
}

Value IntoValue<Numbering>::into_value(Numbering v) {
  if (const Str* text = v.pattern_text()) return Value(*text);
  return IntoValue<Func>::into_value(*v.as_func());
}

}  // namespace runel
