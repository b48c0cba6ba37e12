#include "runel/library/model/supplement.h"

#include <utility>

namespace runel {

void Supplement::hash(StableHasher& h) const {
  h.write_usize(m_repr.index());
  if (const Content* content = as_content()) {
    content->hash(h);
    return;
  }
  as_func()->hash(h);
}

std::string Supplement::debug() const {
  if (const Content* content = as_content()) return "Content(" + content->debug() + ")";
  return "Func(" + block_debug(*as_func()) + ")";
}

CastInfo Reflect<Supplement>::input() { return Reflect<Content>::input() + Reflect<Func>::input(); }

HintedResult<Supplement> FromValue<Supplement>::from_value(Value v) {
  // Content first: a symbol is castable as both, and as a supplement it means its text.
  if (Reflect<Content>::castable(v)) return Supplement::content(RUNEL_TRY(FromValue<Content>::from_value(std::move(v))));
  if (Reflect<Func>::castable(v)) return Supplement::func(RUNEL_TRY(FromValue<Func>::from_value(std::move(v))));
  return Err(Reflect<Supplement>::input().error(v));
}

Value IntoValue<Supplement>::into_value(Supplement v) {
  if (const Content* content = v.as_content()) return Value(*content);
  return IntoValue<Func>::into_value(*v.as_func());
}

}  // namespace runel
