// tmTheme files: an XML property list read with expat into a small tree, then the theme's name,
// author, global settings and rules.
#include <expat.h>

#include <memory>

#include "runel/highlight/theme.h"

namespace runel::highlighting {

namespace {

// Declared ahead because Node holds a vector of Entry, which std::vector allows while the element
// type is still incomplete.
struct Entry;

// `kind` tells which member counts: `dict` for Dict, `array` for Array, `text` for the other two.
// Other covers elements such as numbers and booleans; they are kept so that each still takes up
// its key in a dict.
struct Node {
  enum class Kind : uint8_t { String, Dict, Array, Other } kind = Kind::Other;
  std::string text;
  std::vector<Entry> dict;
  std::vector<Node> array;

  const Node* get(std::string_view key) const;
};

// A pair type of its own: a pair holding the node would need the node complete inside itself.
struct Entry {
  std::string key;
  Node value;
};

// With duplicate keys the first entry wins. The pointer leads into this node, so it lasts only as
// long as the node stays unchanged.
const Node* Node::get(std::string_view key) const {
  for (const auto& [k, v] : dict) {
    if (k == key) return &v;
  }
  return nullptr;
}

// Builds the tree from expat's callbacks. A container waits on `stack` until its end tag and then
// moves into its parent; a plain value is made at its end tag from the collected text. For
// `<key>a</key><string>b</string>`, the first end tag stores `a` in `keys.back()` and the second
// adds the entry `a` = `b`.
struct Reader {
  XML_Parser parser = nullptr;
  std::vector<Node> stack;  // open containers and values
  std::vector<std::string> keys;  // the pending key of each open dict
  std::string pending_key;
  bool in_plist = false;
  bool seen_root = false;
  std::optional<Node> root;
  std::string text;
  std::optional<Error> error;

  // Keeps the first error only, and stops the parser for good, since XML_FALSE makes the stop
  // final. expat counts lines from 1 and Error from 0.
  void fail(std::string message) {
    if (!error) error = Error{std::move(message), XML_GetCurrentLineNumber(parser) - 1, XML_GetCurrentColumnNumber(parser)};
    XML_StopParser(parser, XML_FALSE);
  }

  // Attaches a completed value to the innermost open container, so a container must be off the
  // stack before it is passed in. Without an open container the value becomes the root, and later
  // ones are dropped.
  void finish_value(Node node) {
    if (stack.empty()) {
      if (!root) root = std::move(node);
      return;
    }
    Node& parent = stack.back();
    if (parent.kind == Node::Kind::Array) {
      parent.array.push_back(std::move(node));
    } else if (parent.kind == Node::Kind::Dict) {
      parent.dict.push_back(Entry{std::move(keys.back()), std::move(node)});
      // Clearing keeps a following value without a key from being stored under this one.
      keys.back().clear();
    }
  }

  static void on_start(void* data, const XML_Char* name, const XML_Char**) {
    auto* r = static_cast<Reader*>(data);
    if (r->error) return;
    std::string_view n(name);
    // Drops the blanks between tags, which expat also reports as text.
    r->text.clear();
    if (!r->seen_root) {
      r->seen_root = true;
      if (n != "plist") return r->fail("the root element is not `plist`");
      r->in_plist = true;
      return;
    }
    if (n == "dict" || n == "array") {
      Node node;
      node.kind = n == "dict" ? Node::Kind::Dict : Node::Kind::Array;
      r->stack.push_back(std::move(node));
      // An array gets a slot too, though it uses no key. This keeps `keys` as long as `stack`, so
      // on_end can pop both without checking the kind.
      r->keys.emplace_back();
    }
  }

  static void on_end(void* data, const XML_Char* name) {
    auto* r = static_cast<Reader*>(data);
    std::string_view n(name);
    // A stopped parser still ends the element it stopped in, which opened nothing.
    if (r->error || n == "plist") return;
    if (n == "dict" || n == "array") {
      if (r->stack.empty()) return;
      Node node = std::move(r->stack.back());
      r->stack.pop_back();
      r->keys.pop_back();
      r->finish_value(std::move(node));
    } else if (n == "key") {
      if (!r->keys.empty()) r->keys.back() = r->text;
    } else {
      Node node;
      node.kind = n == "string" ? Node::Kind::String : Node::Kind::Other;
      node.text = r->text;
      r->finish_value(std::move(node));
    }
    r->text.clear();
  }

