#include "runel/library/load_error.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "runel/syntax/path.h"

namespace runel {

namespace {

uint32_t saturate(uint64_t v) {
  return static_cast<uint32_t>(std::min<uint64_t>(v, std::numeric_limits<uint32_t>::max()));
}

// Drops the last character (a whole UTF-8 sequence) of a message.
std::string_view without_last_char(std::string_view text) {
  if (text.empty()) return text;
  size_t end = text.size() - 1;
  while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) end--;
  return text.substr(0, end);
}

// Load messages end with the ")" of their detail: the position goes inside it.
SharedString with_position(std::string_view message, std::string_view position) {
  return fmt::format("{}{})", without_last_char(message), position);
}

// Whether the reader's own text already names the place, as the JSON and YAML readers' texts do
// (" at line 1 column 7"); a longer number that merely starts with it does not count.
bool names_line_col(std::string_view message, LineCol lc) {
  const std::string said = fmt::format(" at line {} column {}", uint64_t{lc.line} + 1, uint64_t{lc.column} + 1);
  for (size_t at = message.find(said); at != std::string_view::npos; at = message.find(said, at + 1)) {
    const size_t after = at + said.size();
    if (after == message.size() || message[after] < '0' || message[after] > '9') return true;
  }
  return false;
}

// The line suffix, unless the message names that line and column already.
SharedString at_line_col(std::string_view message, LineCol lc) {
  if (names_line_col(message, lc)) return SharedString(message);
  return with_position(message, fmt::format(" at {}:{}", uint64_t{lc.line} + 1, uint64_t{lc.column} + 1));
}

CompilerDiagnostic error_with(DiagSpan span, SharedString message) {
  CompilerDiagnostic diag;
  diag.span = span;
  diag.message = std::move(message);
  diag.severity = Severity::Error;
  return diag;
}

}  // namespace

LineCol LineCol::try_from_byte_pos(size_t pos, std::span<const uint8_t> data) {
  pos = std::min(pos, data.size());
  std::string_view before(reinterpret_cast<const char*>(data.data()), pos);
  size_t line_start = before.rfind('\n');
  size_t line = std::count(before.begin(), before.end(), '\n');
  line_start = line_start == std::string_view::npos ? 0 : line_start + 1;

  // Characters from the line start; each maximal invalid sequence counts as one.
  std::string_view rest = before.substr(line_start);
  uint64_t column = 0;
  while (!rest.empty()) {
    auto valid = validate_utf8(rest);
    size_t good = valid.is_ok() ? rest.size() : valid.error().valid_up_to;
    for (size_t i = 0; i < good; i++) {
      if ((static_cast<uint8_t>(rest[i]) & 0xC0) != 0x80) column++;
    }
    if (valid.is_ok()) break;
    column++;
    rest = rest.substr(good + valid.error().error_len.value_or(rest.size() - good));
  }
  return LineCol{saturate(line), saturate(column)};
}

LoadPosition LoadPosition::full(uint64_t start, uint64_t end, uint64_t line, uint64_t column) {
  return {Kind::Full, saturate(start), saturate(end), saturate(line), saturate(column)};
}

LoadPosition LoadPosition::range(uint64_t start, uint64_t end) { return {Kind::Range, saturate(start), saturate(end)}; }

LoadPosition LoadPosition::line_col(uint64_t line, uint64_t column) {
  return {Kind::LineCol, 0, 0, saturate(line), saturate(column)};
}

std::optional<LineCol> LoadPosition::stored_line_col() const {
  if (kind == Kind::Full || kind == Kind::LineCol) return LineCol{line, column};
  return std::nullopt;
}

LoadError LoadError::new_(LoadPosition position, std::string_view message, std::string_view detail) {
  return LoadError{fmt::format("{} ({})", message, detail), position};
}

LoadError LoadError::new_(std::pair<size_t, size_t> byte_range, std::string_view message, std::string_view detail) {
  return new_(LoadPosition::range(byte_range.first, byte_range.second), message, detail);
}

LoadError LoadError::from_utf8(const Utf8Error& error) {
  size_t end = error.valid_up_to + error.error_len.value_or(0);
  return LoadError{"failed to convert to string (file is not valid UTF-8)",
                   LoadPosition::range(error.valid_up_to, end)};
}

