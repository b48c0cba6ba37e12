// The casts of the bullet list's items and marker.
#include "runel/library/model/list.h"

#include <gtest/gtest.h>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/list.gen.h"
#include "runel/library/text/text_elem.h"

namespace runel {
namespace list_cast_test {

// Plain content is wrapped in a new item, an item comes through as itself, and none counts as
// empty content. An integer is refused, although it could be shown as text.
TEST(ListItemCast, WrapsContentButKeepsItems) {
  auto text = from_value<ListItem>(Value::str("a"));
  ASSERT_TRUE(text.is_ok());
  EXPECT_EQ(text.value().body, TextElem::packed(SharedString("a")));

  Content body = TextElem::packed(SharedString("b"));
  auto item = from_value<ListItem>(Value(pack(ListItem{body})));
  ASSERT_TRUE(item.is_ok());
  // If the cast wrapped the item again, the body would be an item and not the text "b".
  EXPECT_EQ(item.value().body, body);

  auto none = from_value<ListItem>(Value::none());
  ASSERT_TRUE(none.is_ok());
  EXPECT_EQ(none.value().body, Content::empty());

  auto number = from_value<ListItem>(Value(int64_t{1}));
  ASSERT_TRUE(number.is_err());
  EXPECT_EQ(number.error().message(), "expected content, found integer");
}

// A list's child keeps an item's box, and so its location and label; other content gets a new item.
TEST(ListItemCast, ChildrenKeepTheItemsTheyAreGiven) {
  Content item = pack(ListItem{TextElem::packed(SharedString("a"))}).labelled(Label::from_name("a"));
  auto kept = from_value<Packed<ListItem>>(Value(item));
  ASSERT_TRUE(kept.is_ok());
  // Compares the boxes by identity, which is stricter than equality: a copy with the same body and
  // label would fail here.
  EXPECT_EQ(kept.value().content().raw_box(), item.raw_box());

  auto wrapped = from_value<Packed<ListItem>>(Value::str("b"));
  ASSERT_TRUE(wrapped.is_ok());
  EXPECT_EQ(wrapped.value()->body, TextElem::packed(SharedString("b")));
  // The new item starts without a label, in contrast to the one kept above.
  EXPECT_FALSE(wrapped.value().content().header().label.has_value());

  auto number = from_value<Packed<ListItem>>(Value(int64_t{1}));
  ASSERT_TRUE(number.is_err());
  EXPECT_EQ(number.error().message(), "expected content, found integer");
}

// A marker given as an array of one reads back as that one content, so the array around it is
// lost; several levels, like the three defaults, read back as an array.
TEST(ListMarkerCast, ReadsBackOneLevelAsContent) {
  Array one;
  one.push(Value::str("-"));
  auto single = from_value<ListMarker>(Value(one));
  ASSERT_TRUE(single.is_ok());
  EXPECT_EQ(IntoValue<ListMarker>::into_value(single.value()).kind(), ValueKind::Content);

  Value defaults = IntoValue<ListMarker>::into_value(ListMarker::default_());
  ASSERT_EQ(defaults.kind(), ValueKind::Array);
  EXPECT_EQ(defaults.repr(), "([•], [‣], [–])");
  // Two separate calls are compared, so equality has to hold between markers made independently.
  EXPECT_EQ(ListMarker::default_(), ListMarker::default_());

  // An empty array has the right type but leaves no marker for any level, hence an error of its
  // own.
  auto empty = from_value<ListMarker>(Value(Array()));
  ASSERT_TRUE(empty.is_err());
  EXPECT_EQ(empty.error().message(), "array must contain at least one marker");

  auto number = from_value<ListMarker>(Value(int64_t{3}));
  ASSERT_TRUE(number.is_err());
  EXPECT_EQ(number.error().message(), "expected content, array, or function, found integer");
}

}  // namespace list_cast_test
}  // namespace runel
