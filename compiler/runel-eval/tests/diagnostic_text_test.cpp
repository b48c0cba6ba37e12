// The text form of diagnostics: places, hints and trace points.
#include <gtest/gtest.h>

#include <string>

#include "runel/eval/diagnostic_text.h"
#include "runel/eval/memory_world.h"
#include "runel/test_support/worlds.h"

namespace runel {
namespace diagnostic_text_test {

// The global and math scopes can stay empty because these tests only format diagnostics and never
// evaluate the sources.
Library empty_library() {
  return Library(Module::new_(SharedString("global"), Scope::deduplicating()),
                 Module::new_(SharedString("math"), Scope()), test_support::eval_only_routines());
}

TEST(DiagnosticText, PlacesHintsAndTrace) {
  MemoryWorld world(empty_library(), "main.rnl", "= Head\nä *b*");
  FileId other = world.add_source("lib/other.rnl", "x");
  // Registers a file whose lookup fails, so that a span can name a file whose text is not there to
  // count lines and columns in.
  FileId locked = world.add_failure("locked.rnl", FileError::access_denied());
  // The strong text starts at byte 10 but character 3 of its line.
  Span strong = Span::from_raw_range(world.main(), 10, 13);
  Span x = Span::from_raw_range(other, 0, 1);

  // Hints are printed in the order they were added, each on its own line ahead of the trace.
  CompilerDiagnostic error = CompilerDiagnostic::error_at(strong, "broken").and_hint("try this").and_hint("or that");
  error.trace.push(Spanned<TracePoint>(TracePoint{TracePoint::Kind::Call, SharedString("f")}, x));
  // A call without a function name takes the wording "this function call" instead of naming one.
  error.trace.push(Spanned<TracePoint>(TracePoint{TracePoint::Kind::Call, std::nullopt}, strong));
  // A detached span has no place, so this trace line ends without an "at" part.
  error.trace.push(Spanned<TracePoint>(TracePoint{TracePoint::Kind::Show, SharedString("heading")}, Span::detached()));
  // The quotes around the path belong to the stored string; the formatter prints it as it is.
  error.trace.push(Spanned<TracePoint>(TracePoint{TracePoint::Kind::Import, SharedString("\"lib/other.rnl\"")}, x));
  EXPECT_EQ(diagnostic_text(world, error),
            "main.rnl:2:3: error: broken\n"
            "  hint: try this\n"
            "  hint: or that\n"
            "  trace: error occurred in this call of function `f` at lib/other.rnl:1:1\n"
            "  trace: error occurred in this function call at main.rnl:2:3\n"
            "  trace: error occurred while applying show rule to this heading\n"
            "  trace: error occurred while importing \"lib/other.rnl\" at lib/other.rnl:1:1\n");

  struct Case {
    CompilerDiagnostic diagnostic;
    std::string text;
  };
  // A detached diagnostic drops the place prefix altogether. The locked file is tried with a
  // numbered span and with a raw byte range, since both need the text to become line and column.
  const Case cases[] = {
      {CompilerDiagnostic::warning_at(x, "careful"), "lib/other.rnl:1:1: warning: careful\n"},
      {CompilerDiagnostic::error_at(Span::detached(), "nowhere"), "error: nowhere\n"},
      // A place in a file that cannot be read shows only the file.
      {CompilerDiagnostic::error_at(Span::from_number(locked, 2), "hidden"), "locked.rnl: error: hidden\n"},
      {CompilerDiagnostic::error_at(Span::from_raw_range(locked, 0, 1), "hidden"), "locked.rnl: error: hidden\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(diagnostic_text(world, c.diagnostic), c.text);

  // The namer decides how files are called.
  EXPECT_EQ(diagnostic_text(world, CompilerDiagnostic::error_at(x, "e"), [](FileId) { return std::string("F"); }),
            "F:1:1: error: e\n");
}

}  // namespace diagnostic_text_test
}  // namespace runel
