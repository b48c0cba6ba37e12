// Debug texts of values: developer-facing forms for internal messages and test output. They are
// not the language's representation (`Value::repr`), and what a document shows never uses them.
//
// A DebugFormatter appends to a string it borrows, following the options of one format request:
// the alternate layout (tuples, lists, maps and records one item per line), hexadecimal integers,
// a width with fill and alignment (for the texts that are padded), and a precision (for decimal
// display). Appending to a string cannot fail, so none of these functions does. A formatter
// belongs to one thread; the functions themselves keep no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runel/utils/debug_str.h"

namespace runel {

class Value;
class Decimal;
class Location;

struct DebugOptions {
  enum class Hex : uint8_t { Off, Lower, Upper };
  enum class Align : uint8_t { Left, Center, Right };

  bool alternate = false;
  Hex hex = Hex::Off;
  std::optional<size_t> width = std::nullopt;  // in code points
  Align align = Align::Left;
  char fill = ' ';
  std::optional<uint32_t> precision = std::nullopt;
};

class DebugFormatter {
 public:
  explicit DebugFormatter(std::string& out, DebugOptions options = {}) : m_out(out), m_options(options) {}

  const DebugOptions& options() const { return m_options; }
  bool alternate() const { return m_options.alternate; }

  // Appends `text`; inside an alternate layout every line it starts is indented to the depth.
  void write(std::string_view text);
  // `text` filled out to the width, placed by the alignment.
  void pad(std::string_view text);

  // The bracketing of the tuple, list, map and record forms: `open` writes the opening ("Name(",
  // "[", "{" or "Name {"), each item is written between `item_begin` and `item_end`, and `close`
  // writes the closing, so the formatter places separators and line breaks. A spaced form (a
  // record) keeps a space inside its braces on one line.
  void open(std::string_view opening, bool spaced = false);
  void item_begin();
  void item_end();
  void close(std::string_view closing);

 private:
  std::string& m_out;
  DebugOptions m_options;
  size_t m_depth = 0;
  bool m_line_start = false;
  struct Form {
    bool spaced;
    bool has_items;
  };
  // The open forms, innermost last; they nest as deep as the values do.
  std::vector<Form> m_forms;
};

// The value's debug text.
void debug_value(DebugFormatter& f, const Value& value);
std::string debug_text(const Value& value, const DebugOptions& options = {});

// "Location(" and the lowest 16 bits in decimal, or all 128 bits in the alternate form, then ")".
void debug_location(DebugFormatter& f, Location location);

// The decimal as a document shows it: U+2212 before a negative one, then the plain digits with
// exactly `scale` fractional digits (or the formatter's precision, when it has one).
void display_decimal(DebugFormatter& f, const Decimal& decimal);

}  // namespace runel
