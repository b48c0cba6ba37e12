// The structure tree of a tagged document: where every node hangs, checked once, and the tree
// written into qpdf's object model. Files that allow it get the tree appended as text instead
// (qpdf_struct_appender.h), from the same plan. C++17 like every qpdf_* source; may throw.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "qpdf_objects.h"
#include "serialise.h"

class QPDF;

namespace runel::pdf_writer::serial {

inline constexpr uint32_t kUnreached = UINT32_MAX;
inline constexpr uint32_t kTreeRoot = UINT32_MAX - 1;

// Where every node of the structure tree hangs, checked once for both ways of writing it.
struct StructPlan {
  // Per node: the parent element's node, `kTreeRoot`, or `kUnreached`.
  std::vector<uint32_t> parent;
  // The elements in the order they were reached, parents first.
  std::vector<uint32_t> order;
  // Per node: the page an element names once for all its marked content, or `kUnreached`.
  std::vector<uint32_t> page;
  // Per page and marked-content number: the owning element's node, `kTreeRoot`, or `kUnreached`.
  std::vector<std::vector<uint32_t>> owners;
  // Per page and link annotation: the owning element's node or `kUnreached`, and the annotation's
  // key in the parent tree (`kUnreached` for an annotation outside the tree).
  std::vector<std::vector<uint32_t>> annot_owners;
  std::vector<std::vector<uint32_t>> annot_keys;
  // The pages take the parent tree's first keys, the tagged annotations the ones after.
  uint32_t next_key = 0;
  // Unique among kept plans of the process (as `StructureRecords::generation`); 0: not kept.
  uint64_t generation = 0;
};

// The node's extra attributes, or an empty set.
const StructExtra& extras_of(const Input& input, const StructNode& node);
// The names of border styles (0 None, 1 Solid, 2 Dashed) and header scopes (0 Both, 1 Column, 2 Row).
const char* border_style_name(uint8_t style);
const char* scope_name(uint8_t scope);
// The reached elements that carry an ID, sorted by it, as the ID tree lists them.
std::vector<std::pair<std::string_view, uint32_t>> element_ids(const Input& input, const StructPlan& plan);

// The plan, or the tag failure that stops the file. Every leaf must name a started sequence or an
// added annotation, and every node appear once.
std::optional<Output> plan_structure(const Input& input, StructPlan& plan);

// The structure tree below /StructTreeRoot, the pages' /StructParents and the parent tree, as
// qpdf objects.
// `annots` are the pages' link annotations, uninitialised for any that was left out.
void write_structure(QPDF& pdf, std::vector<QOH>& pages, const std::vector<std::vector<QOH>>& annots,
                     const Input& input, const StructPlan& plan);

}  // namespace runel::pdf_writer::serial
