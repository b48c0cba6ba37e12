// TomlDocument: a TOML 1.0 document read into one flat vector of nodes.
//
// The document owns every node; callers hold `TomlId` indices, which stay valid as long as the
// document. Tables keep their entries in the order the text first names them, and every node and
// key remembers the byte range it was read from, so readers built on top can point into the text.
// Nothing changes after reading; any thread may read a document.
//
// Reading never recurses deeper than the nesting limit, and the limit also bounds every walk over
// a finished document: nothing deeper than 512 levels (each table and array counting one) is ever
// built. A fault ends the read with one bare message and the byte range it concerns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "runel/utils/result.h"
#include "runel/utils/shared_string.h"

namespace runel {

// Byte offsets into the document text, end exclusive.
struct TomlRange {
  size_t start = 0;
  size_t end = 0;

  friend bool operator==(const TomlRange&, const TomlRange&) = default;
};

// A message in lower case without a final full stop, and where in the text it applies.
struct TomlError {
  SharedString message;
  TomlRange range;
};

// A date, a time or both, with an offset only when both are present.
struct TomlDatetime {
  struct Date {
    uint16_t year = 0;
    uint8_t month = 1;
    uint8_t day = 1;
  };
  struct Time {
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint32_t nanosecond = 0;  // digits past the ninth are dropped
  };
  std::optional<Date> date;
  std::optional<Time> time;
  // Minutes east of UTC; `offset_z` tells "Z" apart from "+00:00".
  std::optional<int16_t> offset;
  bool offset_z = false;

  // The canonical text: "1979-05-27T07:32:00.5Z", "07:32:00", "1979-05-27T00:32:00-07:00".
  SharedString fmt() const;
};

using TomlId = uint32_t;

enum class TomlKind : uint8_t { String, Integer, Float, Boolean, Datetime, Array, Table };

struct TomlEntry {
  SharedString key;
  TomlRange key_range;  // the key's last segment as written, quotes included
  TomlId value;
};

struct TomlNode {
  TomlKind kind = TomlKind::Table;
  // What the text put here: the value, or for a table made by a [header] or a dotted key, the key
  // that made it first.
  TomlRange range;
  SharedString string;
  int64_t integer = 0;
  double floating = 0;
  bool boolean = false;
  TomlDatetime datetime;
  std::vector<TomlId> items;       // an array's values
  std::vector<TomlEntry> entries;  // a table's entries in document order
};

class TomlDocument {
 public:
  static constexpr size_t kMaxDepth = 512;

  static Result<TomlDocument, TomlError> parse(std::string_view text);

  TomlId root() const { return 0; }
  const TomlNode& node(TomlId id) const { return m_nodes[id]; }
  // The number of nodes; ids run from 0 to one below it.
  size_t size() const { return m_nodes.size(); }
  // The entry under `key` of a table; nothing for other kinds or a missing key. Linear in the
  // table's size.
  std::optional<TomlId> find(TomlId table, std::string_view key) const;

  // The value in TOML's inline syntax, keys sorted: `1`, `'text'`, `[ 1, 2 ]`, `{ a = { b = true } }`.
  SharedString fmt_inline(TomlId id) const;

 private:
  friend class TomlParser;
  std::vector<TomlNode> m_nodes;
};

}  // namespace runel
