/*
 * Looks up, lists and fills the fields of a small test element by name. A lookup that misses gives
 * an exact message unless the caller passes a default, and the listing holds the set fields
 * followed by the label. Materializing writes resolved values into unset fields, which must not
 * show through other handles onto the same box.
 */
#include "runel/library/foundations/content_field.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runel/library/foundations/element.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "test_elements.h"

namespace runel {
namespace content_field_test {

using NoteElem = testing::LevelElem;
const NoteElem& note(const Content& c) { return unpack<NoteElem>(c); }

// Joins the keys in the dictionary's own iteration order, so the tests pin the order as well as
// the set of names.
std::string keys(const Dict& dict) {
  std::string out;
  for (const auto& [key, value] : dict) out += (out.empty() ? "" : ",") + key.str();
  return out;
}

TEST(ContentFields, ReadsByNameWithTheExactMessages) {
  Content plain = pack(NoteElem{std::nullopt, Content::empty()});
  struct Case {
    const char* field;
    const char* message;
  };
  // Three kinds of miss: a label that isn't attached, a field the element has but that is unset,
  // and a name it doesn't have. Only the unset field is reported as not known at this point.
  const Case cases[] = {
      {"label", "note does not have field \"label\" and no default was specified"},
      {"level", "field \"level\" in note is not known at this point and no default was specified"},
      {"size", "note does not have field \"size\" and no default was specified"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    auto missing = content_at(plain, c.field, std::nullopt);
    ASSERT_TRUE(missing.is_err());
    EXPECT_EQ(missing.error().view(), c.message);
    // A default replaces the error in each of the three cases, while the field still counts as
    // absent.
    EXPECT_TRUE(content_at(plain, c.field, Value(int64_t{9})).value().eq(Value(int64_t{9})));
    EXPECT_FALSE(content_has(plain, c.field));
  }
  // No default can be passed here, so the message ends without the words about one.
  EXPECT_EQ(field_by_name(plain, "level").error().view(), "field \"level\" in note is not known at this point");
  EXPECT_TRUE(content_has(plain, "body"));
}

TEST(ContentFields, FieldsListSetFieldsThenTheLabel) {
  Content plain = pack(NoteElem{std::nullopt, Content::empty()});
  EXPECT_EQ(keys(content_fields(plain)), "body");
  Content full = pack(NoteElem{2, Content::empty()}).labelled(Label::from_name("intro"));
  EXPECT_EQ(keys(content_fields(full)), "level,body,label");
  EXPECT_TRUE(content_at(full, "label", std::nullopt).value().eq(Value(Label::from_name("intro"))));
}

TEST(ContentFields, MaterializeFillsOnlyUnsetFieldsOnAPrivateCopy) {
  Content shared = pack(NoteElem{std::nullopt, Content::empty()});
  Content mine = shared;
  // `mine` and `shared` start on one box, so filling `level` has to copy first. With an empty
  // style chain the filled value is 1.
  materialize(mine, StyleChain());
  EXPECT_EQ(note(mine).level, 1);
  EXPECT_FALSE(note(shared).level.has_value());

  Content set = pack(NoteElem{3, Content::empty()});
  materialize(set, StyleChain());
  EXPECT_EQ(note(set).level, 3);
}

}  // namespace content_field_test
}  // namespace runel
