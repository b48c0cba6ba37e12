#include "runel/library/layout/stack.h"

#include <utility>

#include "runel/library/foundations/args.h"

namespace runel {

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

SourceResult<StackSet> stack_set(Args& args) {
  StackSet set;
  set.dir = RUNEL_TRY(args.take_named<Dir>("dir"));
  set.spacing = RUNEL_TRY(args.take_named<std::optional<Spacing>>("spacing"));
  return set;
}

SourceResult<StackFields> stack_construct(Args& args) {
  StackSet set = RUNEL_TRY(stack_set(args));
  std::vector<StackChild> children = RUNEL_TRY(args.take_all<StackChild>());
  return StackFields{set.dir, std::move(set.spacing), std::move(children)};
}

}  // namespace runel
