/*
 * Replays event functions into a TomlWriter and compares the finished text or the refusal. The
 * writer takes events in any key order and produces text only in finish(), which lets it move
 * plain values ahead of tables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "runel/formats/toml_writer.h"

namespace runel::formats {
namespace toml_writer_test {

std::string write(const std::function<bool(DataEvents&)>& events, bool pretty = false) {
  TomlWriter writer;
  // Refusals come from two places: an event that returns false leaves its reason in error(), and
  // finish() can fail by itself. The event function must pass the false on for the first to be
  // seen.
  if (!events(writer)) return "error: " + std::string(writer.error());
  auto text = writer.finish(pretty);
  if (text.is_err()) return "error: " + text.error();
  return text.release_value();
}

TEST(TomlWriter, ValuesBeforeTables) {
  // A plain key written after a [table] header would belong to that table, so "a b" and t must
  // come out first although they are sent last. The null entry vanishes. A list made only of maps
  // becomes [[list]] sections, while the mixed one stays inline.
  auto doc = [](DataEvents& w) {
    w.begin_map(std::nullopt);
    w.key("table");
    w.begin_map(std::nullopt);
    w.key("x");
    w.signed_int(1);
    w.end_map();
    w.key("gone");
    w.null();
    w.key("list");
    w.begin_seq(std::nullopt);
    w.begin_map(std::nullopt);
    w.key("n");
    // The sign of a NaN is dropped in the output, unlike that of the infinity below.
    w.float64(-std::nan(""));
    w.end_map();
    w.begin_map(std::nullopt);
    w.key("n");
    w.float64(-INFINITY);
    w.end_map();
    w.end_seq();
    w.key("a b");
    w.begin_seq(std::nullopt);
    w.float64(1);
    w.text("\"q\"\n");
    w.begin_map(std::nullopt);
    w.end_map();
    w.end_seq();
    w.key("t");
    w.boolean(true);
    return w.end_map();
  };
  EXPECT_EQ(
      write(doc),
      "\"a b\" = [1.0, \"\\\"q\\\"\\n\", {}]\nt = true\n\n[table]\nx = 1\n\n[[list]]\nn = nan\n\n[[list]]\nn = -inf\n");
  std::string pretty = write(doc, true);
  EXPECT_EQ(pretty.substr(0, pretty.find("t = ")), "\"a b\" = [\n    1.0,\n    \"\\\"q\\\"\\n\",\n    {},\n]\n");
}

TEST(TomlWriter, Refusals) {
  EXPECT_EQ(write([](DataEvents& w) {
              // A null can be left out of a map, but inside a sequence it is refused.
              return w.begin_map(std::nullopt) && w.key("a") && w.begin_seq(std::nullopt) && w.null();
            }),
            "error: unsupported none value");
  EXPECT_EQ(write([](DataEvents& w) {
              if (!w.begin_map(std::nullopt)) return false;
              // 600 levels overshoot the limit of 512; the first refused event ends the loop.
              for (int i = 0; i < 600; i++) {
                if (!w.key("a") || !w.begin_map(std::nullopt)) return false;
              }
              return true;
            }),
            "error: exceeded the nesting limit of 512");
  EXPECT_EQ(write([](DataEvents& w) { return w.signed_int(1); }), "error: a document must be a table");
}

}  // namespace toml_writer_test
}  // namespace runel::formats
