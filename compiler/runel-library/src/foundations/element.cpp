/*
 * Lists the element types and answers lookups by field name or field id against an element's field
 * table. A field's id is its index in that table, while the label has a reserved id outside it,
 * and field_id, field_name and the style lookup all rely on this numbering. The same table also
 * yields the parameters of the element's constructor function.
 */
#include "runel/library/foundations/element.h"

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/element_gen.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/foundations/styles.h"

namespace runel {

namespace detail {
const char g_element_anchor = 0;
}  // namespace detail

const char kCapabilityMarker = 0;

std::span<const ContentVtable* const> element_catalogue() {
  // Built on the first call and kept for the program's life, so the returned span stays valid.
  static const std::vector<const ContentVtable*> kAll = [] {
    std::span<const ContentVtable* const> generated = generated_elements();
    std::vector<const ContentVtable*> all(generated.begin(), generated.end());
    all.push_back(&SequenceElem::vtable());
    all.push_back(&StyledElem::vtable());
    return all;
  }();
  return kAll;
}

void define_element(Scope& scope, const ContentVtable& element) {
  scope.define_value(element.name, Value(Func::from(Element(element))));
}

std::optional<uint8_t> ContentVtable::field_id(std::string_view field) const {
  if (field == "label") return kLabelField;
  // Stopping before kLabelField keeps a table index from being mistaken for the label's id.
  for (size_t i = 0; i < fields.size() && i < kLabelField; i++) {
    // Arguments that no instance stores have no field to read.
    if (fields[i].name == field && !fields[i].external()) return static_cast<uint8_t>(i);
  }
  return std::nullopt;
}

std::vector<NativeParamInfo> element_params(const ContentVtable& element) {
  std::vector<NativeParamInfo> params;
  params.reserve(element.fields.size());
  for (const FieldVtable& field : element.fields) {
    // Skipped fields make parameter positions differ from field ids: if field 1 of three is
    // synthesized, field 2 becomes parameter 1.
    if (field.synthesized) continue;
    params.push_back(NativeParamInfo{
        .input = field.input(),
        .name = field.name,
        .docs = field.docs,
        .file = field.source_path,
        .key = field.qualified_name,
        .default_ = field.default_,
        .positional = field.positional,
        .named = !field.positional,
        .variadic = field.variadic,
        .required = field.required,
        .settable = field.settable,
    });
  }
  return params;
}

Result<Value, FieldAccessError> Element::field_from_styles(uint8_t id, StyleChain styles) const {
  FieldAccessError unknown{FieldAccessError::Kind::Unknown};
  if (id >= m_vtable->fields.size()) return Err(unknown);
  std::optional<Value> value = m_vtable->fields[id].get_from_styles(styles);
  // A required field never has a value in the styles, so it ends up as Unknown, just like an id
  // past the table.
  if (!value) return Err(unknown);
  return std::move(*value);
}

SourceResult<Styles> Element::set(Engine& engine, Args args) const {
  Styles styles = RUNEL_TRY(m_vtable->set(engine, args));
  // Must follow set, which reads from the same args; finish uses them up. An error from either one
  // discards the styles.
  RUNEL_TRY(std::move(args).finish());
  return styles;
}

// Not a full inverse of field_id: an external field has a name here, yet field_id does not find it
// by that name.
std::optional<std::string_view> ContentVtable::field_name(uint8_t id) const {
  if (id == kLabelField) return "label";
  if (id >= fields.size()) return std::nullopt;
  return fields[id].name;
}

}  // namespace runel
