#include "visualize/svg/xml.h"

#include <expat.h>

#include <memory>
#include <optional>

namespace runel::svg {

namespace {

// expat reports names as "uri|local|prefix" with the separator below.
constexpr char kSep = '\x1F';

struct Builder {
  XML_Parser parser = nullptr;
  std::string_view text;
  size_t limit = 0;
  bool (*reads_text)(std::string_view) = nullptr;
  XmlDoc doc;
  std::vector<uint32_t> open;  // the stack of open elements
  std::optional<XmlError> error;

  // A 1-based row and a 1-based column in characters at the reader's position.
  void place(XmlError& e) const {
    e.row = XML_GetCurrentLineNumber(parser);
    uint64_t byte_col = XML_GetCurrentColumnNumber(parser);
    int64_t at = XML_GetCurrentByteIndex(parser);
    uint64_t chars = byte_col;
    if (at >= 0 && static_cast<uint64_t>(at) <= text.size() && byte_col <= static_cast<uint64_t>(at)) {
      chars = 0;
      for (size_t i = static_cast<size_t>(at) - byte_col; i < static_cast<size_t>(at); i++)
        chars += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    }
    e.column = chars + 1;
  }

  void stop(XmlError e) {
    if (!error) {
      place(e);
      error = std::move(e);
    }
    XML_StopParser(parser, XML_FALSE);
  }

  // Adds a node below the innermost open element; false once the limit is passed.
  bool add(XmlNode node) {
    if (doc.nodes.size() >= limit) {
      XmlError e;
      e.text = SharedString("nodes limit reached");
      stop(std::move(e));
      return false;
    }
    uint32_t id = static_cast<uint32_t>(doc.nodes.size());
    if (!open.empty()) {
      node.parent = open.back();
      XmlNode& p = doc.nodes[open.back()];
      if (p.last_child == kNoNode) {
        p.first_child = id;
      } else {
        doc.nodes[p.last_child].next = id;
      }
      p.last_child = id;
    }
    doc.nodes.push_back(std::move(node));
    return true;
  }

  // The namespace and the local name of expat's "uri|local|prefix".
  static void split(const XML_Char* full, std::string_view& ns, std::string_view& local) {
    std::string_view n(full);
    size_t a = n.find(kSep);
    if (a == std::string_view::npos) {
      ns = {};
      local = n;
      return;
    }
    ns = n.substr(0, a);
    size_t b = n.find(kSep, a + 1);
    local = n.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1);
  }

  std::string_view intern(std::string_view ns) {
    if (ns.empty()) return {};
    for (const auto& known : doc.namespaces)
      if (*known == ns) return *known;
    doc.namespaces.push_back(std::make_unique<std::string>(ns));
    return *doc.namespaces.back();
  }

  static void on_start(void* data, const XML_Char* name, const XML_Char** atts) {
    auto* b = static_cast<Builder*>(data);
    if (b->error) return;
    if (!b->open.empty() && b->doc.nodes[b->open.back()].is_text()) return;
    XmlNode node;
    std::string_view ns, local;
    split(name, ns, local);
    node.ns = b->intern(ns);
    node.name = local.empty() ? std::string_view("_") : local;
    size_t count = 0;
    while (atts[count] != nullptr) count += 2;
    node.attrs.reserve(count / 2);
    for (size_t i = 0; atts[i] != nullptr; i += 2) {
      // The xlink namespace's href and the plain one mean the same to us.
      split(atts[i], ns, local);
      node.attrs.emplace_back(std::string(local), atts[i + 1]);
    }
    uint32_t id = static_cast<uint32_t>(b->doc.nodes.size());
    if (b->add(std::move(node))) b->open.push_back(id);
  }

  static void on_end(void* data, const XML_Char*) {
    auto* b = static_cast<Builder*>(data);
    if (!b->open.empty()) b->open.pop_back();
  }

