// Element descriptors: ContentVtable, the static record of one element kind, and Element, the
// handle that refers to it.
//
// TODO: the field descriptors (title, docs, flags, cast info, defaults and the field operations),
// the capabilities, set rules and the element store come with elements; until then a descriptor
// carries the names, docs, the construct entry, the field names and the lazily built parameter list
// and scope. Descriptors are immutable process-wide statics whose lazy parts are built once on first
// read, so any thread may read them. An Element is one pointer: copying is free; two elements are
// equal exactly when they refer to the same descriptor.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/native_func.h"
#include "runel/library/foundations/scope.h"
#include "runel/utils/lazy.h"

namespace runel {

class Args;
struct Engine;

struct ContentVtable {
  using Construct = SourceResult<Content> (*)(Engine& engine, Args& args);

  // The field id of an element's label, which no field table lists.
  static constexpr uint8_t kLabelField = 255;

  std::string_view name;  // the element function's name: "heading"
  std::string_view title;
  std::string_view docs;
  // Takes the element's fields from the arguments; what is left is rejected by the caller.
  Construct construct;
  // The field names in field-id order.
  std::span<const std::string_view> field_names;
  Lazy<std::vector<NativeParamInfo>> params;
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

  friend bool operator==(Element a, Element b) { return a.m_vtable == b.m_vtable; }

 private:
  const ContentVtable* m_vtable;
};

static_assert(sizeof(Element) == 8);

}  // namespace runel
