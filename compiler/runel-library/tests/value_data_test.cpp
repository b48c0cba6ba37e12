/*
 * Exercises both directions of data exchange: reader events fed to a ValueBuilder become one
 * value, and serialize_value walks a value into a JSON writer. Each sequence or map that is begun
 * must be ended before finish gives up the value.
 */
#include <gtest/gtest.h>

#include "runel/formats/json.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/loading/value_data.h"

namespace runel {
namespace value_data_test {

TEST(ValueBuilder, ItemsTheJsonReaderNeverSends) {
  ValueBuilder builder;
  // The announced length does not bind: five items follow, and all are kept.
  builder.begin_seq(3);
  // 2^63 is one more than a signed 64-bit integer can hold, so it becomes a float, as does -2^64
  // on the next line. 42 fits and stays an integer in spite of its 128-bit call.
  builder.unsigned_int(uint64_t{1} << 63);
  builder.signed_int128(-(__int128{1} << 64));
  builder.unsigned_int128(42);
  builder.bytes(std::vector<uint8_t>{1, 2, 3});
  // A repeated key keeps its first place and takes the later value.
  builder.begin_map(std::nullopt);
  builder.key("b");
  builder.signed_int(1);
  builder.key("a");
  builder.signed_int(2);
  builder.key("b");
  builder.signed_int(3);
  builder.end_map();
  builder.end_seq();
  EXPECT_EQ(std::move(builder).finish().repr(),
            "(\n  9.223372036854776e18,\n  -1.8446744073709552e19,\n  42,\n  bytes(3),\n  (b: 3, a: 2),\n)");

  ValueBuilder tagged;
  EXPECT_FALSE(tagged.tagged("enum"));
  EXPECT_EQ(tagged.error(), "invalid type: enum, expected a Runel value");
}

TEST(SerializeValue, BytesAsTheFormatWants) {
  Array items{Value(Bytes::from_string("abc")), Value::none()};
  formats::JsonWriter text(false);
  ASSERT_TRUE(serialize_value(Value(items), text, BytesAs::Repr));
  EXPECT_EQ(std::move(text).take(), "[\"bytes(3)\",null]");

  // A writer's refusal ends the walk with its message.
  formats::JsonWriter raw(false);
  EXPECT_FALSE(serialize_value(Value(items), raw, BytesAs::Bytes));
  EXPECT_EQ(raw.error(), "cannot write a byte string as JSON");
}

TEST(SerializeValue, DeepNestingNeedsNoStack) {
  Value value = Value(int64_t{1});
  for (int i = 0; i < 10000; i++) value = Value(Array{value});
  formats::JsonWriter writer(false);
  ASSERT_TRUE(serialize_value(value, writer, BytesAs::Repr));
  // 10000 opening brackets, the digit 1 and 10000 closing brackets make 20001 characters.
  EXPECT_EQ(std::move(writer).take().size(), 20001u);
}

}  // namespace value_data_test
}  // namespace runel
