/*
 * Supplies constant-result callbacks with uniform signatures, for table slots that need a function
 * but have nothing to compute, and expands compact parameter rows into NativeParamInfo records.
 */
#include "runel/library/foundations/gen_rows.h"

#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"

namespace runel {

bool field_always_set(const Content&) { return true; }
bool field_never_set(const Content&) { return false; }
std::optional<Value> field_no_value(const Content&) { return std::nullopt; }
std::optional<Value> field_no_value_with_styles(const Content&, StyleChain) { return std::nullopt; }
std::optional<Value> field_no_style_value(StyleChain) { return std::nullopt; }
void field_nothing_to_materialize(Content&, StyleChain) {}
bool field_always_equal(const Content&, const Content&) { return true; }

std::vector<NativeParamInfo> native_params(std::span<const NativeParamRow> rows, std::string_view file) {
  std::vector<NativeParamInfo> params;
  params.reserve(rows.size());
  // Output order follows row order, which callers that index or iterate the parameters see
  // unchanged. input is the one member that is computed, by calling the row's function; the same
  // file is attached to every record.
  for (const NativeParamRow& row : rows) {
    params.push_back(NativeParamInfo{
        .input = row.input(),
        .name = row.name,
        .docs = row.docs,
        .file = file,
        .key = row.key,
        .default_ = row.default_,
        .positional = row.positional,
        .named = row.named,
        .variadic = row.variadic,
        .required = row.required,
    });
  }
  return params;
}

}  // namespace runel
