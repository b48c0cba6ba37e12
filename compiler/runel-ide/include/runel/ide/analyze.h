// What an expression at the cursor stands for: its values as the last compile saw them, the module
// an import names, the labels of a laid-out document, and the function a callee denotes.
//
// Literals are read off the tree; every other expression is traced by compiling the main document
// again, which is what a request spends its time on, so a request keeps its answers in an
// `AnalysisCache`. Nothing is reported and nothing outlives the request.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runel/library/engine/sink.h"
#include "runel/library/foundations/label.h"
#include "runel/library/foundations/value.h"
#include "runel/syntax/span.h"
#include "runel/utils/shared_string.h"
#include "runel/utils/shared_vec.h"

namespace runel {

class IdeWorld;
class LinkedNode;
struct PagedDocument;

// The traced values of one request, by span: a span is traced at most once.
class AnalysisCache {
 public:
  const SharedVec<TracedValue>* find(Span span) const;
  const SharedVec<TracedValue>& insert(Span span, SharedVec<TracedValue> values);

 private:
  std::unordered_map<uint64_t, SharedVec<TracedValue>> m_values;
};

// The values of the expression at `node`, at most ten; empty for a node that is no expression or
// whose values cannot be known.
SharedVec<TracedValue> analyze_expr(const IdeWorld& world, const LinkedNode& node, AnalysisCache* cache = nullptr);

// What an import's source stands for: a value with a scope, or the module a string path loads.
std::optional<Value> analyze_import(const IdeWorld& world, const LinkedNode& source, AnalysisCache* cache = nullptr);

// The module at `path`, imported from the file of `span` on an engine made for this one import;
// whatever the import reports is dropped.
std::optional<Value> with_scratch_engine(const IdeWorld& world, std::string_view path, Span span);

struct DocumentLabels {
  std::vector<std::pair<Label, std::optional<SharedString>>> labels;
  // Labels of elements come before it, bibliography keys from it on.
  size_t split = 0;
};

// Every label of the document once, with the text of its first element, then the bibliography keys.
DocumentLabels analyze_document_labels(const PagedDocument& document);

// The function a call's callee denotes: traced, else looked up in the standard library.
std::optional<Value> resolve_callee_value(const IdeWorld& world, const LinkedNode& node,
                                          AnalysisCache* cache = nullptr);

}  // namespace runel
