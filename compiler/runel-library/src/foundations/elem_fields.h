// The field entries shared by hand-written elements: a required field always stored on the
// element, and a settable field stored as unset until a call gives it a value.
//
// Each field is a struct of static functions over one member of the element record, so a
// descriptor's field table names them directly. They only read shared content, except
// `materialize`, which changes the caller's handle (copy on write).
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"

namespace runel::elem_fields {

// The innermost value the chain holds for field `id` of `elem`, if any.
template <class T>
std::optional<T> from_chain(StyleChain styles, const ContentVtable& elem, uint8_t id) {
  if (const T* value = styles.find_value<T>(elem, id)) return *value;
  return std::nullopt;
}

// A field that every instance holds, such as a text or a list of children.
template <class E, class T, T E::*Member>
struct Required {
  static const T& stored(const Content& c) { return unpack<E>(c).*Member; }

  static CastInfo input() { return Reflect<T>::input(); }
  static bool is_set(const Content&) { return true; }
  static std::optional<Value> get(const Content& c) { return into_value(stored(c)); }
  static std::optional<Value> get_with_styles(const Content& c, StyleChain) { return get(c); }
  static std::optional<Value> get_from_styles(StyleChain) { return std::nullopt; }
  static void materialize(Content&, StyleChain) {}
  static bool eq(const Content& a, const Content& b) { return stored(a) == stored(b); }
};

template <class F>
constexpr FieldVtable required_vtable(std::string_view name, std::string_view docs, std::string_view source_path,
                                      std::string_view qualified_name) {
  return FieldVtable{
      .name = name,
      .docs = docs,
      .source_path = source_path,
      .qualified_name = qualified_name,
      .positional = true,
      .required = true,
      .input = F::input,
      .is_set = F::is_set,
      .get = F::get,
      .get_with_styles = F::get_with_styles,
      .get_from_styles = F::get_from_styles,
      .materialize = F::materialize,
      .eq = F::eq,
  };
}

// A settable field stored on the element as `std::optional<T>`: the instance's own value, else the
// style chain's (field id `Id`), else `Default()`.
template <class E, class T, std::optional<T> E::*Member, uint8_t Id, T (*Default)()>
struct Settable {
  static const std::optional<T>& stored(const Content& c) { return unpack<E>(c).*Member; }

  // The value in effect for an instance that holds `own`.
  static T resolve(const std::optional<T>& own, StyleChain styles) { return own ? *own : from_styles(styles); }
  static T from_styles(StyleChain styles) {
    if (std::optional<T> found = from_chain<T>(styles, E::vtable(), Id)) return std::move(*found);
    return Default();
  }

  static CastInfo input() { return Reflect<T>::input(); }
  static Value default_() {
    static const Value kDefault = into_value(Default());
    return kDefault;
  }
  static bool is_set(const Content& c) { return stored(c).has_value(); }
  static std::optional<Value> get(const Content& c) {
    if (!stored(c)) return std::nullopt;
    return into_value(*stored(c));
  }
  static std::optional<Value> get_with_styles(const Content& c, StyleChain styles) {
    return into_value(resolve(stored(c), styles));
  }
  static std::optional<Value> get_from_styles(StyleChain styles) { return into_value(from_styles(styles)); }
  static void materialize(Content& c, StyleChain styles) {
    if (stored(c)) return;
    T value = from_styles(styles);
    Packed<E> view = *Packed<E>::from(std::move(c));
    view.get_mut().*Member = std::move(value);
    c = std::move(view).into_content();
  }
  static bool eq(const Content& a, const Content& b) { return stored(a) == stored(b); }
};

template <class F>
constexpr FieldVtable settable_vtable(std::string_view name, std::string_view docs, std::string_view source_path,
                                      std::string_view qualified_name) {
  return FieldVtable{
      .name = name,
      .docs = docs,
      .source_path = source_path,
      .qualified_name = qualified_name,
      .settable = true,
      .input = F::input,
      .default_ = F::default_,
      .is_set = F::is_set,
      .get = F::get,
      .get_with_styles = F::get_with_styles,
      .get_from_styles = F::get_from_styles,
      .materialize = F::materialize,
      .eq = F::eq,
  };
}

}  // namespace runel::elem_fields
