// Raw text's grammar and theme files read from a project: what the fields show, where the errors
// point, and that a file named twice is parsed once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval_fixture.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/library/engine/trace_target.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/library/text/raw_load.h"

namespace runel {
namespace raw_load_test {

using test_support::test_library;

// Evaluates markup in a small project whose files are a grammar, a theme and unusable variants of
// them. Project puts these files next to the main file, and a test then asks for a binding's repr,
// for the error with its position, or for the whole module. The last test walks the module's
// content with collect to compare the grammars that two set rules loaded.
constexpr const char* kGrammar =
    "name: Demo\nfile_extensions: [demo]\nscope: source.demo\ncontexts:\n  main:\n"
    "    - match: '\\bkw\\b'\n      scope: keyword.demo\n";

// One entry that colours the scope `keyword`, which also covers the `keyword.demo` that the
// grammar assigns.
constexpr const char* kTheme =
    "<plist version=\"1.0\"><dict><key>settings</key><array>"
    "<dict><key>scope</key><string>keyword</string><key>settings</key><dict>"
    "<key>foreground</key><string>#123456</string></dict></dict></array></dict></plist>";

// A project at /raw_load/ with a grammar, a theme and broken versions of both.
class Project : public test_support::FileProject {
 public:
  // The files are added during construction, so they exist before a test evaluates anything. They
  // share the main file's directory, which is why the markup can name them without a path.
  explicit Project(std::string main) : FileProject("/raw_load/main.rnl", std::move(main)) {
    world().add_bytes("/raw_load/demo.sublime-syntax", Bytes::from_string(kGrammar));
    world().add_bytes("/raw_load/light.tmTheme", Bytes::from_string(kTheme));
    // The bracket is never closed, so the parser runs to the end of the text. The two lines have 8
    // and 9 bytes, which gives the expected error position 17..17.
    world().add_bytes("/raw_load/broken.sublime-syntax", Bytes::from_string("name: X\nscope: [\n"));
    // The closing tag does not match the open `dict`. The first line has 8 bytes, the indent 2,
    // `<dict>` 6 and `</` 2, so the error lies at 18, where the wrong name begins.
    world().add_bytes("/raw_load/broken.tmTheme", Bytes::from_string("<plist>\n  <dict></array>"));
    world().add_bytes("/raw_load/latin1.sublime-syntax", Bytes::from_string("name: \xe9"));
  }
};

TEST(RawFiles, FieldsShowTheSourcesAsWritten) {
  Project project(
      "#let one = raw(\"x\", syntaxes: \"demo.sublime-syntax\").syntaxes\n"
      "#let two = raw(\"x\", syntaxes: (\"demo.sublime-syntax\", \"/raw_load/demo.sublime-syntax\")).syntaxes\n"
      "#let theme = raw(\"x\", theme: \"light.tmTheme\").theme\n"
      "#let off = raw(\"x\", theme: none).theme\n"
      "#let auto_ = raw(\"x\", theme: auto).theme\n");
  // A single string is shown as an array with one item.
  EXPECT_EQ(project.binding("one"), "(\"demo.sublime-syntax\",)");
  // Both spellings of the same file are kept as written, neither resolved nor merged.
  EXPECT_EQ(project.binding("two"), "(\n  \"demo.sublime-syntax\",\n  \"/raw_load/demo.sublime-syntax\",\n)");
  EXPECT_EQ(project.binding("theme"), "\"light.tmTheme\"");
  EXPECT_EQ(project.binding("off"), "none");
  EXPECT_EQ(project.binding("auto_"), "auto");
}

TEST(RawFiles, ErrorsPointIntoTheFileOrAtTheArgument) {
  struct Case {
    const char* markup;
    const char* error;
  };
  // The part after the @ says where the error points: a path with a byte range inside a loaded
  // file, or the main file with the text of the argument. Parse errors point into the file, while
  // missing files and invalid UTF-8 point at the argument. For a list of sources that is the whole
  // list, not the one string that failed.
  const Case cases[] = {
      {"#set raw(syntaxes: \"missing.sublime-syntax\")",
       "file not found (searched at /raw_load/missing.sublime-syntax) @ /raw_load/main.rnl:\"missing.sublime-syntax\""},
      {"#raw(\"x\", theme: \"missing.tmTheme\")",
       "file not found (searched at /raw_load/missing.tmTheme) @ /raw_load/main.rnl:\"missing.tmTheme\""},
      // The second source is read before the first is parsed.
      {"#set raw(syntaxes: (\"broken.sublime-syntax\", \"missing.sublime-syntax\"))",
       "file not found (searched at /raw_load/missing.sublime-syntax) @ /raw_load/main.rnl:"
       "(\"broken.sublime-syntax\", \"missing.sublime-syntax\")"},
      {"#set raw(syntaxes: \"broken.sublime-syntax\")",
       "failed to parse syntax (did not find expected node content) @ /raw_load/broken.sublime-syntax:17..17"},
      {"#set raw(theme: \"broken.tmTheme\")",
       "failed to parse theme (mismatched tag) @ /raw_load/broken.tmTheme:18..18"},
      {"#set raw(syntaxes: \"latin1.sublime-syntax\")",
       "failed to convert to string (file is not valid UTF-8 in raw_load/latin1.sublime-syntax:1:7) @ "
       "/raw_load/main.rnl:\"latin1.sublime-syntax\""},
  };
  for (const Case& c : cases) {
    Project project(c.markup);
    EXPECT_EQ(project.error(), c.error) << c.markup;
  }
}

// Every rule's loaded grammar sets, outermost rule first.
void collect(const Content& content, std::vector<RawSyntaxes>& out) {
  // A rule is recorded before its child is visited, which puts outer rules first. The walk goes
  // through styled content and sequences and stops at other elements, so rules nested inside those
  // are not found.
  if (content.is<StyledElem>()) {
    const StyledElem& styled = unpack<StyledElem>(content);
    // The chain holds this element's own styles and no outer ones. Styles that do not set the
    // field are skipped, so the result has one entry per styled element that sets it.
    const Property* property = StyleChain(styled.styles).find(RawElem::vtable(), RawElem::kSyntaxesField);
    if (property) out.push_back(RawElem::get_syntaxes(StyleChain(styled.styles)));
    collect(styled.child, out);
  } else if (content.is<SequenceElem>()) {
    for (const Content& child : unpack<SequenceElem>(content).children) collect(child, out);
  }
}

TEST(RawFiles, AFileNamedByTwoRulesIsParsedOnce) {
  Project project(
      "#set raw(syntaxes: \"demo.sublime-syntax\")\n"
      "#[#set raw(syntaxes: \"/raw_load/demo.sublime-syntax\")\n```demo\nkw\n```]\n");
  SourceResult<Module> module = project.run();
  ASSERT_TRUE(module.is_ok()) << module.error()[0].message.str();
  std::vector<RawSyntaxes> rules;
  collect(module.value().content(), rules);
  ASSERT_EQ(rules.size(), 2u);
  ASSERT_EQ(rules[0].derived.size(), 1u);
  ASSERT_EQ(rules[1].derived.size(), 1u);
  // Compares addresses: both rules must refer to the very same parsed grammar, and two equal
  // copies would fail here.
  EXPECT_EQ(&rules[0].derived[0].get(), &rules[1].derived[0].get());
  // Written differently, they stay apart as settings.
  EXPECT_NE(rules[0], rules[1]);
}

}  // namespace raw_load_test
}  // namespace runel