namespace diag {

LoadError format_xml_like_error(std::string_view format, const XmlError& error) {
  std::string detail;
  switch (error.kind) {
    case XmlError::Kind::UnexpectedCloseTag:
      detail = fmt::format("found closing tag '{}' instead of '{}'", error.found.view(), error.expected.view());
      break;
    case XmlError::Kind::UnknownEntity:
      detail = fmt::format("unknown entity '{}'", error.found.view());
      break;
    case XmlError::Kind::DuplicateAttribute:
      detail = fmt::format("duplicate attribute '{}'", error.found.view());
      break;
    case XmlError::Kind::NoRootElement:
      detail = "missing root node";
      break;
    case XmlError::Kind::Other:
      detail = error.text.str();
      break;
  }
  uint64_t line = error.row > 0 ? error.row - 1 : 0;
  uint64_t column = error.column > 0 ? error.column - 1 : 0;
  return LoadError{fmt::format("failed to parse {} ({})", format, detail), LoadPosition::line_col(line, column)};
}

CompilerDiagnostic load_err_in_text(const LoadedData& data, LoadPosition pos, SharedString message) {
  if (pos.kind == LoadPosition::Kind::Binary) return load_err_in_binary(data, pos, std::move(message));
  auto lines = data.data.lines();
  if (lines.is_err()) return load_err_in_binary(data, pos, std::move(message));

  if (data.file) {
    FileId file = *data.file;
    DiagSpan whole = DiagSpan::from_range(file, 0, data.data.size());
    switch (pos.kind) {
      case LoadPosition::Kind::Full:
      case LoadPosition::Kind::Range:
        return error_with(DiagSpan::from_range(file, pos.start, pos.end), std::move(message));
      case LoadPosition::Kind::LineCol:
        if (auto byte = lines.value().line_column_to_byte(pos.line, pos.column)) {
          return error_with(DiagSpan::from_range(file, *byte, *byte), std::move(message));
        }
        return error_with(whole, at_line_col(message, LineCol{pos.line, pos.column}));
      case LoadPosition::Kind::Unknown:
      case LoadPosition::Kind::Binary:
        return error_with(whole, std::move(message));
    }
  }

  DiagSpan at_argument = DiagSpan::from(data.source);
  std::optional<LineCol> lc = pos.stored_line_col();
  if (pos.kind == LoadPosition::Kind::Range) {
    if (auto found = lines.value().byte_to_line_column(pos.start)) {
      lc = LineCol{saturate(found->first), saturate(found->second)};
    }
  }
  if (lc) return error_with(at_argument, at_line_col(message, *lc));
  return error_with(at_argument, std::move(message));
}

CompilerDiagnostic load_err_in_binary(const LoadedData& data, LoadPosition pos, SharedString message) {
  std::optional<LineCol> lc = pos.stored_line_col();
  if (pos.kind == LoadPosition::Kind::Range) lc = LineCol::try_from_byte_pos(pos.start, data.data.as_slice());

  DiagSpan at_argument = DiagSpan::from(data.source);
  if (!data.file) {
    if (lc) return error_with(at_argument, at_line_col(message, *lc));
    return error_with(at_argument, std::move(message));
  }

  const RootedPath& path = data.file->get();
  std::string name;
  if (path.root.is_project()) {
    name = std::string(path.path.get_without_slash());
  } else {
    name = fmt::format("{}{}", path.root.package_spec()->fmt().view(), path.path.get_with_slash());
  }
  std::string position = " in " + name;
  if (lc) position += fmt::format(":{}:{}", uint64_t{lc->line} + 1, uint64_t{lc->column} + 1);
  return error_with(at_argument, with_position(message, position));
}

CompilerDiagnostic report_load_error(const LoadedData& data, LoadError error) {
  if (error.position.kind == LoadPosition::Kind::Binary) {
    return load_err_in_binary(data, error.position, std::move(error.message));
  }
  return load_err_in_text(data, error.position, std::move(error.message));
}

}  // namespace diag

}  // namespace runel
