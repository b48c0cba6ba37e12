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
  for (uint32_t c = doc.value().nodes[doc.value().top.back()].first_child; c != kNoNode;
       c = doc.value().nodes[c].next) {
    out += doc.value().nodes[c].text;
  }
  return out;
}

TEST(XmlReader, EntitiesStayInside) {
  // Nine levels of ten references each: expat's amplification guard stops it.
  std::string bomb = "<!DOCTYPE l [<!ENTITY l0 'lol'>";
  for (int i = 1; i < 10; i++) {
    std::string refs;
    for (int j = 0; j < 10; j++) refs += "&l" + std::to_string(i - 1) + ";";
    bomb += "<!ENTITY l" + std::to_string(i) + " '" + refs + "'>";
  }
  bomb += "]><a>&l9;</a>";
  EXPECT_EQ(read(bomb), "error: limit on input amplification factor (from DTD and entities) breached");
  // An external entity is never read.
  EXPECT_EQ(read("<!DOCTYPE a [<!ENTITY e SYSTEM '/etc/hostname'>]><a>x&e;y</a>"), "xy");
  EXPECT_EQ(read("<a><b/><c/></a>", XmlOptions{.node_limit = 2}), "error: nodes limit reached");
}

}  // namespace xml_test
}  // namespace runel::formats
