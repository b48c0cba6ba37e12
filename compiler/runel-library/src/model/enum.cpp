#include "runel/library/model/enum.h"

#include <utility>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/enum.gen.h"

namespace runel {

bool operator==(const EnumItem& a, const EnumItem& b) { return a.number == b.number && a.body == b.body; }

CastInfo Reflect<EnumItem>::input() { return Reflect<Array>::input() + Reflect<Content>::input(); }

bool Reflect<EnumItem>::castable(const Value& v) { return v.kind() == ValueKind::Array || Reflect<Content>::castable(v); }

HintedResult<EnumItem> FromValue<EnumItem>::from_value(Value v) {
  if (Reflect<Content>::castable(v)) {
    Content content = RUNEL_TRY(FromValue<Content>::from_value(std::move(v)));
    if (content.is<EnumItem>()) return unpack<EnumItem>(content);
    return EnumItem{std::nullopt, std::move(content)};
  }
  if (v.kind() != ValueKind::Array) return Err(Reflect<EnumItem>::input().error(v));
  const Array& array = v.as<Array>();
  if (array.size() != 2) return Err(HintedString::new_("array must contain exactly two entries"));
  Smart<uint64_t> number = RUNEL_TRY(FromValue<Smart<uint64_t>>::from_value(array.begin()[0]));
  Content body = RUNEL_TRY(FromValue<Content>::from_value(array.begin()[1]));
  return EnumItem{std::move(number), std::move(body)};
}

Value IntoValue<EnumItem>::into_value(EnumItem v) { return Value(pack(std::move(v))); }

HintedResult<Packed<EnumItem>> FromValue<Packed<EnumItem>>::from_value(Value v) {
  if (v.kind() == ValueKind::Content) {
    if (std::optional<Packed<EnumItem>> item = Packed<EnumItem>::from(v.as<Content>())) return std::move(*item);
  }
  EnumItem item = RUNEL_TRY(FromValue<EnumItem>::from_value(std::move(v)));
  return std::move(*Packed<EnumItem>::from(pack(std::move(item))));
}

}  // namespace runel
