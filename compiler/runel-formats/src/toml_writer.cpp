/*
 * Collects value events into a tree of nodes and writes it as TOML only in finish, because a
 * table's plain values must come before the headers of its sub-tables, whatever order they arrived
 * in. Events that carry a value end in add, which hangs it into the innermost open container;
 * m_open holds pointers to the open ones, outermost first. Begin and end calls must pair up, and
 * inside a table a key comes before each value. A refused event sets m_error and returns false.
 */
#include "runel/formats/toml_writer.h"

#include <cmath>
#include <utility>

#include "number_text.h"

namespace runel::formats {

// One struct serves all kinds, and only the members that belong to its kind carry meaning. A
// default Node is an empty table, which begin_map relies on.
struct TomlWriter::Node {
  enum class Kind : uint8_t { Bool, Int, Float, String, Array, Table };
  Kind kind = Kind::Table;
  bool boolean = false;
  int64_t integer = 0;
  double floating = 0;
  std::string string;
  std::vector<Node> items;                            // Array
  // A pair of a key and an incomplete Node would not compile everywhere: an entry type of our own.
  struct Entry;
  // Entries keep the order in which they arrived.
  std::vector<Entry> entries;  // Table
  std::string pending_key;     // Table: the key of the value to come
};

struct TomlWriter::Node::Entry {
  std::string first;
  Node second;
};

namespace {

using Node = TomlWriter::Node;
using Kind = Node::Kind;

// Tells whether a key can stand without quotes. The empty key and one such as a.b need them, since
// a bare dot would separate two keys; non-ASCII letters are quoted too.
bool is_bare(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

void write_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '"';
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void write_key(std::string& out, std::string_view key) {
  if (is_bare(key)) {
    out += key;
  } else {
    write_string(out, key);
  }
}

// An empty array does not count: it would produce no [[...]] header at all and its key would be
// lost, so it is written inline as []. An array that mixes tables with other values is written
// inline as well.
bool is_table_array(const Node& node) {
  if (node.kind != Kind::Array || node.items.empty()) return false;
  for (const Node& item : node.items) {
    if (item.kind != Kind::Table) return false;
  }
  return true;
}

// Written in a table's header section: sub-tables and arrays of tables.
bool is_section(const Node& node) { return node.kind == Kind::Table || is_table_array(node); }

// Writes a value to the right of its equals sign. pretty_array spreads only the outermost array
// over several lines; nested values are passed false and stay on one line.
void write_inline(std::string& out, const Node& node, bool pretty_array) {
  switch (node.kind) {
    case Kind::Bool:
      out += node.boolean ? "true" : "false";
      return;
    case Kind::Int:
      append_integer(out, node.integer);
      return;
    case Kind::Float:
      // append_float takes finite values only, so the special ones are spelled out first.
      if (std::isnan(node.floating)) {
        out += "nan";
      } else if (std::isinf(node.floating)) {
        out += node.floating < 0 ? "-inf" : "inf";
      } else {
        append_float(out, node.floating);
      }
      return;
    case Kind::String:
      write_string(out, node.string);
      return;
    case Kind::Array:
      if (pretty_array && !node.items.empty()) {
        out += "[\n";
        for (const Node& item : node.items) {
          out += "    ";
          write_inline(out, item, false);
          // TOML allows the comma after the last array item, so no item needs special treatment.
          out += ",\n";
        }
        out += ']';
        return;
      }
      out += '[';
      for (size_t i = 0; i < node.items.size(); i++) {
        if (i > 0) out += ", ";
        write_inline(out, node.items[i], false);
      }
      out += ']';
      return;
    case Kind::Table:
      if (node.entries.empty()) {
        out += "{}";
        return;
      }
      out += "{ ";
      for (size_t i = 0; i < node.entries.size(); i++) {
        if (i > 0) out += ", ";
        write_key(out, node.entries[i].first);
        out += " = ";
        write_inline(out, node.entries[i].second, false);
      }
      out += " }";
      return;
  }
}

// A blank line sets a header apart from what precedes it, except at the start of the output. The
// path a, b c gives [a."b c"].
void write_header(std::string& out, const std::vector<std::string_view>& path, bool array) {
  if (!out.empty()) out += '\n';
  out += array ? "[[" : "[";
  for (size_t i = 0; i < path.size(); i++) {
    if (i > 0) out += '.';
    write_key(out, path[i]);
  }
  out += array ? "]]\n" : "]\n";
}

// Two passes are needed because a key line belongs to the header above it. The table {x: {y: 1},
// z: 2} comes out as z = 2, then [x], then y = 1; in arrival order, z would end up inside x.
void write_table(std::string& out, const Node& table, std::vector<std::string_view>& path, bool pretty) {
  for (const auto& [key, value] : table.entries) {
    if (is_section(value)) continue;
    write_key(out, key);
    out += " = ";
    write_inline(out, value, pretty);
    out += '\n';
  }
  for (const auto& [key, value] : table.entries) {
    if (!is_section(value)) continue;
    // The path holds views of the keys in the tree, which stays unchanged while it is written.
    path.push_back(key);
    if (value.kind == Kind::Table) {
      write_header(out, path, false);
      write_table(out, value, path, pretty);
    } else {
      for (const Node& item : value.items) {
        // Each item repeats the same [[...]] header, and sub-tables written below it belong to
        // that latest item.
        write_header(out, path, true);
        write_table(out, item, path, pretty);
      }
    }
    path.pop_back();
  }
}

}  // namespace

TomlWriter::TomlWriter() = default;
// Defined here because destroying the tree needs the complete Node, which the header only
// declares.
TomlWriter::~TomlWriter() = default;

bool TomlWriter::refuse(std::string message) {
  m_error = std::move(message);
  return false;
}

// Links a finished value or a newly opened container into the tree. The pointers in m_open stay
// valid because items are only appended to the innermost open container: a vector that holds an
// open node cannot grow until that node is closed.
bool TomlWriter::add(Node node) {
  bool container = node.kind == Kind::Array || node.kind == Kind::Table;
  // Scalars do not count towards the limit. It also bounds how deep the recursion in write_table
  // and write_inline can go.
  if (container && m_open.size() >= kMaxDepth) return refuse("exceeded the nesting limit of 512");
  Node* added;
  if (m_open.empty()) {
    // The root stays set after its end_map, so a second value at the top level is refused.
    if (m_root) return refuse("a document holds one table");
    if (node.kind != Kind::Table) return refuse("a document must be a table");
    m_root = std::make_unique<Node>(std::move(node));
    added = m_root.get();
  } else if (Node* parent = m_open.back(); parent->kind == Kind::Array) {
    parent->items.push_back(std::move(node));
    added = &parent->items.back();
  } else {
    parent->entries.push_back(Node::Entry{std::move(parent->pending_key), std::move(node)});
    added = &parent->entries.back().second;
  }
  if (container) m_open.push_back(added);
  return true;
}

bool TomlWriter::null() {
  // TOML has no null. In a table the member is simply left out, and the next key overwrites the
  // pending one; leaving it out of an array would shift the items behind it, so that is refused.
  if (!m_open.empty() && m_open.back()->kind == Kind::Table) return true;
  return refuse("unsupported none value");
}

bool TomlWriter::boolean(bool value) {
  Node node;
  node.kind = Kind::Bool;
  node.boolean = value;
  return add(std::move(node));
}

bool TomlWriter::signed_int(int64_t value) {
  Node node;
  node.kind = Kind::Int;
  node.integer = value;
  return add(std::move(node));
}

bool TomlWriter::unsigned_int(uint64_t value) {
  // Integers are kept as int64_t: 9223372036854775807 is accepted, one more is refused. The check
  // has to come before the cast, which would turn it negative.
  if (value > uint64_t{INT64_MAX}) return refuse("integer out of range");
  return signed_int(static_cast<int64_t>(value));
}

bool TomlWriter::signed_int128(__int128 value) {
  // Compared at 128 bits, before narrowing could change the value.
  if (value > INT64_MAX || value < INT64_MIN) return refuse("integer out of range");
  return signed_int(static_cast<int64_t>(value));
}

bool TomlWriter::unsigned_int128(unsigned __int128 value) {
  if (value > INT64_MAX) return refuse("integer out of range");
  return signed_int(static_cast<int64_t>(value));
}

bool TomlWriter::float64(double value) {
  Node node;
  node.kind = Kind::Float;
  node.floating = value;
  return add(std::move(node));
}

bool TomlWriter::text(std::string_view value) {
  Node node;
  node.kind = Kind::String;
  node.string = value;
  return add(std::move(node));
}

bool TomlWriter::bytes(std::span<const uint8_t>) { return refuse("unsupported byte string"); }

bool TomlWriter::begin_seq(std::optional<size_t>) {
  Node node;
  node.kind = Kind::Array;
  return add(std::move(node));
}

bool TomlWriter::begin_map(std::optional<size_t>) { return add(Node{}); }

bool TomlWriter::key(std::string_view key) {
  // Needs an open container. The key waits here until add moves it into the entry for the next
  // value.
  m_open.back()->pending_key = key;
  return true;
}

bool TomlWriter::end_seq() {
  // Drops only the pointer; the node itself stays in the tree.
  m_open.pop_back();
  return true;
}

bool TomlWriter::end_map() {
  m_open.pop_back();
  return true;
}

bool TomlWriter::tagged(std::string_view tag) { return refuse("unsupported tagged item " + std::string(tag)); }

Result<std::string, std::string> TomlWriter::finish(bool pretty) const {
  // Fails when no table was begun or a container is still open. Earlier refusals are not looked at
  // here; they show in the event's return value and m_error. The tree is left unchanged, so the
  // call can be repeated with another layout.
  if (!m_root || !m_open.empty()) return Err(std::string("a document must be a table"));
  std::string out;
  std::vector<std::string_view> path;
  write_table(out, *m_root, path, pretty);
  return out;
}

}  // namespace runel::formats
