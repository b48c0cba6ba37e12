// Every element of the library keeps the invariants that generic code relies on.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <string_view>

#include "native_call.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/func.h"
#include "runel/library/gen/layout/grid.gen.h"
#include "runel/library/gen/model/figure.gen.h"
#include "runel/library/gen/model/table.gen.h"

namespace runel {
namespace element_catalogue_test {

// The flag combinations that fields may have: (positional, variadic, required, settable, synthesized).
bool known_kind(const FieldVtable& f) {
  // Five flags allow 32 combinations and the table admits six. A field that is both required and
  // settable, for example, matches no row.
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

// Accepts lowercase letters with hyphens between them: "par-line-marker" passes, "-tag", "Tag" and
// "h1" do not. The empty check stands first because front() and back() are undefined on an empty
// view.
bool is_element_name(std::string_view name) {
  if (name.empty() || name.front() == '-' || name.back() == '-') return false;
  for (char c : name) {
    // std::islower is undefined for negative arguments other than EOF, which a plain char can
    // hold, hence the cast.
    if (!std::islower(static_cast<unsigned char>(c)) && c != '-') return false;
  }
  return true;
}

TEST(ElementCatalogue, EveryDescriptorKeepsTheFieldInvariants) {
  // Compares descriptors by address, so this finds the same one listed twice; repeated type names
  // are the next test's concern.
  std::set<const ContentVtable*> seen;
  for (const ContentVtable* element : element_catalogue()) {
    SCOPED_TRACE(std::string(element->name));
    EXPECT_TRUE(seen.insert(element).second) << "listed twice";
    EXPECT_TRUE(is_element_name(element->name));
    EXPECT_FALSE(element->title.empty());
    EXPECT_FALSE(element->type_name.empty());
    EXPECT_TRUE(element->construct && element->set && element->drop && element->clone && element->hash &&
                element->debug);
    // Field ids count up from 0 and fit a byte, and field_id answers 255 for "label". With 254
    // fields the highest id is 253, which cannot collide with it.
    EXPECT_LE(element->fields.size(), 254u);
    // Lives inside the loop, so names must be unique within an element while two elements may
    // share one.
    std::set<std::string_view> names;
    for (const FieldVtable& field : element->fields) {
      SCOPED_TRACE(std::string(field.name));
      EXPECT_TRUE(names.insert(field.name).second) << "named twice";
      EXPECT_TRUE(known_kind(field));
      // The equality works in both directions: settable and external fields must have a default,
      // and required or synthesized ones must not.
      EXPECT_EQ(field.default_ != nullptr, field.settable || field.external());
      EXPECT_TRUE(field.input && field.is_set && field.get && field.get_with_styles && field.get_from_styles &&
                  field.materialize && field.eq);
      std::string qualified = std::string(element->type_name) + "::" + std::string(field.name);
      // Field names use hyphens and qualified names use underscores: "resolved-level" of NoteElem
      // becomes "NoteElem::resolved_level".
      for (char& c : qualified) c = c == '-' ? '_' : c;
      EXPECT_EQ(field.qualified_name, qualified);
      // External fields are parameters without an id, so looking one up by name finds nothing.
      EXPECT_EQ(element->field_id(field.name).has_value(), !field.external());
    }
  }
}

TEST(ElementCatalogue, HoldsEveryKindOnceWithItsPartsInScopes) {
  // The exact count makes a lost or an added entry fail here; it has to move together with the
  // catalogue.
  EXPECT_EQ(element_catalogue().size(), 139u);
  std::set<std::string_view> type_names;
  for (const ContentVtable* element : element_catalogue()) {
    // A type name may repeat for these three alone. The insert is evaluated first, so their names
    // are recorded too.
    EXPECT_TRUE(type_names.insert(element->type_name).second || element->type_name == "AttachElem" ||
                element->type_name == "OverlineElem" || element->type_name == "UnderlineElem")
        << element->type_name;
  }

  // Two elements of one name, each reached through its own parent.
  auto part = [](const ContentVtable& parent, std::string_view name) {
    const Binding* binding = Element(parent).scope().get(name);
    // A name without a binding gives nullopt, which the ASSERT_TRUE below catches before either
    // optional is dereferenced.
    return binding ? binding->value().as<Func>().element() : std::nullopt;
  };
  std::optional<Element> grid_cell = part(GridElem::vtable(), "cell");
  std::optional<Element> table_cell = part(TableElem::vtable(), "cell");
  ASSERT_TRUE(grid_cell && table_cell);
  EXPECT_EQ(*grid_cell, Element(GridCell::vtable()));
  EXPECT_EQ(*table_cell, Element(TableCell::vtable()));
  // Has to be fatal, since the loop indexes both field lists with one counter.
  ASSERT_EQ(grid_cell->vtable().fields.size(), table_cell->vtable().fields.size());
  for (size_t i = 0; i < grid_cell->vtable().fields.size(); i++) {
    EXPECT_EQ(grid_cell->vtable().fields[i].name, table_cell->vtable().fields[i].name);
  }

  // Synthesized fields are no parameters.
  std::vector<std::string_view> caption;
  for (const NativeParamInfo& param : Element(FigureCaption::vtable()).params()) caption.push_back(param.name);
  EXPECT_EQ(caption, (std::vector<std::string_view>{"position", "separator", "body"}));
}

TEST(ElementCatalogue, ElementsOnlyTheLibraryMakesRefuseCalls) {
  test_support::EngineFixture f;
  std::set<std::string_view> refused;
  for (const ContentVtable* element : element_catalogue()) {
    Args args;
    args.set_span(test_support::kCall);
    auto made = element->construct(f.engine, args);
    // The calls carry no arguments, so ordinary elements may fail as well, for instance over a
    // missing body. The message is what separates a refusal in principle from such an error.
    if (made.is_err() && made.error()[0].message.view() == "cannot be constructed manually") {
      refused.insert(element->name);
    }
  }
  // Sets compare without regard to catalogue order. An element that newly refuses calls, or stops
  // doing so, has to be entered or removed here.
  EXPECT_EQ(refused, (std::set<std::string_view>{"context", "counter-display", "counter-update", "state-update",
                                                 "tag", "inline", "direct-link", "link-marker",
                                                 "prefix-info", "line", "par-line-marker", "pdf-marker-tag"}));
}

}  // namespace element_catalogue_test
}  // namespace runel
