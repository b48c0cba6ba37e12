#include "runel/library/layout/stack.h"

#include <utility>


namespace runel {

void StackChild::hash(StableHasher& h) const {
  if (is_block()) {
    h.write_usize(1);
    stable_hash(h, block());
    return;
  }
  h.write_usize(0);
  spacing().hash(h);
}

std::string StackChild::debug() const { return is_block() ? block().debug() : spacing().debug(); }

CastInfo Reflect<StackChild>::input() { return Reflect<Spacing>::input() + Reflect<Content>::input(); }

CastInfo Reflect<StackChild>::output() { return Reflect<Spacing>::output() + Reflect<Content>::output(); }

bool Reflect<StackChild>::castable(const Value& v) {
  return Reflect<Spacing>::castable(v) || Reflect<Content>::castable(v);
}

HintedResult<StackChild> FromValue<StackChild>::from_value(Value v) {
  if (Reflect<Spacing>::castable(v)) {
    Spacing spacing = RUNEL_TRY(FromValue<Spacing>::from_value(std::move(v)));
    return StackChild(spacing);
  }
  if (Reflect<Content>::castable(v)) {
    Content block = RUNEL_TRY(FromValue<Content>::from_value(std::move(v)));
    return StackChild(std::move(block));
  }
  return Err(Reflect<StackChild>::input().error(v));
}

Value IntoValue<StackChild>::into_value(StackChild v) {
  if (v.is_spacing()) return IntoValue<Spacing>::into_value(v.spacing());
  return Value(v.block());
}

}  // namespace runel
