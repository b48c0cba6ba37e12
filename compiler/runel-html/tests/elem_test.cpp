// The generic element through the language: its constructor and its errors.
#include <gtest/gtest.h>

#include <string>

#include "html_library.h"
#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/library/foundations/module.h"
#include "runel/library/library_builder.h"

namespace runel::elem_test {
namespace {

using html_test::html_library;

// The repr of the binding `x` after evaluating `text`, or the first error's message.
std::string eval_x(std::string text) {
  // Numbers the files so that each call evaluates its source under a path of its own, such as
  // "/elem0.rnl" and then "/elem1.rnl".
  static int files = 0;
  MemoryWorld world(html_library(), "/elem" + std::to_string(files++) + ".rnl", std::move(text));
  Source main = world.source(world.main()).release_value();
  Sink sink;
  Route route = Route::root();
  TraceTarget target;
  SourceResult<Module> module = eval(world, html_library(), target, sink, route, main);
  // Reports the first error alone, without its hints, so a case can pin just one message.
  if (module.is_err()) return "error: " + module.error()[0].message.str();
  const Binding* binding = module.value().scope().get("x");
  // "unbound" keeps a source that never defined `x` apart from one whose value is empty or none.
  return binding ? binding->value().repr().str() : "unbound";
}

// The tag keeps its case and the attributes keep the order they were given in. A body that was not
// passed counts as absent, so has() is false. A trailing content block fills the one body slot,
// which is why a second block is rejected as an unexpected argument. Empty names and invalid
// characters give different messages.
TEST(HtmlElemFunction, ConstructsFromTagAttributesAndBody) {
  const std::pair<std::string, std::string> cases[] = {
      {"#let x = html.elem(\"div\").tag", "\"div\""},
      {"#let x = html.elem(\"DIV\").tag", "\"DIV\""},
      {"#let x = html.elem(\"p\", attrs: (b: \"1\", a: \"2\")).attrs", "(b: \"1\", a: \"2\")"},
      {"#let x = html.elem(\"p\").has(\"body\")", "false"},
      {"#let x = html.elem(\"p\")[a].body", "[a]"},
      {"#let x = html.elem(\"\")", "error: tag name must not be empty"},
      {"#let x = html.elem(\"a b\")", "error: the character \" \" is not valid in a tag name"},
      {"#let x = html.elem(\"p\", attrs: (a: 1))", "error: expected string, found integer"},
      {"#let x = html.elem(\"p\", attrs: (\"\": \"1\"))", "error: attribute name must not be empty"},
      {"#let x = html.elem(\"p\", attrs: \"a\")", "error: expected dictionary, found string"},
      {"#let x = html.elem(\"p\")[a][b]", "error: unexpected argument"},
      {"#let x = html.elem(\"p\", 1)", "error: unexpected argument"},
      {"#let x = html.elem()", "error: missing argument: tag"},
      {"#let x = html.frame()", "error: missing argument: body"},
  };
  // The source text is streamed as the failure message, since the cases have no names of their
  // own.
  for (const auto& [text, expected] : cases) EXPECT_EQ(eval_x(text), expected) << text;
}

}  // namespace
}  // namespace runel::elem_test
