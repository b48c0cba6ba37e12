// Errors of parsing loaded data, and their conversion into diagnostics.
//
// A LoadError is a message plus, optionally, where inside the data it lies. Data that the user can
// open as text get a diagnostic pointing into the file; anything else names the file and the
// position inside the message instead.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "runel/library/diag.h"
#include "runel/library/loading/loaded_data.h"
#include "runel/utils/shared_string.h"
#include "runel/utils/utf8.h"

namespace runel {

// A 0-based line and column (in characters) inside loaded data.
struct LineCol {
  uint32_t line = 0;
  uint32_t column = 0;

  static LineCol try_from_byte_pos(size_t pos, std::span<const uint8_t> data);
  friend bool operator==(const LineCol&, const LineCol&) = default;
};

// Where inside loaded data an error lies. Wider numbers are stored saturated at 2^32 - 1.
struct LoadErrorPos {
  enum class Kind : uint32_t { RangeAndLineCol = 0, Range = 1, LineCol = 2, NoPosition = 3 };
  Kind kind = Kind::NoPosition;
  uint32_t start = 0, end = 0;   // RangeAndLineCol, Range
  uint32_t line = 0, column = 0;  // RangeAndLineCol, LineCol

  static LoadErrorPos range_and_line_col(uint64_t start, uint64_t end, uint64_t line, uint64_t column);
  static LoadErrorPos range(uint64_t start, uint64_t end);
  static LoadErrorPos line_col(uint64_t line, uint64_t column);
  static LoadErrorPos no_position() { return {}; }

  std::optional<LineCol> stored_line_col() const;
  friend bool operator==(const LoadErrorPos&, const LoadErrorPos&) = default;
};

struct LoadError {
  SharedString message;
  // Absent: the error concerns the data as a whole and is reported at the loading call.
  std::optional<LoadErrorPos> pos;

  // message + " (" + detail + ")"
  static LoadError new_(std::optional<LoadErrorPos> pos, std::string_view message, std::string_view detail);
  static LoadError new_(std::pair<size_t, size_t> byte_range, std::string_view message, std::string_view detail);
  static LoadError from_utf8(const Utf8Error& error);

  friend bool operator==(const LoadError&, const LoadError&) = default;
};

// An error of the XML reader, with the names the reader itself does not put into its text.
struct XmlError {
  enum class Kind : uint8_t { UnexpectedCloseTag, UnknownEntity, DuplicateAttribute, NoRootElement, Other };
  Kind kind = Kind::Other;
  SharedString expected;  // UnexpectedCloseTag: the open tag
  SharedString found;     // UnexpectedCloseTag: the closing tag; UnknownEntity, DuplicateAttribute: the name
  SharedString text;      // Other: the reader's text
  uint64_t row = 1, column = 1;  // 1-based
};

namespace diag {

LoadError format_xml_like_error(std::string_view format, const XmlError& error);

// A failed parse of text data: points into the file when the data came from one.
CompilerDiagnostic load_err_in_text(const LoadedData& data, LoadErrorPos pos, SharedString message);
// A failed parse of data that cannot be shown as text: reported at the loading call.
CompilerDiagnostic load_err_in_binary(const LoadedData& data, std::optional<LoadErrorPos> pos, SharedString message);
// What every loader does with a LoadError: the diagnostic it reports.
CompilerDiagnostic report_load_error(const LoadedData& data, LoadError error);

}  // namespace diag

}  // namespace runel
