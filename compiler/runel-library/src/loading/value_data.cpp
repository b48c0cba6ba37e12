/*
 * Converts between values and streams of data events, with explicit stacks in place of recursion.
 * ValueBuilder takes the events: opening a container pushes a frame, closing one pops it, and each
 * finished value goes through `put` into the frame now on top or becomes the result. It also keeps
 * a running size and refuses to go past the limit. serialize_value does the reverse, walking a
 * value and sending events to a writer. In both directions a false return means stop.
 */
#include "runel/library/loading/value_data.h"

#include <utility>
#include <vector>

#include "runel/library/engine/limits.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/content_field.h"
#include "runel/library/foundations/datetime.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/symbol.h"

namespace runel {

// An array or a map being filled; a map's own allocation is made only for maps.
struct ValueBuilder::Frame {
  Array array;
  // Being set is what marks the frame as a map; otherwise values go to the array.
  std::optional<Dict> dict;
  // Waits here between `key` and the value that follows, and is moved out when the entry is
  // inserted.
  Str key;
};

// Defined here and not in the header because Frame is a complete type only from this point on.
ValueBuilder::ValueBuilder() = default;
ValueBuilder::~ValueBuilder() = default;

// Adds to a running total and checks the sum, so many small values count like one large one. A
// text of 5 bytes adds 5 here and then sizeof(Value) in `put`. On failure the limit's message is
// stored and the caller gets false.
bool ValueBuilder::grow(uint64_t bytes) {
  m_made += bytes;
  MessageResult<void> size = limits::check_value_size(m_made);
  if (size.is_ok()) return true;
  m_error = size.error().str();
  return false;
}

bool ValueBuilder::put(Value value) {
  if (!grow(sizeof(Value))) return false;
  // With no container open this is the top-level value.
  if (m_stack.empty()) {
    m_result = std::move(value);
    return true;
  }
  Frame& top = m_stack.back();
  if (top.dict) {
    // Relies on `key` having been called for this entry, since the stored key is moved away here.
    top.dict->insert(std::move(top.key), std::move(value));
  } else {
    top.array.push(std::move(value));
  }
  return true;
}

bool ValueBuilder::null() { return put(Value::none()); }
bool ValueBuilder::boolean(bool value) { return put(Value(value)); }
bool ValueBuilder::signed_int(int64_t value) { return put(Value(value)); }

bool ValueBuilder::unsigned_int(uint64_t value) {
  // 9223372036854775807 stays an integer; one more no longer fits and becomes a float, which may
  // lose low digits.
  if (value <= uint64_t{INT64_MAX}) return put(Value(static_cast<int64_t>(value)));
  return put(Value(static_cast<double>(value)));
}

bool ValueBuilder::signed_int128(__int128 value) {
  // A signed value can miss the range on either side, so both bounds are tested before narrowing.
  if (value >= INT64_MIN && value <= INT64_MAX) return put(Value(static_cast<int64_t>(value)));
  return put(Value(static_cast<double>(value)));
}

bool ValueBuilder::unsigned_int128(unsigned __int128 value) {
  if (value <= INT64_MAX) return put(Value(static_cast<int64_t>(value)));
  return put(Value(static_cast<double>(value)));
}

bool ValueBuilder::float64(double value) { return put(Value(value)); }
// The content is counted before it is copied, so a text over the limit is refused without an
// allocation. `bytes` and `key` do the same.
bool ValueBuilder::text(std::string_view value) { return grow(value.size()) && put(Value(Str(value))); }

bool ValueBuilder::bytes(std::span<const uint8_t> value) {
  return grow(value.size()) && put(Value(Bytes::from_vec(std::vector<uint8_t>(value.begin(), value.end()))));
}

// A stated length of 1000000 reserves room for 4096 items, and the array grows by itself after
// that. The array's own slot is counted only when end_seq puts it.
bool ValueBuilder::begin_seq(std::optional<size_t> len) {
  Frame& frame = m_stack.emplace_back();
  // A length the data states is not trusted beyond what a small file could hold.
  if (len) frame.array.reserve(std::min<size_t>(*len, 4096));
  return true;
}

bool ValueBuilder::end_seq() {
  // The array is moved out before the pop destroys its frame, and the pop comes before `put`, so
  // that `put` finds the parent on top.
  Array array = std::move(m_stack.back().array);
  m_stack.pop_back();
  return put(Value(std::move(array)));
}

bool ValueBuilder::begin_map(std::optional<size_t>) {
  // The dictionary is created at once, so that an empty map is still a map. The stated length is
  // not used.
  m_stack.emplace_back().dict.emplace();
  return true;
}

bool ValueBuilder::key(std::string_view key) {
  if (!grow(key.size())) return false;
  m_stack.back().key = Str(key);
  return true;
}

bool ValueBuilder::end_map() {
  Dict dict = std::move(*m_stack.back().dict);
  m_stack.pop_back();
  // Undoes the detour a date-time takes through a map with a private key. It has to wait until the
  // map is closed, when its entries are known.
  if (std::optional<Datetime> datetime = Datetime::from_toml_dict(dict)) return put(Value(*datetime));
  return put(Value(std::move(dict)));
}

bool ValueBuilder::tagged(std::string_view) {
  // Tagged variants have no counterpart among the values, so reading stops here with this message.
  m_error = "invalid type: enum, expected a Runel value";
  return false;
}

// Moves the result out, so call it once, after the reader has reported success.
Value ValueBuilder::finish() && { return std::move(m_result); }

namespace {

// A container being written: its value (an array or a dictionary) and the next item.
struct WriteFrame {
  // Held by value: the map made for content exists nowhere else and must live until its last entry
  // is written.
  Value container;
  size_t next = 0;
};

// Content as a map: its element's name under "func", then its fields.
Dict content_map(const Content& content) {
  Dict map;
  map.insert(Str("func"), Value(Str(content.elem().name())));
  for (const Dict::Entry& entry : content_fields(content)) map.insert(entry.first, entry.second);
  return map;
}

// A scalar is written at once; a container is opened and pushed.
bool write_one(const Value& value, formats::DataEvents& writer, BytesAs bytes, std::vector<WriteFrame>& stack) {
  switch (value.kind()) {
    case ValueKind::None:
      return writer.null();
    case ValueKind::Bool:
      return writer.boolean(value.as<bool>());
    case ValueKind::Int:
      return writer.signed_int(value.as<int64_t>());
    case ValueKind::Float:
      return writer.float64(value.as<double>());
    case ValueKind::Symbol:
      return writer.text(value.as<Symbol>().get().view());
    case ValueKind::Str:
      return writer.text(value.as<SharedString>().view());
    case ValueKind::Bytes:
      // The caller chooses: raw bytes for a format that can carry them, else their repr as text.
      if (bytes == BytesAs::Bytes) return writer.bytes(value.as<Bytes>().as_slice());
      return writer.text(value.as<Bytes>().repr().view());
    case ValueKind::Content: {
      Dict map = content_map(value.as<Content>());
      // The container is opened before its frame is pushed, so each frame on the stack has had its
      // begin event.
      if (!writer.begin_map(map.size())) return false;
      stack.push_back({Value(std::move(map))});
      return true;
    }
    case ValueKind::Array:
      if (!writer.begin_seq(value.as<Array>().size())) return false;
      stack.push_back({value});
      return true;
    case ValueKind::Dict:
      if (!writer.begin_map(value.as<Dict>().size())) return false;
      stack.push_back({value});
      return true;
    default:
      // Kinds without a data form are written as the text of their repr.
      return writer.text(value.repr().view());
  }
}

}  // namespace

// Walks the value depth first. The array (1, (2,)) gives begin_seq(2), 1, begin_seq(1), 2,
// end_seq, end_seq. It returns false as soon as the writer refuses an event, and the reason then
// lies with the writer.
bool serialize_value(const Value& value, formats::DataEvents& writer, BytesAs bytes) {
  std::vector<WriteFrame> stack;
  if (!write_one(value, writer, bytes, stack)) return false;
  while (!stack.empty()) {
    // No reference into the stack survives write_one, which may grow it.
    size_t top = stack.size() - 1;
    const Value& container = stack[top].container;
    // Advanced before the item is written, so that after a nested container is finished this frame
    // goes on with the following item.
    size_t next = stack[top].next++;
    if (container.kind() == ValueKind::Array) {
      const Array& array = container.as<Array>();
      if (next == array.size()) {
        // The pop ends the life of `container` and `array`, so neither may be used after it.
        stack.pop_back();
        if (!writer.end_seq()) return false;
        continue;
      }
      Value item = array.as_slice()[next];
      if (!write_one(item, writer, bytes, stack)) return false;
    } else {
      const Dict& dict = container.as<Dict>();
      if (next == dict.size()) {
        stack.pop_back();
        if (!writer.end_map()) return false;
        continue;
      }
      const Dict::Entry& entry = dict.entries()[next];
      if (!writer.key(entry.first.view())) return false;
      Value item = entry.second;
      if (!write_one(item, writer, bytes, stack)) return false;
    }
  }
  return true;
}

}  // namespace runel
