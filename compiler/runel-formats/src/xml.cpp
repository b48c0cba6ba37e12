/*
 * Parses XML text with expat into a flat list of nodes that refer to each other by index, and
 * finds where an attribute's value sits in the source. read_xml registers the Builder callbacks
 * and feeds the text in. The callbacks append nodes, using a stack of open elements to pick the
 * parent, and the first error they record ends the parse. The byte ranges stored on nodes are
 * offsets into the text that was read, so xml_attr_range has to be given that same text.
 */
#include "runel/formats/xml.h"

#include <expat.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace runel::formats {

namespace {

// expat reports names as "uri|local|prefix" with the separator below.
constexpr char kSep = '\x1F';

// State shared by the expat callbacks during one parse. Expat holds a raw pointer to it, so it
// must stay in place until parsing ends. `text` must be the same bytes that are fed to expat,
// because reported positions index into it.
struct Builder {
  XML_Parser parser = nullptr;
  std::string_view text;
  size_t limit = 0;
  // Receives an element's local name and decides whether its text is kept; null keeps the text of
  // every element.
  bool (*reads_text)(std::string_view) = nullptr;
  XmlDoc doc;
  std::vector<uint32_t> open;  // the stack of open elements
  std::optional<XmlReadError> error;

  // A 1-based row and a 1-based column in characters at the reader's position.
  void place(XmlReadError& e) const {
    e.row = XML_GetCurrentLineNumber(parser);
    uint64_t byte_col = XML_GetCurrentColumnNumber(parser);
    int64_t at = XML_GetCurrentByteIndex(parser);
    uint64_t chars = byte_col;
    // If the byte index is unknown or the column would reach back before the text starts, the
    // reader's own column stands.
    if (at >= 0 && static_cast<uint64_t>(at) <= text.size() && byte_col <= static_cast<uint64_t>(at)) {
      chars = 0;
      for (size_t i = static_cast<size_t>(at) - byte_col; i < static_cast<size_t>(at); i++)
        chars += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    }
    e.column = chars + 1;
  }

  void stop(XmlReadError e) {
    // Only the first error is kept. Its position is taken now, while expat still stands at the
    // event that caused it.
    if (!error) {
      place(e);
      error = std::move(e);
    }
    // Expat may still deliver a few callbacks after a stop, which is why the handlers that add
    // nodes test `error` first.
    XML_StopParser(parser, XML_FALSE);
  }

  // The bytes of the event being reported, within the text.
  ByteRange here() const {
    int64_t at = XML_GetCurrentByteIndex(parser);
    // A negative index means expat has no position; the result is then an empty range at the end
    // of the text.
    size_t start = at < 0 ? text.size() : std::min(static_cast<size_t>(at), text.size());
    size_t count = static_cast<size_t>(std::max(0, XML_GetCurrentByteCount(parser)));
    return {start, std::min(text.size(), start + count)};
  }

