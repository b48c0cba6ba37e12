/*
 * Holds the parts of `Value` that depend on its kind tag: copying and destroying payloads inside
 * the raw `m_payload` buffer, reporting a wrong kind, and looking up type, docs and scope. The tag
 * decides how the buffer is read, so the two must agree whenever one of these methods runs.
 * Copying and destroying share one dispatcher, which turns the runtime kind back into a
 * compile-time type. Equality is left to the operators.
 */
#include "runel/library/foundations/value.h"

#include <cmath>
#include <string>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/compare.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/datetime.h"
#include "runel/library/foundations/decimal.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/duration.h"
#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/label.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/version.h"
#include "runel/library/layout/angle.h"
#include "runel/library/layout/fr.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/ratio.h"
#include "runel/library/layout/rel.h"
#include "runel/library/visualize/color.h"
#include "runel/library/visualize/gradient.h"
#include "runel/library/visualize/tiling.h"
#include "runel/utils/fatal.h"

namespace runel {

namespace {

// The cases are generated from the list of kinds, so a kind added there gets its name here too.
// The names are string literals, so the returned view never dangles.
std::string_view kind_name(ValueKind kind) {
  switch (kind) {
#define RUNEL_VALUE_KIND(name, type) \
  case ValueKind::name:              \
    return #name;
#include "runel/library/foundations/value_kind.def"
  }
  return "?";
}

// Calls `f` with a null pointer of the payload type of a shared variant.
template <class F>
void with_shared_type(ValueKind kind, F&& f) {
  // The null pointer carries nothing but a type: `f` may deduce from it and must not dereference
  // it. Kinds with no case here, such as `Int` or `Label`, have no business in this function.
  switch (kind) {
    case ValueKind::Color: return f(static_cast<Color*>(nullptr));
    case ValueKind::Gradient: return f(static_cast<Gradient*>(nullptr));
    case ValueKind::Tiling: return f(static_cast<Tiling*>(nullptr));
    case ValueKind::Symbol: return f(static_cast<Symbol*>(nullptr));
    case ValueKind::Version: return f(static_cast<Version*>(nullptr));
    case ValueKind::Str: return f(static_cast<Str*>(nullptr));
    case ValueKind::Bytes: return f(static_cast<Bytes*>(nullptr));
    case ValueKind::Content: return f(static_cast<Content*>(nullptr));
    case ValueKind::Styles: return f(static_cast<Styles*>(nullptr));
    case ValueKind::Array: return f(static_cast<Array*>(nullptr));
    case ValueKind::Dict: return f(static_cast<Dict*>(nullptr));
    case ValueKind::Func: return f(static_cast<Func*>(nullptr));
    case ValueKind::Args: return f(static_cast<Args*>(nullptr));
    case ValueKind::Module: return f(static_cast<Module*>(nullptr));
    case ValueKind::Dyn: return f(static_cast<DynValue*>(nullptr));
    // A kind that is to be copied or dropped through this dispatcher needs a case above, or the
    // first such call ends here.
    default: fatal("internal error: value variant has no shared payload");
  }
}

}  // namespace

// Expecting `Str` while holding `Int` gives "expected a value of variant Str, found Int".
void Value::wrong_kind(ValueKind expected) const {
  fatal(std::string("internal error: expected a value of variant ") + std::string(kind_name(expected)) +
        ", found " + std::string(kind_name(m_kind)));
}

// `m_kind` must already equal the kind of `other`, because the payload type is picked from this
// value's own tag. The buffer must hold no live payload, since the placement new below would
// overwrite it without running its destructor.
void Value::copy_shared(const Value& other) {
  with_shared_type(m_kind, [&](auto* tag) {
    using T = std::remove_pointer_t<decltype(tag)>;
    new (m_payload) T(*std::launder(reinterpret_cast<const T*>(other.m_payload)));
  });
}

// Ends the payload's lifetime but leaves `m_kind` as it was. The caller has to store a new payload
// or stop using the value, because a second call would destroy the same object twice.
void Value::drop_shared() {
  with_shared_type(m_kind, [&](auto* tag) {
    using T = std::remove_pointer_t<decltype(tag)>;
    std::launder(reinterpret_cast<T*>(m_payload))->~T();
  });
}

// Dynamic values share one kind whatever they wrap, so only the payload can tell their type.
Type Value::ty() const {
  if (m_kind == ValueKind::Dyn) return as<DynValue>().ty();
  return Type::of_kind(m_kind);
}

std::optional<std::string_view> Value::docs() const {
  switch (m_kind) {
    case ValueKind::Type: return as<Type>().docs();
    case ValueKind::Func: return as<Func>().docs();
    default: return std::nullopt;
  }
}

// Modules and types give a reference whose address is taken, while a function gives a pointer
// itself. Callers must be ready for null, which is the answer for the remaining kinds.
const Scope* Value::scope() const {
  switch (m_kind) {
    case ValueKind::Module: return &as<Module>().scope();
    case ValueKind::Type: return &as<Type>().scope();
    case ValueKind::Func: return as<Func>().scope();
    default: return nullptr;
  }
}

// Consumes the value: the payload is moved out, given the span and wrapped in a new `Value`. Kinds
// that carry no span of their own come back unchanged, and the span is dropped.
Value Value::spanned(Span span) && {
  switch (m_kind) {
    case ValueKind::Content: return std::move(*this).take<Content>().spanned(span);
    case ValueKind::Func: return std::move(*this).take<Func>().spanned(span);
    default: return std::move(*this);
  }
}

// The one equality of values lives with the operators.
bool Value::eq(const Value& other) const { return ops::equal(*this, other); }

// Value::hash lives with the other hashing routines in value_hash.cpp.

}  // namespace runel
