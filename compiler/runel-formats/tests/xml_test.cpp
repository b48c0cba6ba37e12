/*
 * Checks read_xml on entity handling, the node limit and the source range kept for each node.
 * Nodes sit in one flat array and refer to each other by index, which the helper follows to gather
 * text. The range test cuts the original text by each node's range, so it compares raw source, not
 * decoded content.
 */
#include <gtest/gtest.h>

#include <string>

#include "runel/formats/xml.h"

namespace runel::formats {
namespace xml_test {

// The reader's text of a failed read, or the text of the root's children.
std::string read(std::string_view text, XmlOptions options = {}) {
  auto doc = read_xml(text, options);
  if (doc.is_err()) return "error: " + doc.error().text;
  std::string out;
  // Takes the last top-level node as the root, which holds for these texts since nothing follows
  // the root element. Its children form a chain through next that ends at kNoNode.
  for (uint32_t c = doc.value().nodes[doc.value().top.back()].first_child; c != kNoNode;
       c = doc.value().nodes[c].next) {
    out += doc.value().nodes[c].text;
  }
  return out;
}

TEST(XmlReader, EntitiesStayInside) {
  // Nine levels of ten references each: expat's amplification guard stops it.
  std::string bomb = "<!DOCTYPE l [<!ENTITY l0 'lol'>";
  // Each level is ten times the one before, so l9 would expand to 10^9 copies of the three-byte
  // lol, about 3 GB, from a very short input.
  for (int i = 1; i < 10; i++) {
    std::string refs;
    for (int j = 0; j < 10; j++) refs += "&l" + std::to_string(i - 1) + ";";
    bomb += "<!ENTITY l" + std::to_string(i) + " '" + refs + "'>";
  }
  bomb += "]><a>&l9;</a>";
  EXPECT_EQ(read(bomb), "error: limit on input amplification factor (from DTD and entities) breached");
  // An external entity is never read.
  EXPECT_EQ(read("<!DOCTYPE a [<!ENTITY e SYSTEM '/etc/hostname'>]><a>x&e;y</a>"), "xy");
  // Elements a, b and c make three nodes, one over the limit of 2.
  EXPECT_EQ(read("<a><b/><c/></a>", XmlOptions{.node_limit = 2}), "error: nodes limit reached");
}

TEST(XmlReader, NodesKeepTheirBytes) {
  std::string_view text = "<?pi x?><r a='1' b:c=\"2\" xmlns:b='u'>é<e/><!--c-->t&amp;u</r>";
  auto doc = read_xml(text, XmlOptions{.comments = true});
  ASSERT_TRUE(doc.is_ok());
  std::string out;
  for (const XmlNode& node : doc.value().nodes) {
    if (!out.empty()) out += " | ";
    out += text.substr(node.range.start, node.range.end - node.range.start);
  }
  EXPECT_EQ(out,
            "<?pi x?> | <r a='1' b:c=\"2\" xmlns:b='u'>é<e/><!--c-->t&amp;u</r> | é | <e/> | <!--c--> | t&amp;u");
  // Index 0 is the processing instruction, so the root element is at 1.
  const XmlNode& root = doc.value().nodes[1];
  // Lookup goes by the name without its prefix: c finds b:c, but b does not find the declaration
  // xmlns:b. The range covers the value without its quotes.
  auto attr = [&](std::string_view key) {
    auto range = xml_attr_range(text, root, key);
    return range ? std::string(text.substr(range->start, range->end - range->start)) : "none";
  };
  EXPECT_EQ(attr("a"), "1");
  EXPECT_EQ(attr("c"), "2");
  EXPECT_EQ(attr("b"), "none");
  EXPECT_EQ(attr("d"), "none");
  // Both results count from zero: byte 5 is the d on the second line, with one character before
  // it.
  LineColumn at = line_column_at("ab\nçd", 5);
  EXPECT_EQ(at.line, 1u);
  EXPECT_EQ(at.column, 1u);  // "ç" is one character of two bytes
}

}  // namespace xml_test
}  // namespace runel::formats