  // Adds a node below the innermost open element; false once the limit is passed.
  bool add(XmlNode node) {
    // With a limit of 2, nodes 0 and 1 are stored and the third is refused.
    if (doc.nodes.size() >= limit) {
      XmlReadError e;
      e.text = "nodes limit reached";
      stop(std::move(e));
      return false;
    }
    // The id is the index the node will get from push_back below, so nothing may be appended in
    // between.
    uint32_t id = static_cast<uint32_t>(doc.nodes.size());
    if (open.empty()) doc.top.push_back(id);
    if (!open.empty()) {
      node.parent = open.back();
      // This reference is valid only until the push_back, which may move all nodes; the links are
      // therefore finished first.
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

  // With '|' for the separator, "urn:a|item|p" has a = 5 and b = 10, giving ns "urn:a" and 4
  // characters of local name, "item". A name without a separator has no namespace, and one without
  // a prefix part runs to the end.
  static void split(const XML_Char* full, std::string& ns, std::string& local) {
    std::string_view n(full);
    size_t a = n.find(kSep);
    if (a == std::string_view::npos) {
      ns.clear();
      local = n;
      return;
    }
    ns = n.substr(0, a);
    size_t b = n.find(kSep, a + 1);
    local = n.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1);
  }

  static void on_start(void* data, const XML_Char* name, const XML_Char** atts) {
    auto* b = static_cast<Builder*>(data);
    if (b->error) return;
    if (!b->open.empty() && b->doc.nodes[b->open.back()].is_text()) return;
    XmlNode node;
    node.range = b->here();
    split(name, node.ns, node.name);
    if (node.name.empty()) node.name = "_";
    // Expat passes names and values alternating, ended by a null pointer, hence the step of 2.
    for (size_t i = 0; atts[i] != nullptr; i += 2) {
      std::string ans, local;
      split(atts[i], ans, local);
      // The xlink namespace's href and the plain one mean the same to us.
      node.attrs.emplace_back(std::move(local), atts[i + 1]);
    }
    // Taken before the node is moved away. The element is opened only if it was stored, so `open`
    // holds valid indexes only.
    uint32_t id = static_cast<uint32_t>(b->doc.nodes.size());
    if (b->add(std::move(node))) b->open.push_back(id);
  }

  static void on_end(void* data, const XML_Char*) {
    auto* b = static_cast<Builder*>(data);
    if (b->open.empty()) return;
    // An empty element's end comes with no bytes of its own.
    ByteRange& range = b->doc.nodes[b->open.back()].range;
    // The range so far covers just the start tag. For "<a>hi</a>" it grows from 0..3 to 0..9.
    range.end = std::max(range.end, b->here().end);
    b->open.pop_back();
  }

  static void on_comment(void* data, const XML_Char* text) {
    auto* b = static_cast<Builder*>(data);
    if (b->error) return;
    XmlNode node;
    node.kind = XmlNode::Kind::Comment;
    node.range = b->here();
    node.text = text;
    b->add(std::move(node));
  }

  static void on_instruction(void* data, const XML_Char* target, const XML_Char* text) {
    auto* b = static_cast<Builder*>(data);
    if (b->error) return;
    XmlNode node;
    node.kind = XmlNode::Kind::Instruction;
    node.range = b->here();
    node.name = target;
    node.text = text;
    b->add(std::move(node));
  }

  static void on_text(void* data, const XML_Char* s, int len) {
    auto* b = static_cast<Builder*>(data);
    if (b->error || b->open.empty()) return;
    XmlNode& parent = b->doc.nodes[b->open.back()];
    if (b->reads_text && !b->reads_text(parent.name)) return;
    ByteRange range = b->here();
    // Expat may report one run of text in several pieces, for instance around an entity: "a&amp;b"
    // becomes a single node "a&b". A stored comment or child element in between starts a new text
    // node.
    if (parent.last_child != kNoNode && b->doc.nodes[parent.last_child].is_text()) {
      XmlNode& last = b->doc.nodes[parent.last_child];
      last.text.append(s, static_cast<size_t>(len));
      // The range covers source bytes, so it can be longer than the decoded text. When comments
      // are not reported, it also spans a comment lying between two joined pieces.
      last.range.end = std::max(last.range.end, range.end);
      return;
    }
    XmlNode node;
    node.kind = XmlNode::Kind::Text;
    node.range = range;
    node.text.assign(s, static_cast<size_t>(len));
    b->add(std::move(node));
  }
};

// The tag name at a byte offset: what follows "<" or "</" up to a blank, "/" or ">".
std::string name_at(std::string_view text, int64_t at) {
  if (at < 0 || static_cast<size_t>(at) >= text.size()) return {};
  size_t i = static_cast<size_t>(at);
  while (i < text.size() && (text[i] == '<' || text[i] == '/' || text[i] == '&')) i++;
  // '=' and ';' end the name too, so the scan also serves attributes and entity references:
  // "&foo;" gives "foo".
  size_t end = text.find_first_of(" \t\r\n/>=;", i);
  if (end == std::string_view::npos) end = text.size();
  return std::string(text.substr(i, end - i));
}

}  // namespace

// Scans the start tag again, since nodes do not store attribute positions. The result excludes the
// quotes and covers the raw value, with entities undecoded: for key "b" in `<a b="c">` it is 6..7.
std::optional<ByteRange> xml_attr_range(std::string_view text, const XmlNode& element, std::string_view key) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t end = std::min(element.range.end, text.size());
  size_t i = element.range.start;
  if (element.kind != XmlNode::Kind::Element || i >= end || text[i] != '<') return std::nullopt;
  while (i < end && !blank(text[i]) && text[i] != '>' && text[i] != '/') i++;
  for (;;) {
    while (i < end && blank(text[i])) i++;
    // The element's range runs on to its closing tag, so the scan must stop at the end of the
    // start tag.
    if (i >= end || text[i] == '>' || text[i] == '/') return std::nullopt;
    size_t name = i;
    while (i < end && !blank(text[i]) && text[i] != '=') i++;
    std::string_view qname = text.substr(name, i - name);
    // Namespace declarations are not attributes to the reader.
    bool declaration = qname == "xmlns" || qname.starts_with("xmlns:");
    // Stored attributes carry local names, so key "href" also finds "xlink:href". The declaration
    // test has to come first, as "xmlns:a" would be cut to "a" here.
    if (size_t colon = qname.find(':'); colon != std::string_view::npos) qname.remove_prefix(colon + 1);
    while (i < end && (blank(text[i]) || text[i] == '=')) i++;
    if (i >= end || (text[i] != '"' && text[i] != '\'')) return std::nullopt;
    size_t close = text.find(text[i], i + 1);
    if (close == std::string_view::npos || close >= end) return std::nullopt;
    if (qname == key && !declaration) return ByteRange{i + 1, close};
    // Jumping past the closing quote keeps a '>' or '/' inside a value from ending the scan.
    i = close + 1;
  }
}

