// Every element of the library keeps the invariants that generic code relies on.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <string_view>

#include "runel/library/foundations/element.h"

namespace runel {
namespace {

// The flag combinations that fields may have: (positional, variadic, required, settable, synthesized).
bool known_kind(const FieldVtable& f) {
  struct Kind {
    bool positional, variadic, required, settable, synthesized;
  };
  const Kind kinds[] = {
      {false, false, false, true, false},  // named settable
      {true, false, true, false, false},   // positional required
      {true, false, false, true, false},   // positional settable
      {true, true, true, false, false},    // variadic
      {false, false, false, false, true},  // synthesized
      {false, false, false, false, false}, // external
  };
  for (const Kind& k : kinds) {
    if (f.positional == k.positional && f.variadic == k.variadic && f.required == k.required &&
        f.settable == k.settable && f.synthesized == k.synthesized) {
      return true;
    }
  }
  return false;
}

bool is_element_name(std::string_view name) {
  if (name.empty() || name.front() == '-' || name.back() == '-') return false;
  for (char c : name) {
    if (!std::islower(static_cast<unsigned char>(c)) && c != '-') return false;
  }
  return true;
}

TEST(ElementCatalogue, EveryDescriptorKeepsTheFieldInvariants) {
  std::set<const ContentVtable*> seen;
  for (const ContentVtable* element : element_catalogue()) {
    SCOPED_TRACE(std::string(element->name));
    EXPECT_TRUE(seen.insert(element).second) << "listed twice";
    EXPECT_TRUE(is_element_name(element->name));
    EXPECT_FALSE(element->title.empty());
    EXPECT_FALSE(element->type_name.empty());
    EXPECT_TRUE(element->construct && element->set && element->drop && element->clone && element->hash &&
                element->debug);
    EXPECT_LE(element->fields.size(), 254u);
    std::set<std::string_view> names;
    for (const FieldVtable& field : element->fields) {
      SCOPED_TRACE(std::string(field.name));
      EXPECT_TRUE(names.insert(field.name).second) << "named twice";
      EXPECT_TRUE(known_kind(field));
      EXPECT_EQ(field.default_ != nullptr, field.settable || field.external());
      EXPECT_TRUE(field.input && field.is_set && field.get && field.get_with_styles && field.get_from_styles &&
                  field.materialize && field.eq);
      std::string qualified = std::string(element->type_name) + "::" + std::string(field.name);
      for (char& c : qualified) c = c == '-' ? '_' : c;
      EXPECT_EQ(field.qualified_name, qualified);
      EXPECT_EQ(element->field_id(field.name).has_value(), !field.external());
    }
  }
}

}  // namespace
}  // namespace runel
