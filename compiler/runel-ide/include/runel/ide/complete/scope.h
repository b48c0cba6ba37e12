// The names usable at a cursor: the definitions the source makes visible there (let bindings, loop
// and closure parameters, imports) and the standard library's bindings, filtered by what the
// caller wants.
//
// A let-bound name has no known value and is always offered; a name whose value is known (an
// import's module or item) only when the predicate admits the value or something inside it.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <variant>

#include "runel/library/foundations/module.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/value.h"
#include "runel/utils/shared_string.h"

namespace runel {

class CompletionContext;
class IdeWorld;
class LinkedNode;

struct VisibleDefinition {
  struct LocalVariable {
    SharedString name;
  };
  struct LocalFunction {
    SharedString name;
  };
  struct ImportedModule {
    SharedString name;
    std::optional<Module> module;
  };
  struct ImportedItem {
    SharedString name;
    std::optional<Value> value;
  };

  std::variant<LocalVariable, LocalFunction, ImportedModule, ImportedItem> form;

  const SharedString& name() const;
};

// Which values a completion wants.
class ValuePredicate {
 public:
  bool admits(const Value& value) const { return m_test(*this, value); }

  friend ValuePredicate admits_any_value();
  friend ValuePredicate not_color_alignment_direction();
  friend ValuePredicate is_of_type(Type ty);
  friend ValuePredicate has_settable_parameter();
  friend ValuePredicate is_element_function();
  friend ValuePredicate is_function();

 private:
  using Test = bool (*)(const ValuePredicate&, const Value&);
  ValuePredicate(Test test, std::optional<Type> ty) : m_test(test), m_ty(ty) {}

  Test m_test;
  std::optional<Type> m_ty;
};

ValuePredicate admits_any_value();
ValuePredicate not_color_alignment_direction();
ValuePredicate is_of_type(Type ty);
ValuePredicate has_settable_parameter();
ValuePredicate is_element_function();
ValuePredicate is_function();

// Bounds the search through nested modules, dictionaries and content for one tested value.
struct SearchBudget {
  static constexpr size_t kLimit = 1000;
  size_t count = 0;
};

enum class SearchAnswer : uint8_t { Yes, No, Undecided };

// Names ordered byte-wise, each with its value when one is known.
using LocalMap = std::map<SharedString, std::optional<Value>, std::less<>>;

// Whether `value`, or a value inside it, is admitted.
SearchAnswer search_value(SearchBudget& budget, const ValuePredicate& predicate, const Value& value);
std::optional<Value> definition_value(const VisibleDefinition& definition);
void record_definition(const ValuePredicate& predicate, LocalMap& map, const VisibleDefinition& definition);

// Walks from `position` back over earlier siblings and up through the parents, nearest first.
void collect_visible_definitions(const IdeWorld& world, const LinkedNode& position,
                                 const std::function<void(const VisibleDefinition&)>& visit,
                                 CompletionContext* ctx = nullptr);

// The local names in name order, then the library's in its order, each admitted by `predicate`.
void offer_scope_completions(CompletionContext& ctx, const ValuePredicate& predicate, bool library_call_brackets);
void offer_values_of_type(CompletionContext& ctx, Type ty);

}  // namespace runel
