/*
 * Reads a named field of a value, choosing the lookup by the value's kind. Lengths and versions go
 * to their own lookup functions, relative lengths are split in place, and strokes and alignments
 * are recognised by downcasting a dynamic value. An unknown name on a type with fields and a type
 * with no fields at all give different errors.
 */
#include "runel/library/foundations/fields.h"

#include "runel/library/errors.h"
#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/value.h"
#include "runel/library/foundations/version.h"
#include "runel/library/layout/align.h"
#include "runel/library/layout/length_methods.h"
#include "runel/library/layout/rel.h"
#include "runel/library/visualize/stroke.h"

namespace runel::fields {

namespace {

template <class T>
Result<Value, SharedString> message_only(HintedResult<T> result) {
  // Only the message survives, since the error type here is a plain string with no room for hints.
  if (result.is_err()) return Err(result.error().message());
  return result.release_value();
}

// Unset settings read as `auto`, never as the defaults layout would use.
Result<Value, SharedString> stroke_field(const Value& value, const Stroke& stroke, std::string_view name) {
  if (name == "paint") return IntoValue<Smart<Paint>>::into_value(stroke.paint);
  if (name == "thickness") return IntoValue<Smart<Length>>::into_value(stroke.thickness);
  if (name == "cap") return IntoValue<Smart<LineCap>>::into_value(stroke.cap);
  if (name == "join") return IntoValue<Smart<LineJoin>>::into_value(stroke.join);
  // Three outcomes: unset, set to no pattern, or set to a pattern.
  if (name == "dash") return IntoValue<Smart<std::optional<DashPattern<>>>>::into_value(stroke.dash);
  if (name == "miter-limit") {
    // The custom value is read only once auto is ruled out.
    if (stroke.miter_limit.is_auto()) return Value::auto_();
    return Value(stroke.miter_limit.custom_value().get());
  }
  return Err(missing_field_error(value.ty().long_name(), name));
}

// An axis that the alignment leaves open is still a successful lookup with an empty result; only
// names other than x and y are errors.
Result<Value, SharedString> alignment_field(const Value& value, const Alignment& alignment, std::string_view name) {
  if (name == "x") return IntoValue<std::optional<HAlignment>>::into_value(alignment.x());
  if (name == "y") return IntoValue<std::optional<VAlignment>>::into_value(alignment.y());
  return Err(missing_field_error(value.ty().long_name(), name));
}

}  // namespace

Result<Value, SharedString> field(const Value& value, std::string_view name) {
  switch (value.kind()) {
    case ValueKind::Length:
      return message_only(length_field(value.as<Length>(), name));
    case ValueKind::Relative: {
      const Rel<Length>& rel = value.as<Rel<Length>>();
      // For 50% + 2pt, "ratio" gives 50% and "length" gives 2pt.
      if (name == "ratio") return Value(rel.rel);
      if (name == "length") return Value(rel.abs);
      return Err(missing_field_error(value.ty().long_name(), name));
    }
    case ValueKind::Version:
      return message_only(version_field(value.as<Version>(), name));
    case ValueKind::Dyn: {
      const DynValue& dynamic = value.as<DynValue>();
      // A downcast to the wrong type gives null, so the next type is tried; a dynamic value that
      // is neither falls through to the fieldless error.
      if (const Stroke* stroke = dynamic.downcast<Stroke>()) return stroke_field(value, *stroke, name);
      if (const Alignment* alignment = dynamic.downcast<Alignment>()) return alignment_field(value, *alignment, name);
      break;
    }
    default:
      break;
  }
  return Err(fieldless_type_error(value.ty().long_name()));
}

}  // namespace runel::fields
