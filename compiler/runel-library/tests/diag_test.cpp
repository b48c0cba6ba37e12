/*
 * Checks how diagnostics are built, extended and handed on: errors and warnings with their hints,
 * hinted strings, the internal-error helpers and the RUNEL_TRY macro. The tests share no state, so
 * each one builds its values and reads them back. The internal-error tests depend on the layout of
 * this source: they compare a reported line with one captured directly above the call.
 */
#include <gtest/gtest.h>

#include "runel/library/diag.h"

namespace runel {
namespace diag_test {

TEST(CompilerDiagnostic, ErrorAtDetachedSpanIsStillAnError) {
  auto diag = CompilerDiagnostic::error_at(Span::detached(), "oops");
  EXPECT_EQ(diag.span, DiagSpan::from(Span::detached()));
  EXPECT_EQ(diag.span.get().kind, DiagSpanTarget::Kind::Detached);
  EXPECT_EQ(diag.severity, Severity::Error);
  EXPECT_EQ(diag.message, "oops");
  EXPECT_TRUE(diag.hints.empty());
  EXPECT_TRUE(diag.trace.empty());

  EXPECT_EQ(CompilerDiagnostic::warning_at(Span::detached(), "careful").severity, Severity::Warning);
  EXPECT_EQ(CompilerDiagnostic::error_at_str(Span::detached(), "copied").message, "copied");
}

TEST(CompilerDiagnostic, HintsKeepCallOrderAndPlaces) {
  Span here = Span::from_number(FileId::from_raw(3), 100);
  auto diag = CompilerDiagnostic::error_at(here, "msg").and_hint("first").and_hint_str("second");
  diag.push_hint_at("third", here);
  diag = std::move(diag).with_hints(SharedVec<SharedString>{"fourth", "fifth"});

  ASSERT_EQ(diag.hints.size(), 5u);
  const char* texts[] = {"first", "second", "third", "fourth", "fifth"};
  for (size_t i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(diag.hints[i].text, texts[i]);
    // Index 2 is the hint pushed with an explicit place. The other four were given none and must
    // compare equal to a detached span.
    EXPECT_EQ(diag.hints[i].span, DiagSpan::from(i == 2 ? here : Span::detached()));
  }
}

TEST(CompilerDiagnostic, HintOnACloneLeavesTheOriginal) {
  auto original = CompilerDiagnostic::error_at(Span::detached(), "msg").and_hint("shared");
  CompilerDiagnostic clone = original;
  // Whatever storage the copy shares with its source, this push must reach only the copy: 1 hint
  // there, 2 here.
  clone.push_hint_at_str("only in the clone", Span::detached());
  EXPECT_EQ(original.hints.size(), 1u);
  EXPECT_EQ(clone.hints.size(), 2u);
}

TEST(HintedString, MessageThenHints) {
  HintedString hinted = HintedString::new_("message").and_hint_str("hint");
  ASSERT_EQ(hinted.items().size(), 2u);
  EXPECT_EQ(hinted.message(), "message");
  ASSERT_EQ(hinted.hints().size(), 1u);
  EXPECT_EQ(hinted.hints()[0], "hint");
}

// "compiler/.../diag_test.cpp:<line>:" of the line after `here`, where the call under test sits.
std::string position_after(SourceLocation here) {
  return "compiler/runel-library/tests/diag_test.cpp:" + std::to_string(here.line + 1) + ":";
}

TEST(InternalError, TextNamesTheCallersPosition) {
  auto here = SourceLocation::current();
  HintedString error = diag::internal_error("thing broke");
  std::string text = error.message().str();
  std::string prefix = "internal error: thing broke (occurred at " + position_after(here);
  EXPECT_EQ(text.substr(0, prefix.size()), prefix);
  EXPECT_EQ(text.back(), ')');
  ASSERT_EQ(error.hints().size(), 1u);
  EXPECT_EQ(error.hints()[0], "please report this as a bug");

  // 18 characters cover "internal error: x" and the space after it, so the position that follows
  // is left out.
  EXPECT_EQ(diag::panic_internal("x").message().view().substr(0, 18), "internal error: x ");
}

TEST(InternalError, AssertBuildsNothingWhenTheConditionHolds) {
  EXPECT_TRUE(diag::assert_internal(true, "never shown").is_ok());
  auto here = SourceLocation::current();
  auto failed = diag::assert_internal(false, "x");
  ASSERT_TRUE(failed.is_err());
  std::string prefix = "internal error: x (occurred at " + position_after(here);
  EXPECT_EQ(failed.error().message().str().substr(0, prefix.size()), prefix);
  EXPECT_EQ(failed.error().hints().size(), 1u);
}

SourceResult<int> add_one(SourceResult<int> in) {
  // On an error the macro returns from add_one at once, so the addition runs only for a success.
  int v = RUNEL_TRY(std::move(in));
  return v + 1;
}

TEST(SourceResult, TryPassesErrorsOutward) {
  EXPECT_EQ(add_one(1).value(), 2);
  Diagnostics errors{CompilerDiagnostic::error_at(Span::detached(), "bad")};
  auto out = add_one(Err(errors));
  ASSERT_TRUE(out.is_err());
  EXPECT_EQ(out.error()[0].message, "bad");
}

}  // namespace diag_test
}  // namespace runel