  static void on_text(void* data, const XML_Char* s, int len) {
    auto* b = static_cast<Builder*>(data);
    if (b->error || b->open.empty()) return;
    XmlNode& parent = b->doc.nodes[b->open.back()];
    if (b->reads_text && !b->reads_text(parent.name)) return;
    if (parent.last_child != kNoNode && b->doc.nodes[parent.last_child].is_text()) {
      b->doc.nodes[parent.last_child].text.append(s, static_cast<size_t>(len));
      return;
    }
    XmlNode node;
    node.text.assign(s, static_cast<size_t>(len));
    b->add(std::move(node));
  }
};

// The tag name at a byte offset: what follows "<" or "</" up to a blank, "/" or ">".
std::string name_at(std::string_view text, int64_t at) {
  if (at < 0 || static_cast<size_t>(at) >= text.size()) return {};
  size_t i = static_cast<size_t>(at);
  while (i < text.size() && (text[i] == '<' || text[i] == '/' || text[i] == '&')) i++;
  size_t end = text.find_first_of(" \t\r\n/>=;", i);
  if (end == std::string_view::npos) end = text.size();
  return std::string(text.substr(i, end - i));
}

}  // namespace

Result<XmlDoc, XmlError> parse_xml(std::string_view text, size_t node_limit,
                                   bool (*reads_text)(std::string_view name)) {
  std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreateNS("UTF-8", kSep), XML_ParserFree);
  if (!parser) {
    XmlError e;
    e.text = SharedString("cannot create an XML reader");
    return Err(std::move(e));
  }
  Builder b;
  b.parser = parser.get();
  b.text = text;
  b.limit = node_limit;
  b.reads_text = reads_text;
  XML_SetReturnNSTriplet(b.parser, XML_TRUE);
  XML_SetUserData(b.parser, &b);
  XML_SetElementHandler(b.parser, Builder::on_start, Builder::on_end);
  XML_SetCharacterDataHandler(b.parser, Builder::on_text);
  // Feed in slices: expat takes an int length.
  constexpr size_t kSlice = size_t{1} << 30;
  XML_Status status = XML_STATUS_OK;
  size_t at = 0;
  do {
    size_t n = std::min(kSlice, text.size() - at);
    bool last = at + n == text.size();
    status = XML_Parse(b.parser, text.data() + at, static_cast<int>(n), last ? XML_TRUE : XML_FALSE);
    at += n;
  } while (status == XML_STATUS_OK && at < text.size());
  if (b.error) return Err(std::move(*b.error));
  if (status != XML_STATUS_OK) {
    XmlError e;
    XML_Error code = XML_GetErrorCode(b.parser);
    int64_t pos = XML_GetCurrentByteIndex(b.parser);
    switch (code) {
      case XML_ERROR_TAG_MISMATCH:
        e.kind = XmlError::Kind::UnexpectedCloseTag;
        e.found = SharedString(name_at(text, pos));
        if (!b.open.empty()) {
          const XmlNode& open = b.doc.nodes[b.open.back()];
          e.expected = SharedString(open.name);
        }
        break;
      case XML_ERROR_UNDEFINED_ENTITY:
        e.kind = XmlError::Kind::UnknownEntity;
        e.found = SharedString(name_at(text, pos));
        break;
      case XML_ERROR_DUPLICATE_ATTRIBUTE:
        e.kind = XmlError::Kind::DuplicateAttribute;
        e.found = SharedString(name_at(text, pos));
        break;
      case XML_ERROR_NO_ELEMENTS:
        e.kind = XmlError::Kind::NoRootElement;
        break;
      default:
        e.text = SharedString(XML_ErrorString(code));
        break;
    }
    b.place(e);
    return Err(std::move(e));
  }
  if (b.doc.nodes.empty()) {
    XmlError e;
    e.kind = XmlError::Kind::NoRootElement;
    return Err(std::move(e));
  }
  return std::move(b.doc);
}

}  // namespace runel::svg