Result<XmlDoc, XmlReadError> read_xml(std::string_view text, const XmlOptions& options) {
  // Naming the encoding here overrides the one a document declares. The pointer frees the parser
  // on every return path.
  std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreateNS("UTF-8", kSep), XML_ParserFree);
  if (!parser) {
    XmlReadError e;
    e.text = "cannot create an XML reader";
    return Err(std::move(e));
  }
  Builder b;
  b.parser = parser.get();
  b.text = text;
  // Must be set before parsing, as the default of 0 would refuse the first node.
  b.limit = options.node_limit;
  // Each element, comment and instruction starts at a '<', and at most one text lies before each:
  // room for all at once, as moving the nodes on growth costs more than counting.
  b.doc.nodes.reserve(std::min<size_t>(2 * static_cast<size_t>(std::count(text.begin(), text.end(), '<')) + 1,
                                       std::min<size_t>(options.node_limit, size_t{1} << 24)));
  b.reads_text = options.reads_text;
  XML_SetReturnNSTriplet(b.parser, XML_TRUE);
  XML_SetUserData(b.parser, &b);
  XML_SetElementHandler(b.parser, Builder::on_start, Builder::on_end);
  XML_SetCharacterDataHandler(b.parser, Builder::on_text);
  if (options.comments) {
    XML_SetCommentHandler(b.parser, Builder::on_comment);
    XML_SetProcessingInstructionHandler(b.parser, Builder::on_instruction);
  }
  // Feed in slices: expat takes an int length.
  constexpr size_t kSlice = size_t{1} << 30;
  XML_Status status = XML_STATUS_OK;
  size_t at = 0;
  // The body runs at least once, so empty text still gets a final call and expat can report the
  // lack of a root.
  do {
    size_t n = std::min(kSlice, text.size() - at);
    bool last = at + n == text.size();
    status = XML_Parse(b.parser, text.data() + at, static_cast<int>(n), last ? XML_TRUE : XML_FALSE);
    at += n;
  } while (status == XML_STATUS_OK && at < text.size());
  // Checked before the status, because a stop from a callback also makes XML_Parse fail, with a
  // code that says only that parsing was aborted.
  if (b.error) return Err(std::move(*b.error));
  if (status != XML_STATUS_OK) {
    XmlReadError e;
    XML_Error code = XML_GetErrorCode(b.parser);
    int64_t pos = XML_GetCurrentByteIndex(b.parser);
    switch (code) {
      case XML_ERROR_TAG_MISMATCH:
        e.kind = XmlReadError::Kind::UnexpectedCloseTag;
        e.found = name_at(text, pos);
        // The innermost element still open is the one whose closing tag was due.
        if (!b.open.empty()) e.expected = b.doc.nodes[b.open.back()].name;
        break;
      case XML_ERROR_UNDEFINED_ENTITY:
        e.kind = XmlReadError::Kind::UnknownEntity;
        e.found = name_at(text, pos);
        break;
      case XML_ERROR_DUPLICATE_ATTRIBUTE:
        e.kind = XmlReadError::Kind::DuplicateAttribute;
        e.found = name_at(text, pos);
        break;
      case XML_ERROR_NO_ELEMENTS:
        // expat says the same of an element left open at the end.
        if (b.open.empty()) {
          e.kind = XmlReadError::Kind::NoRootElement;
        } else {
          e.text = "unclosed element '" + b.doc.nodes[b.open.back()].name + "'";
        }
        break;
      default:
        e.text = XML_ErrorString(code);
        break;
    }
    b.place(e);
    return Err(std::move(e));
  }
  if (b.doc.nodes.empty()) {
    XmlReadError e;
    e.kind = XmlReadError::Kind::NoRootElement;
    return Err(std::move(e));
  }
  return std::move(b.doc);
}

}  // namespace runel::formats
