// Errors of parsing loaded data, and their conversion into diagnostics.
//
// A LoadError is a message plus where inside the data it lies, as far as the reader knows. Data that
// the user can open as text get a diagnostic pointing into the file; anything else names the file
// and the position inside the message instead.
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

// Where inside loaded data an error lies. Wider numbers are stored saturated at 2^32 - 1; readers'
// 1-based lines and columns are made 0-based by the caller.
struct LoadPosition {
  enum class Kind : uint8_t {
    Full = 0,     // a byte range and a line and column
    Range = 1,    // a byte range
    LineCol = 2,  // a line and column
    Unknown = 3,  // the reader said nothing
    Binary = 4,   // nothing, and the data is never shown as text
  };
  Kind kind = Kind::Unknown;
  uint32_t start = 0, end = 0;    // Full, Range
  uint32_t line = 0, column = 0;  // Full, LineCol

  static LoadPosition full(uint64_t start, uint64_t end, uint64_t line, uint64_t column);
  static LoadPosition range(uint64_t start, uint64_t end);
  static LoadPosition line_col(uint64_t line, uint64_t column);
  static LoadPosition unknown() { return {}; }
  static LoadPosition binary() { return {Kind::Binary}; }

  std::optional<LineCol> stored_line_col() const;
  friend bool operator==(const LoadPosition&, const LoadPosition&) = default;
};

struct LoadError {
  SharedString message;
  LoadPosition position;

  // message + " (" + detail + ")"
  static LoadError new_(LoadPosition position, std::string_view message, std::string_view detail);
  static LoadError new_(std::pair<size_t, size_t> byte_range, std::string_view message, std::string_view detail);
  // "failed to convert to string (file is not valid UTF-8)" over the invalid sequence.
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
CompilerDiagnostic load_err_in_text(const LoadedData& data, LoadPosition pos, SharedString message);
// A failed parse of data that cannot be shown as text: reported at the loading call.
CompilerDiagnostic load_err_in_binary(const LoadedData& data, LoadPosition pos, SharedString message);
// What every loader does with a LoadError: binary positions by the binary rule, the others by the
// text rule.
CompilerDiagnostic report_load_error(const LoadedData& data, LoadError error);

}  // namespace diag

}  // namespace runel
