/*
 * Checks how a failed load is turned into a diagnostic: where it points and what its message says.
 * Text that decodes and belongs to a file gets a span inside that file; bytes without a file,
 * undecodable text and binary data are reported at the argument, with file name and position
 * worked into the closing parenthesis of the message where known. Positions count from zero inside
 * and from one when shown. The tests call the text and binary reports directly, then the function
 * that picks between them, and last the conversions that feed them.
 */
#include <gtest/gtest.h>

#include "runel/library/load_error.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/path.h"

namespace runel {
namespace load_error_test {

// Takes the path's value without a check, so it must be valid. The result belongs to the project
// root, whose files are named in messages by path alone.
FileId project_file(std::string_view path) {
  return FileId::new_(RootedPath{PathRoot::project(), VirtualPath::new_(path).release_value()});
}

// The same for a file in a package, whose name in messages is preceded by the package's spec.
FileId package_file(std::string_view path) {
  PackageSpec spec{"preview", "pkg", PackageVersion{1, 2, 3}};
  return FileId::new_(RootedPath{PathRoot::package(spec), VirtualPath::new_(path).release_value()});
}

// Where the load call's argument stands in the source; reports that can't point into the loaded
// data fall back to it.
const Span kArgument = Span::from_number(FileId::from_raw(1), 1234);

// Leaving out the file stands for data passed as raw bytes, which has no place of its own to point
// at.
LoadedData data_of(std::string_view text, std::optional<FileId> file) {
  return LoadedData{kArgument, file, Bytes::from_string(text)};
}

// The lines start at bytes 0, 9 and 18 and the text is 29 bytes long; the positions below are
// worked out from this.
constexpr std::string_view kText = "line one\nline two\nline three\n";
const SharedString kMessage = "failed to parse data (unexpected thing)";

TEST(LoadErrText, LineColInAProjectFilePointsAtAnEmptyRange) {
  FileId file = project_file("/data/a.json");
  auto diag = diag::load_err_in_text(data_of(kText, file), LoadPosition::line_col(2, 4), kMessage);
  size_t byte = 18 + 4;  // third line starts at 18
  EXPECT_EQ(diag.span, DiagSpan::from_range(file, byte, byte));
  EXPECT_EQ(diag.message, kMessage);
  EXPECT_EQ(diag.severity, Severity::Error);
}

TEST(LoadErrText, BytesReportAtTheArgumentWithThePosition) {
  auto diag = diag::load_err_in_text(data_of(kText, std::nullopt), LoadPosition::line_col(2, 4), kMessage);
  EXPECT_EQ(diag.span, DiagSpan::from(kArgument));
  // The position goes in before the closing parenthesis, with one added to both numbers: (2, 4) is
  // shown as 3:5.
  EXPECT_EQ(diag.message, "failed to parse data (unexpected thing at 3:5)");

  // A byte range is converted to line and column through the line index.
  auto ranged = diag::load_err_in_text(data_of(kText, std::nullopt), LoadPosition::range(10, 12), kMessage);
  // Byte 10 lies one past the start of the second line at 9, so it is (1, 1) from zero and 2:2 as
  // shown.
  EXPECT_EQ(ranged.message, "failed to parse data (unexpected thing at 2:2)");

  auto none = diag::load_err_in_text(data_of(kText, std::nullopt), LoadPosition::unknown(), kMessage);
  EXPECT_EQ(none.message, kMessage);
}

// Readers that name the place themselves (JSON, YAML) get no second position; another place, or a
// number that only starts like it, still gets the suffix.
TEST(LoadErrText, BytesNameTheirPositionOnce) {
  struct Case {
    const char* message;
    LoadPosition position;
    const char* shown;
  };
  const Case cases[] = {
      {"failed to parse JSON (unexpected '}' at line 3 column 5)", LoadPosition::line_col(2, 4),
       "failed to parse JSON (unexpected '}' at line 3 column 5)"},
      {"failed to parse YAML (found ':' at line 3 column 5, while scanning at line 1 column 1)",
       LoadPosition::full(22, 22, 2, 4),
       "failed to parse YAML (found ':' at line 3 column 5, while scanning at line 1 column 1)"},
      {"failed to parse YAML (found ':' at line 3 column 2, while scanning at line 1 column 1)",
       LoadPosition::full(22, 22, 2, 4),
       "failed to parse YAML (found ':' at line 3 column 2, while scanning at line 1 column 1 at 3:5)"},
      {"failed (bad at line 3 column 50)", LoadPosition::line_col(2, 4), "failed (bad at line 3 column 50 at 3:5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(diag::load_err_in_text(data_of(kText, std::nullopt), c.position, c.message).message, c.shown);
  }
}

TEST(LoadErrText, InvalidUtf8FallsBackToTheBinaryReport) {
  // A single invalid byte at the end makes the whole text undecodable, though the position itself
  // lies in the valid part.
  std::string bad = std::string(kText) + "\xFF";
  FileId file = project_file("/data/bad.json");
  auto diag = diag::load_err_in_text(data_of(bad, file), LoadPosition::line_col(2, 4), kMessage);
  EXPECT_EQ(diag.span, DiagSpan::from(kArgument));
  // The span can't point into the file here, so the message carries both its path, without the
  // leading slash, and the position.
  EXPECT_EQ(diag.message, "failed to parse data (unexpected thing in data/bad.json:3:5)");

  FileId in_package = package_file("/data/bad.json");
  auto pkg = diag::load_err_in_text(data_of(bad, in_package), LoadPosition::line_col(2, 4), kMessage);
  EXPECT_EQ(pkg.message, "failed to parse data (unexpected thing in @preview/pkg:1.2.3/data/bad.json:3:5)");
}

// Falls back to a span over the whole file when the position is unknown or lies outside the text.
TEST(LoadErrText, WholeFileWhenThereIsNoUsablePosition) {
  FileId file = project_file("/data/whole.json");
  auto whole = DiagSpan::from_range(file, 0, kText.size());

  auto none = diag::load_err_in_text(data_of(kText, file), LoadPosition::unknown(), kMessage);
  EXPECT_EQ(none.span, whole);
  EXPECT_EQ(none.message, kMessage);

  auto beyond = diag::load_err_in_text(data_of(kText, file), LoadPosition::line_col(10, 0), kMessage);
  EXPECT_EQ(beyond.span, whole);
  EXPECT_EQ(beyond.message, "failed to parse data (unexpected thing at 11:1)");

  auto ranged = diag::load_err_in_text(data_of(kText, file), LoadPosition::full(3, 5, 0, 3), kMessage);
  // A full position has both a byte range and a line and column; the range wins and gives a span
  // that is not empty.
  EXPECT_EQ(ranged.span, DiagSpan::from_range(file, 3, 5));
}

TEST(LoadErrBinary, WithoutPosition) {
  FileId file = project_file("/img/a.png");
  auto in_file = diag::load_err_in_binary(data_of("\x89PNG", file), LoadPosition::binary(), "failed to decode image (bad)");
  EXPECT_EQ(in_file.span, DiagSpan::from(kArgument));
  EXPECT_EQ(in_file.message, "failed to decode image (bad in img/a.png)");

  auto as_bytes = diag::load_err_in_binary(data_of("\x89PNG", std::nullopt), LoadPosition::binary(), "failed (bad)");
  EXPECT_EQ(as_bytes.message, "failed (bad)");

  // A range position is turned into a line and column by counting.
  auto ranged = diag::load_err_in_binary(data_of("ab\n\xC3\xA9x", std::nullopt), LoadPosition::range(5, 6), "e (d)");
  // Byte 5 is the x. Its line starts at byte 3, and the two bytes before it form one character, so
  // it is (1, 1) from zero and shown as 2:2.
  EXPECT_EQ(ranged.message, "e (d at 2:2)");
}

// The choice depends on the position in the error and not on the data: the same readable text is
// reported in the file for a range but at the argument for a binary position.
TEST(LoadError, ReportPicksTextOrBinary) {
  FileId file = project_file("/data/report.csv");
  auto positioned = diag::report_load_error(data_of(kText, file), LoadError::new_(LoadPosition::range(1, 2), "m", "d"));
  EXPECT_EQ(positioned.span, DiagSpan::from_range(file, 1, 2));
  EXPECT_EQ(positioned.message, "m (d)");

  auto whole = diag::report_load_error(data_of(kText, file), LoadError{"m (d)", LoadPosition::binary()});
  EXPECT_EQ(whole.span, DiagSpan::from(kArgument));
  EXPECT_EQ(whole.message, "m (d in data/report.csv)");

  // Unknown is the text rule's whole file; a binary position given to the text rule still reads
  // as binary.
  auto unknown = diag::report_load_error(data_of(kText, file), LoadError{"m (d)", LoadPosition::unknown()});
  EXPECT_EQ(unknown.span, DiagSpan::from_range(file, 0, kText.size()));
  auto binary = diag::load_err_in_text(data_of(kText, file), LoadPosition::binary(), "m (d)");
  EXPECT_EQ(binary.message, "m (d in data/report.csv)");
}

TEST(LoadError, Constructors) {
  LoadError ranged = LoadError::new_(std::pair<size_t, size_t>{4, 9}, "failed to parse CSV", "bad quote");
  EXPECT_EQ(ranged.message, "failed to parse CSV (bad quote)");
  EXPECT_EQ(ranged.position, LoadPosition::range(4, 9));

  // A start of 2^40 does not fit in 32 bits and is held at the largest value, 4294967295; plain
  // truncation would give 0.
  EXPECT_EQ(LoadPosition::range(uint64_t{1} << 40, 3).start, 4294967295u);

  LoadError utf8 = LoadError::from_utf8(Utf8Error{7, 2});
  EXPECT_EQ(utf8.message, "failed to convert to string (file is not valid UTF-8)");
  // The range runs from the first bad byte over the length of the bad sequence, 7 to 7 + 2 = 9.
  // Without a length, as when the input is cut off, it is empty.
  EXPECT_EQ(utf8.position, LoadPosition::range(7, 9));
  EXPECT_EQ(LoadError::from_utf8(Utf8Error{7, std::nullopt}).position, LoadPosition::range(7, 7));
}

TEST(LoadError, XmlLikeErrors) {
  struct Case {
    XmlError error;
    const char* message;
  } cases[] = {
      {{XmlError::Kind::UnexpectedCloseTag, "a", "b", "", 3, 7}, "failed to parse XML (found closing tag 'b' instead of 'a')"},
      {{XmlError::Kind::UnknownEntity, "", "nbsp", "", 3, 7}, "failed to parse XML (unknown entity 'nbsp')"},
      {{XmlError::Kind::DuplicateAttribute, "", "id", "", 3, 7}, "failed to parse XML (duplicate attribute 'id')"},
      {{XmlError::Kind::NoRootElement, "", "", "", 3, 7}, "failed to parse XML (missing root node)"},
      {{XmlError::Kind::Other, "", "", "syntax error", 3, 7}, "failed to parse XML (syntax error)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    LoadError error = diag::format_xml_like_error("XML", c.error);
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(error.position, LoadPosition::line_col(2, 6));
  }
  // A zero position stays zero, where subtracting one from it would wrap around.
  XmlError at_zero{XmlError::Kind::NoRootElement, "", "", "", 0, 0};
  EXPECT_EQ(diag::format_xml_like_error("SVG", at_zero).position, LoadPosition::line_col(0, 0));
}

// Columns count characters and not bytes, and a position equal to the length of the text is
// allowed.
TEST(LineCol, FromBytePosition) {
  // Borrows the characters without copying, so the text must outlive the span.
  auto bytes = [](std::string_view s) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  };
  struct Case {
    std::string_view text;
    size_t pos;
    LineCol expected;
  } cases[] = {
      {"abc", 0, {0, 0}},
      {"ab\ncd", 3, {1, 0}},
      {"ab\ncd", 5, {1, 2}},
      {"\xC3\xA9x", 2, {0, 1}},       // a two-byte character counts once
      {"a\xFF\xFE" "b", 4, {0, 4}},  // each invalid byte is one character
      {"\xE2\x82", 2, {0, 1}},        // a cut-off sequence is one character
  };
  for (const Case& c : cases) {
    // Escapes the bytes that are not printable, so that a failure names its case legibly.
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(LineCol::try_from_byte_pos(c.pos, bytes(c.text)), c.expected);
  }
}

}  // namespace load_error_test
}  // namespace runel
