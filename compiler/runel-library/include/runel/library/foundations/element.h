// Element descriptors: ContentVtable, the static record of one element kind with its field table
// (one FieldVtable per field), and Element, the handle that refers to it.
//
// Descriptors are immutable process-wide statics whose lazy parts (parameter list, scope) are built
// once on first read, so any thread may read them. Generic code reaches an element's fields, hash,
// text forms and copies through the slots without knowing the element's type; slots that an
// element does not need are null. An Element is one pointer: copying is free; two elements are equal
// exactly when they refer to the same descriptor.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/errors.h"
#include "runel/library/foundations/capability.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/native_func.h"
#include "runel/library/foundations/scope.h"
#include "runel/utils/lazy.h"

namespace runel {

class Args;
class CastInfo;
class StyleChain;
class Styles;
struct Lang;
struct Region;
class Value;
struct Engine;

// One field of an element: its names, flags and the eight field operations.
struct FieldVtable {
  std::string_view name = {};  // as written in the language: "hanging-indent"
  std::string_view docs = {};
  std::string_view source_path = {};
  std::string_view qualified_name = {};  // "ListElem::body_indent"
  bool positional = false;
  bool variadic = false;
  bool required = false;
  bool settable = false;
  bool synthesized = false;

  CastInfo (*input)() = nullptr;
  // Null for required and synthesized fields.
  Value (*default_)() = nullptr;
  bool (*is_set)(const Content& content) = nullptr;
  std::optional<Value> (*get)(const Content& content) = nullptr;
  std::optional<Value> (*get_with_styles)(const Content& content, StyleChain styles) = nullptr;
  std::optional<Value> (*get_from_styles)(StyleChain styles) = nullptr;
  void (*materialize)(Content& content, StyleChain styles) = nullptr;
  bool (*eq)(const Content& a, const Content& b) = nullptr;

  // An argument of the element function that no instance stores.
  bool external() const { return !positional && !variadic && !required && !settable && !synthesized; }
};

// Every element of the library: the generated ones in definition order, then the hand-written.
std::span<const ContentVtable* const> element_catalogue();
// The elements that the definition files declare.
std::span<const ContentVtable* const> generated_elements();

// The set rule of an element without settable fields: no styles.
SourceResult<Styles> set_nothing(Engine& engine, Args& args);

// The parameter list of an element whose descriptor lists none.
inline std::vector<NativeParamInfo> no_params_init() { return {}; }

struct ContentVtable {
  using Construct = SourceResult<Content> (*)(Engine& engine, Args& args);
  using Set = SourceResult<Styles> (*)(Engine& engine, Args& args);

  // The field id of an element's label, which no field table lists.
  static constexpr uint8_t kLabelField = 255;

  std::string_view name = {};  // the element function's name: "heading"
  std::string_view title = {};
  std::string_view docs = {};
  std::string_view source_path = {};
  std::string_view type_name = {};  // "HeadingElem"
  std::span<const std::string_view> keywords = {};
  // The fields in field-id order.
  std::span<const FieldVtable> fields = {};

  // Takes the element's fields from the arguments; what is left is rejected by the caller.
  Construct construct = nullptr;
  Set set = nullptr;
  // The element's name in a language and region ("Section" for a heading in English), static
  // text; null for elements without one.
  std::string_view (*local_name)(Lang lang, std::optional<Region> region) = nullptr;
  // The element's implementation of the capability with this type identity, or null.
  const void* (*capability)(u128 type_id) = nullptr;
  // Releases a box whose last handle went away: the header's heap words, the fields, the box.
  void (*drop)(ContentHeader* box) = nullptr;
  // A new box with a copy of the header (count 1, cached hash kept) and of the fields.
  ContentHeader* (*clone)(const ContentHeader* box) = nullptr;
  // The hash of the element's fields.
  u128 (*hash)(const Content& content) = nullptr;
  // The type name, then each field with its value.
  std::string (*debug)(const Content& content) = nullptr;
  // Equality of the fields where field by field does not serve; null for nearly every element.
  bool (*eq)(const Content& a, const Content& b) = nullptr;
  // The representation where the generic one does not serve; null for most elements.
  SharedString (*repr)(const Content& content) = nullptr;

  Lazy<std::vector<NativeParamInfo>> params{no_params_init};
  Lazy<Scope> scope{empty_scope_init};

  // The id of the field with this name; "label" is 255 whatever the table says.
  std::optional<uint8_t> field_id(std::string_view field) const;
  // The name of a field id, "label" for 255; none for an id outside the table.
  std::optional<std::string_view> field_name(uint8_t id) const;
};

class Element {
 public:
  constexpr Element(const ContentVtable& vtable)  // NOLINT: implicit by design, an element is its record
      : m_vtable(&vtable) {}

  const ContentVtable& vtable() const { return *m_vtable; }
  std::string_view name() const { return m_vtable->name; }
  std::string_view title() const { return m_vtable->title; }
  std::string_view docs() const { return m_vtable->docs; }
  const std::vector<NativeParamInfo>& params() const { return m_vtable->params.get(); }
  const Scope& scope() const { return m_vtable->scope.get(); }
  std::optional<uint8_t> field_id(std::string_view field) const { return m_vtable->field_id(field); }
  std::optional<std::string_view> field_name(uint8_t id) const { return m_vtable->field_name(id); }
  // Whether the element implements the capability with this type identity.
  bool can_type_id(u128 type_id) const { return m_vtable->capability && m_vtable->capability(type_id) != nullptr; }
  bool can(Capability capability) const { return can_type_id(type_id_of(capability)); }
  // The styles of a set rule with these arguments; an argument the element does not take fails.
  SourceResult<Styles> set(Engine& engine, Args args) const;
  // The value the styles give field `id`; unknown for an id past the list and for fields that
  // styles do not give (required, external and synthesized ones).
  Result<Value, FieldAccessError> field_from_styles(uint8_t id, StyleChain styles) const;

  friend bool operator==(Element a, Element b) { return a.m_vtable == b.m_vtable; }

 private:
  const ContentVtable* m_vtable;
};

static_assert(sizeof(Element) == 8);

inline Element Content::elem() const { return Element(*m_vtable); }

}  // namespace runel