  // expat may deliver one text in several calls, at an entity or a line break for instance, so the
  // pieces are appended. `s` is not null-terminated.
  static void on_text(void* data, const XML_Char* s, int len) {
    static_cast<Reader*>(data)->text.append(s, static_cast<size_t>(len));
  }
};

// expat counts columns in bytes; ours count characters.
size_t char_column(std::string_view bytes, size_t line, size_t byte_column) {
  size_t at = 0;
  for (size_t l = 0; l < line && at < bytes.size(); l++) {
    size_t nl = bytes.find('\n', at);
    if (nl == std::string_view::npos) return byte_column;
    at = nl + 1;
  }
  size_t chars = 0;
  for (size_t i = at; i < at + byte_column && i < bytes.size(); i++) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: `é` is C3 A9, where
    // only C3 adds one.
    chars += (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80;
  }
  return chars;
}

// Words are split at blanks, tabs and commas, and unknown ones are ignored. The result always
// holds a value: a text without known words gives 0, an explicit plain style that Theme::resolve
// can choose over a weaker rule's bold.
std::optional<uint8_t> font_style(std::string_view text) {
  uint8_t bits = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of(" \t,", at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    if (word == "bold") bits |= kBold;
    if (word == "underline") bits |= kUnderline;
    if (word == "italic") bits |= kItalic;
    at = end + 1;
  }
  return bits;
}

// Null when the key is missing or its value isn't a string, so callers need not tell the two
// apart. The text still belongs to the tree.
const std::string* string_of(const Node& dict, std::string_view key) {
  const Node* v = dict.get(key);
  return v != nullptr && v->kind == Node::Kind::String ? &v->text : nullptr;
}

std::optional<Rgba> color_of(const Node& dict, std::string_view key) {
  const std::string* text = string_of(dict, key);
  if (text == nullptr) return std::nullopt;
  auto color = parse_color(*text);
  // Themes in the wild hold names and empty strings where colours go: those set nothing.
  if (color.is_err()) return std::nullopt;
  return color.value();
}

}  // namespace

// Parses the whole text in one call, then reads the tree. A broken structure is an error, while a
// rule of the wrong shape is skipped and a bad colour left unset.
Result<Theme, Error> read_tmtheme(std::string_view bytes) {
  Reader r;
  // Frees the parser on every return path below.
  std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate("UTF-8"), XML_ParserFree);
  if (!parser) return Err(Error{"cannot create an XML parser", {}, {}});
  r.parser = parser.get();
  XML_SetUserData(r.parser, &r);
  XML_SetElementHandler(r.parser, Reader::on_start, Reader::on_end);
  XML_SetCharacterDataHandler(r.parser, Reader::on_text);
  // XML_Parse takes its length as an int, so a larger size would not survive the cast.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return Err(Error{"the theme file is too large", {}, {}});
  const XML_Status status = XML_Parse(r.parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
  // Must come before the status check: a stop from a handler also makes XML_Parse fail, and its
  // generic message would hide the real cause.
  if (r.error) return Err(*r.error);
  if (status != XML_STATUS_OK) {
    const size_t line = XML_GetCurrentLineNumber(r.parser) - 1;
    return Err(Error{XML_ErrorString(XML_GetErrorCode(r.parser)), line,
                     char_column(bytes, line, XML_GetCurrentColumnNumber(r.parser))});
  }
  if (!r.root || r.root->kind != Node::Kind::Dict) return Err(Error{"the property list has no dictionary at its root", {}, {}});
  const Node& root = *r.root;
  Theme theme;
  if (const std::string* name = string_of(root, "name")) theme.name = *name;
  if (const std::string* author = string_of(root, "author")) theme.author = *author;
  const Node* settings = root.get("settings");
  if (settings == nullptr || settings->kind != Node::Kind::Array) return Err(Error{"the theme has no `settings` array", {}, {}});
  for (const Node& item : settings->array) {
    if (item.kind != Node::Kind::Dict) continue;
    const Node* values = item.get("settings");
    if (values == nullptr || values->kind != Node::Kind::Dict) continue;
    // A scope that is present but blank is not the theme-wide case: it gives a rule whose selector
    // matches nothing.
    const std::string* scope = string_of(item, "scope");
    if (scope == nullptr) {
      // The rule without a scope holds the theme-wide settings.
      if (auto fg = color_of(*values, "foreground")) theme.foreground = fg;
      if (auto bg = color_of(*values, "background")) theme.background = bg;
      continue;
    }
    ThemeRule rule{RUNEL_TRY(Selector::parse(*scope)), color_of(*values, "foreground"), color_of(*values, "background"),
                   std::nullopt};
    // Without a `fontStyle` the field stays unset, and weaker rules may still supply the style.
    if (const std::string* fs = string_of(*values, "fontStyle")) rule.font_style = font_style(*fs);
    theme.rules.push_back(std::move(rule));
  }
  return theme;
}

}  // namespace runel::highlighting
