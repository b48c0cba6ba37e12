/*
 * Reads TOML in two stages and writes it through a buffering writer. The text is parsed into a
 * document of nodes addressed by id, then `feed` walks that tree from the root and replays it as
 * events into a ValueBuilder. Encoding goes the other way: serialize_value sends events to a
 * TomlWriter, which gives its text only on finish.
 */
#include "loading/mod.h"

#include "runel/formats/toml_writer.h"
#include "runel/library/foundations/datetime.h"
#include "runel/library/loading/value_data.h"
#include "runel/syntax/toml.h"

namespace runel::loading {

namespace {

// The key under which a date-time reaches the value mapping; the mapping knows it too.
constexpr std::string_view kDatetimeKey = "$__toml_private_datetime";

// The document never nests deeper than its reader's limit, so recursing is bounded.
void feed(const TomlDocument& doc, TomlId id, formats::DataEvents& events) {
  const TomlNode& node = doc.node(id);
  switch (node.kind) {
    case TomlKind::String:
      events.text(node.string.view());
      return;
    case TomlKind::Integer:
      events.signed_int(node.integer);
      return;
    case TomlKind::Float:
      events.float64(node.floating);
      return;
    case TomlKind::Boolean:
      events.boolean(node.boolean);
      return;
    case TomlKind::Datetime:
      // The events have no date-time of their own, so it travels as a map with one entry.
      // ValueBuilder::end_map recognizes that map and puts a date-time value in its place.
      events.begin_map(1);
      events.key(kDatetimeKey);
      events.text(node.datetime.fmt().view());
      events.end_map();
      return;
    case TomlKind::Array:
      events.begin_seq(node.items.size());
      for (TomlId item : node.items) feed(doc, item, events);
      events.end_seq();
      return;
    case TomlKind::Table:
      events.begin_map(node.entries.size());
      for (const TomlEntry& entry : node.entries) {
        // The key has to come directly before its value, because the builder holds one pending key
        // per map.
        events.key(entry.key.view());
        feed(doc, entry.value, events);
      }
      events.end_map();
      return;
  }
}

}  // namespace

SourceResult<Dict> parse_toml(const LoadedData& data) {
  // The parser works on text, so invalid UTF-8 is reported here as an error of its own.
  Result<std::string_view, LoadError> text = as_text(data);
  if (text.is_err()) return Err(fail(data, text.release_error()));
  Result<TomlDocument, TomlError> doc = TomlDocument::parse(text.value());
  if (doc.is_err()) {
    const TomlError& e = doc.error();
    // The parser reports a start and an end offset, and both are kept so that the error covers the
    // whole range.
    return Err(fail(data, LoadError::new_(LoadPosition::range(e.range.start, e.range.end), "failed to parse TOML",
                                          e.message.view())));
  }
  // The value builder takes every event the document gives.
  ValueBuilder builder;
  feed(doc.value(), doc.value().root(), builder);
  Value value = std::move(builder).finish();
  return std::move(value).take<Dict>();
}

Result<std::string, std::string> encode_toml(const Dict& value, bool pretty) {
  auto failure = [](std::string_view text) { return "failed to encode value as TOML (" + std::string(text) + ")"; };
  formats::TomlWriter writer;
  // The writer can fail on an event or later in finish, and both failures get the same prefix. The
  // dictionary is wrapped in a Value because that is what serialize_value walks.
  if (!serialize_value(Value(value), writer, BytesAs::Repr)) return Err(failure(writer.error()));
  Result<std::string, std::string> text = writer.finish(pretty);
  if (text.is_err()) return Err(failure(text.error()));
  return text;
}

}  // namespace runel::loading
