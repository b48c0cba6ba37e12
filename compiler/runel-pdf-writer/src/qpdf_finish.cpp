// Serialising through qpdf's object model and writer. qpdf reports failures by throwing: this file
// is compiled with exceptions, and nothing thrown leaves it; every failure becomes an `Output`
// failure. It is compiled as C++17 and sees the writer only through serialise.h.
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>

#include "serialise.h"

namespace runel::pdf_writer::serial {

namespace {

using QOH = QPDFObjectHandle;

// The text of `write_number` decides the type: a value written without a point, such as 612,
// becomes an integer object, while 0.5 becomes a real that keeps that very text. StructAppender
// writes its numbers through the same function, so both ways of writing the tree give the same
// digits.
QOH real(float v) {
  std::string text;
  write_number(text, v);
  // A whole number stays an integer; parsing the text would cost a tokenizer per number.
  if (text.find('.') == std::string::npos) return QOH::newInteger(std::stoll(text));
  return QOH::newReal(text);
}

// The corners go out in the order given. Callers that hold boxes measured from the top pass
// `height - bottom` before `height - top`, so that the lower corner still comes first.
QOH rect(float x0, float y0, float x1, float y1) {
  QOH a = QOH::newArray();
  for (float v : {x0, y0, x1, y1}) a.appendItem(real(v));
  return a;
}

// Two digits a byte, a line break after every 32 bytes and the `>` that ends ASCIIHexDecode data.
// For 33 bytes that is 66 digits, one break and the end mark: 68 characters, within the 69
// reserved. The decoder skips the breaks as white space.
std::string hex(const uint8_t* bytes, size_t size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(size * 2 + size / 32 + 2);
  for (size_t i = 0; i < size; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
    if (i % 32 == 31) out.push_back('\n');
  }
  out.push_back('>');
  return out;
}

// Files are written on every compile for the preview: zlib's fastest level takes a fifth off the
// export of text-heavy pages for about 6% more bytes. The level is qpdf's process-wide setting,
// and only this writer uses qpdf.
void use_fast_flate() {
  // A function-local static is initialised once, even when several threads arrive together, so the
  // level is set on the first call and later calls cost a check.
  static const bool fast = (Pl_Flate::setCompressionLevel(1), true);
  (void)fast;
}

// Makes the fonts, colour spaces and streams of one document. It holds the QPDF and the input by
// reference, so both must outlive it. The profile colour spaces are made when first asked for and
// then kept, so pages and separations refer to one object instead of each embedding the profile
// again.
class Builder {
 public:
  Builder(QPDF& pdf, const Input& input) : m_pdf(pdf), m_input(input) {}

  // A stream of binary data; ASCII-hex when the file must stay ASCII. Data compressed already is
  // marked so, and the writer keeps it as it is.
  QOH binary_stream(const uint8_t* bytes, size_t size, QOH dict, bool deflated = false) {
    QOH stream;
    if (deflated) {
      stream = QOH::newStream(&m_pdf);
      // Naming the filter tells qpdf that these bytes are in their encoded form already. The
      // caller's keys are then copied one at a time, because replacing the whole dictionary would
      // drop the /Filter just set.
      stream.replaceStreamData(std::string(bytes, bytes + size), QOH::newName("/FlateDecode"), QOH::newNull());
      for (const auto& key : dict.getKeys()) stream.getDict().replaceKey(key, dict.getKey(key));
    } else if (m_input.ascii_compatible) {
      stream = QOH::newStream(&m_pdf, hex(bytes, size));
      // The order matters: `replaceDict` puts the caller's dictionary in place of the stream's
      // own, so a /Filter set before it would be lost and readers would take the hex digits for
      // the data.
      stream.replaceDict(dict);
      stream.getDict().replaceKey("/Filter", QOH::newName("/ASCIIHexDecode"));
    } else {
      // The string is a copy of the bytes. qpdf reads stream data when the file is written, long
      // after this returns, so the stream must not depend on the caller's buffer.
      stream = QOH::newStream(&m_pdf, std::string(bytes, bytes + size));
      for (const auto& key : dict.getKeys()) stream.getDict().replaceKey(key, dict.getKey(key));
    }
    return stream;
  }

  // A stream of text; ASCII-hex like binary data when it holds other bytes and the file must stay
  // ASCII.
  QOH text_stream(std::string data, bool deflated = false) {
    if (deflated)
      return binary_stream(reinterpret_cast<const uint8_t*>(data.data()), data.size(), QOH::newDictionary(), true);
    // One byte of 0x80 or above turns the whole stream to hex; pure ASCII text stays readable as
    // it is, even in a file that must stay ASCII.
    if (m_input.ascii_compatible &&
        std::any_of(data.begin(), data.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
      return binary_stream(reinterpret_cast<const uint8_t*>(data.data()), data.size(), QOH::newDictionary());
    }
    return QOH::newStream(&m_pdf, std::move(data));
  }

  // `n` is the number of colour components and must agree with the profile: the callers pass 1 for
  // gray, 3 for sRGB and 4 for CMYK. The array is made indirect so that everything using the space
  // can share it by reference.
  QOH icc(const std::vector<uint8_t>& profile, int n) {
    QOH dict = QOH::newDictionary();
    dict.replaceKey("/N", QOH::newInteger(n));
    QOH array = QOH::newArray();
    array.appendItem(QOH::newName("/ICCBased"));
    array.appendItem(binary_stream(profile.data(), profile.size(), dict));
    return m_pdf.makeIndirectObject(array);
  }

  QOH gray() {
    if (!m_gray.isInitialized()) m_gray = icc(m_input.gray_profile, 1);
    return m_gray;
  }
  QOH srgb() {
    if (!m_srgb.isInitialized()) m_srgb = icc(m_input.srgb_profile, 3);
    return m_srgb;
  }
  QOH cmyk() {
    // CMYK is the one space whose profile is optional. Without it the device space's plain name is
    // kept in the same handle, so callers need not tell the two cases apart.
    if (!m_cmyk.isInitialized())
      m_cmyk = m_input.cmyk_profile ? icc(*m_input.cmyk_profile, 4) : QOH::newName("/DeviceCMYK");
    return m_cmyk;
  }
  QOH space(Space space) {
    switch (space) {
      case Space::Gray: return gray();
      case Space::Srgb: return srgb();
      case Space::Cmyk: return cmyk();
    }
    // Reached when the value is none of the enumerators; gray needs no optional input.
    return gray();
  }

  // A spot colour with its fallback in a process space. The function runs in a straight line from
  // /C0, no ink, to /C1, full ink. No ink is white, which is 1 in gray and RGB but 0 in CMYK. An
  // sRGB component of 51 gives 0.2 at full tint and 1 + 0.5 * (0.2 - 1) = 0.6 at half tint.
  QOH separation(const Separation& s) {
    size_t n = s.space == Space::Gray ? 1 : s.space == Space::Srgb ? 3 : 4;
    QOH c0 = QOH::newArray(), c1 = QOH::newArray();
    for (size_t i = 0; i < n; ++i) {
      c0.appendItem(QOH::newInteger(s.space == Space::Cmyk ? 0 : 1));
      c1.appendItem(real(static_cast<float>(s.components[i]) / 255.0f));
    }
    QOH fn = QOH::newDictionary();
    fn.replaceKey("/FunctionType", QOH::newInteger(2));
    fn.replaceKey("/Domain", QOH::parse("[0 1]"));
    fn.replaceKey("/C0", c0);
    fn.replaceKey("/C1", c1);
    fn.replaceKey("/N", QOH::newInteger(1));
    QOH array = QOH::newArray();
    array.appendItem(QOH::newName("/Separation"));
    // Names are held without their slash. /All is the name PDF reserves for a tint on every
    // colorant, and the flag selects it whatever `name` holds.
    array.appendItem(QOH::newName(s.all ? std::string("/All") : "/" + s.name));
    array.appendItem(space(s.space));
    array.appendItem(fn);
    return array;
  }

  // Builds a composite font: a Type0 font over one CID font, whose descriptor holds the font
  // program. A CFF font and a TrueType font differ in the file key, the CID font's subtype and the
  // glyph map, so the choices on `f.cff` have to change together.
  QOH font(const Font& f) {
    QOH file_dict = QOH::newDictionary();
    if (f.cff) file_dict.replaceKey("/Subtype", QOH::newName("/OpenType"));
    QOH file = binary_stream(f.file.data(), f.file.size(), file_dict, f.deflated);

    QOH descriptor = QOH::newDictionary();
    descriptor.replaceKey("/Type", QOH::newName("/FontDescriptor"));
    descriptor.replaceKey("/FontName", QOH::newName("/" + f.name));
    // 4 marks the font as symbolic, as its codes follow no standard Latin encoding, and 64 marks
    // it as italic: an italic font gets 68.
    descriptor.replaceKey("/Flags", QOH::newInteger(4 | (f.italic ? 64 : 0)));
    descriptor.replaceKey("/FontBBox", rect(f.bbox[0], f.bbox[1], f.bbox[2], f.bbox[3]));
    descriptor.replaceKey("/ItalicAngle", QOH::newInteger(0));
    descriptor.replaceKey("/Ascent", real(f.ascent));
    descriptor.replaceKey("/Descent", real(f.descent));
    descriptor.replaceKey("/CapHeight", real(f.cap_height));
    descriptor.replaceKey("/StemV", QOH::newInteger(80));
    descriptor.replaceKey(f.cff ? "/FontFile3" : "/FontFile2", file);

    QOH widths = QOH::newArray();
    QOH run;
    // No glyph is expected here yet, so the first one opens a run. Consecutive glyphs share a run:
    // advances 500, 600 and 250 for glyphs 3, 4 and 7 give [3 [500 600] 7 [250]].
    uint32_t next = UINT32_MAX;
    for (const auto& [g, advance] : f.advances) {
      if (g != next) {
        if (run.isInitialized()) widths.appendItem(run);
        widths.appendItem(QOH::newInteger(g));
        run = QOH::newArray();
      }
      run.appendItem(real(advance));
      next = g + 1;
    }
    // The loop stores a run when the next one begins, so the last is still in hand here. With no
    // advances there is none, and /W stays an empty array.
    if (run.isInitialized()) widths.appendItem(run);

    QOH cid = QOH::newDictionary();
    cid.replaceKey("/Type", QOH::newName("/Font"));
    cid.replaceKey("/Subtype", QOH::newName(f.cff ? "/CIDFontType0" : "/CIDFontType2"));
    cid.replaceKey("/BaseFont", QOH::newName("/" + f.name));
    cid.replaceKey("/CIDSystemInfo", QOH::parse("<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"));
    cid.replaceKey("/FontDescriptor", m_pdf.makeIndirectObject(descriptor));
    // A glyph missing from /W gets this default width of zero, so `advances` must list every glyph
    // the pages show.
    cid.replaceKey("/DW", QOH::newInteger(0));
    cid.replaceKey("/W", widths);
    // Identity makes the CID the glyph's index in the TrueType file. The key belongs to
    // CIDFontType2 alone.
    if (!f.cff) cid.replaceKey("/CIDToGIDMap", QOH::newName("/Identity"));

    QOH type0 = QOH::newDictionary();
    type0.replaceKey("/Type", QOH::newName("/Font"));
    type0.replaceKey("/Subtype", QOH::newName("/Type0"));
    type0.replaceKey("/BaseFont", QOH::newName("/" + f.name));
    // Each two-byte code in a content stream is the CID itself. The codes therefore say nothing
    // about characters, and search and copying rely on /ToUnicode.
    type0.replaceKey("/Encoding", QOH::newName("/Identity-H"));
    QOH descendants = QOH::newArray();
    descendants.appendItem(m_pdf.makeIndirectObject(cid));
    type0.replaceKey("/DescendantFonts", descendants);
    type0.replaceKey("/ToUnicode", text_stream(f.to_unicode));
    return m_pdf.makeIndirectObject(type0);
  }

 private:
  QPDF& m_pdf;
  const Input& m_input;
  // Uninitialised until the method of the same name is first called.
  QOH m_gray, m_srgb, m_cmyk;
};

// Version 0 is PDF 1.4 and 4 or above is 2.0. The same scale is used in `write`, where 0 turns on
// the limits of PDF 1.4 and 1 is the first version with object streams.
const char* version_text(uint8_t version) {
  static const char* texts[] = {"1.4", "1.5", "1.6", "1.7", "2.0"};
  return texts[std::min<uint8_t>(version, 4)];
}

// A page without a label gets an empty dictionary, not nothing: a label range runs on until the
// next entry, so the page must end the range before it. Style 2 with prefix "A-" and start 3 gives
// /S /r, /P (A-) and /St 3, which reads as A-iii. Style 0 or one past the table leaves /S out, and
// the label is the prefix alone.
QOH label_dict(const std::optional<Label>& label) {
  QOH dict = QOH::newDictionary();
  if (!label) return dict;
  static const char* styles[] = {nullptr, "/D", "/r", "/R", "/a", "/A"};
  if (label->style != 0 && label->style < std::size(styles)) dict.replaceKey("/S", QOH::newName(styles[label->style]));
  if (!label->prefix.empty()) dict.replaceKey("/P", QOH::newUnicodeString(label->prefix));
  if (label->start) dict.replaceKey("/St", QOH::newInteger(*label->start));
  return dict;
}

// A text string: as it is when every byte reads the same in PDFDocEncoding, else UTF-16BE.
QOH text_string(const std::string& text) {
  // A single byte outside printable ASCII, tab and the line breaks sends the whole string to
  // UTF-16BE. `StructAppender::string` applies the same test, and the two must stay alike for both
  // ways of writing the tree to agree.
  bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return (u >= 0x20 && u < 0x7F) || u == '\t' || u == '\n' || u == '\r';
  });
  return QOH::newString(plain ? text : utf16be(text));
}

// [page /XYZ x y null] in the page's upward space; an uninitialised handle past the pages.
QOH xyz(const std::vector<QOH>& pages, const Input& input, const Point& at) {
  // Callers must test the handle before using it: links and named destinations are then left out,
  // while an outline item is kept without its /Dest.
  if (at.page >= pages.size()) return QOH();
  QOH target = QOH::newArray();
  target.appendItem(pages[at.page]);
  target.appendItem(QOH::newName("/XYZ"));
  target.appendItem(real(at.x));
  // Positions are measured down from the top of the page and PDF measures up from the bottom: y =
  // 100 on a page 842 high becomes 742.
  target.appendItem(real(input.pages[at.page].height - at.y));
  // A null zoom leaves the reader's current magnification alone.
  target.appendItem(QOH::newNull());
  return target;
}

// The limits of PDF 1.4: arrays of 8191 entries, dictionaries of 4095, reals up to 32767.
constexpr size_t kMaxArray = 8191;
constexpr size_t kMaxDictionary = 4095;
constexpr double kMaxReal = 32767;

// Looks through one object and the direct values nested in it. Indirect values are passed over,
// because `write` hands in every object of the file by itself, and following references would go
// round in circles through keys such as /Parent. The explicit stack keeps deep nesting from using
// up the call stack.
std::optional<Output::Limit> object_limit(QOH root) {
  std::vector<QOH> stack{std::move(root)};
  while (!stack.empty()) {
    QOH object = std::move(stack.back());
    stack.pop_back();
    // Reals alone are measured: 32767.5 breaks the limit, while a whole 40000, which `real` stores
    // as an integer, passes.
    if (object.isReal() && std::fabs(object.getNumericValue()) > kMaxReal) return Output::Limit::Number;
    if (object.isArray()) {
      if (static_cast<size_t>(object.getArrayNItems()) > kMaxArray) return Output::Limit::Array;
      for (const QOH& item : object.aitems())
        if (!item.isIndirect()) stack.push_back(item);
    } else if (object.isDictionary() || object.isStream()) {
      // For a stream this covers the dictionary and not the data; the operators of a page go
      // through `content_limit` instead.
      QOH dict = object.isStream() ? object.getDict() : object;
      if (dict.getKeys().size() > kMaxDictionary) return Output::Limit::Dictionary;
      for (const auto& [key, value] : dict.ditems())
        if (!value.isIndirect()) stack.push_back(value);
    }
  }
  return std::nullopt;
}

// Applies the array and number limits to the operators of a page, which qpdf holds as bytes and
// not as objects. It reads them as tokens, so it needs the content in its uncompressed form.
std::optional<Output::Limit> content_limit(const std::string& content) {
  auto input = std::make_shared<BufferInputSource>("content", content);
  QPDFTokenizer tokenizer;
  // Makes the end of the data a token of its own kind instead of an error, so the loop can stop on
  // it.
  tokenizer.allowEOF();
  // The entries of each open array.
  std::vector<size_t> arrays;
  for (;;) {
    // The last argument has a malformed token returned as `tt_bad` instead of thrown; the scan
    // then ends without reporting a limit.
    QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
    auto type = token.getType();
    if (type == QPDFTokenizer::tt_eof || type == QPDFTokenizer::tt_bad) break;
    if (type == QPDFTokenizer::tt_array_close) {
      if (!arrays.empty()) arrays.pop_back();
      continue;
    }
    // Counting comes before opening, so a nested array is one entry of the array around it. In [1
    // [2 3] 4] the outer count goes to 1, then 2 at the inner bracket, then 3, and the inner count
    // reaches 2.
    if (!arrays.empty() && ++arrays.back() > kMaxArray) return Output::Limit::Array;
    if (type == QPDFTokenizer::tt_array_open) arrays.push_back(0);
    if (type == QPDFTokenizer::tt_real && std::fabs(std::atof(token.getValue().c_str())) > kMaxReal)
      return Output::Limit::Number;
  }
  return std::nullopt;
}

Output failure(Output::Failure kind) {
  Output out;
  out.failure = kind;
  return out;
}

Output limit_error(Output::Limit limit) {
  Output out = failure(Output::Failure::Limit);
  out.limit = limit;
  return out;
}

QOH rgb(const std::array<uint8_t, 3>& c) {
  QOH a = QOH::newArray();
  for (uint8_t v : c) a.appendItem(real(static_cast<float>(v) / 255.0f));
  return a;
}

Output tag_failure(Output::Failure kind, std::optional<uint64_t> location) {
  Output out = failure(kind);
  out.location = location;
  return out;
}

// This and `kTreeRoot` are the two highest 32-bit values, set apart from node numbers in the
// plan's vectors. A real node or page number must stay below both.
constexpr uint32_t kUnreached = UINT32_MAX;

// An index past the table means the node has no extras and yields a shared empty record, so
// callers can read the fields without a test. The reference points into the input or at a static,
// so it stays valid as long as the input does.
const StructExtra& extras_of(const Input& input, const StructNode& node) {
  static const StructExtra none;
  return node.extra < input.struct_extras.size() ? input.struct_extras[node.extra] : none;
}
constexpr uint32_t kTreeRoot = UINT32_MAX - 1;

// Where every node of the structure tree hangs, checked once for both ways of writing it.
struct StructPlan {
  // Per node: the parent element's node, `kTreeRoot`, or `kUnreached`.
  std::vector<uint32_t> parent;
  // The elements in the order they were reached, parents first.
  std::vector<uint32_t> order;
  // Per node: the page an element names once for all its marked content, or `kUnreached`.
  std::vector<uint32_t> page;
  // Per page and marked-content number: the owning element's node, `kTreeRoot`, or `kUnreached`.
  std::vector<std::vector<uint32_t>> owners;
};

// Every leaf must name a started sequence, and every node appear once. Elements are visited in
// the order they are reached, so a child listed before its parent is still attached.
std::optional<Output> plan_structure(const Input& input, StructPlan& plan) {
  const std::vector<StructNode>& nodes = input.struct_nodes;
  plan.parent.assign(nodes.size(), kUnreached);
  plan.page.assign(nodes.size(), kUnreached);
  plan.owners.resize(input.pages.size());
  // A page has the numbers 0 to `mcids` - 1, and the length of its list is the bound for checking
  // leaves later. An empty list marks a page without marked content, which gets no entry in the
  // parent tree.
  for (size_t p = 0; p < input.pages.size(); ++p) plan.owners[p].assign(input.pages[p].mcids, kUnreached);
  auto attach = [&](uint32_t parent, const std::vector<uint32_t>& children,
                    std::optional<uint64_t> location) -> std::optional<Output> {
    // Marked content of one page is named by its number alone, the page set once on the element.
    std::optional<uint32_t> page;
    // The tree root is ruled out from the start, since /Pg belongs to structure elements.
    bool one_page = parent != kTreeRoot;
    for (uint32_t c : children) {
      // Numbers out of range are skipped here because the loop below rejects them. Child elements
      // do not count either: they name their own pages.
      if (c >= nodes.size() || !nodes[c].leaf) continue;
      // Leaves on pages 2, 3 and 2 leave `one_page` false for good, though `page` ends at 2 again.
      if (page && *page != nodes[c].page) one_page = false;
      page = nodes[c].page;
    }
    if (one_page && page && *page < input.pages.size()) plan.page[parent] = *page;
    for (uint32_t c : children) {
      // Accepting each node once also keeps the walk finite: a child that points back to an
      // ancestor fails here, so `order` cannot outgrow the list of nodes.
      if (c >= nodes.size() || plan.parent[c] != kUnreached)
        return tag_failure(Output::Failure::DuplicateTagId, location);
      plan.parent[c] = parent;
      const StructNode& n = nodes[c];
      if (!n.leaf) {
        plan.order.push_back(c);
        continue;
      }
      // The page is tested first because it indexes `owners`. A page with three sequences accepts
      // the numbers 0, 1 and 2.
      if (n.page >= input.pages.size() || n.mcid >= plan.owners[n.page].size())
        return tag_failure(Output::Failure::UnknownTagId, location);
      // Two different leaves may still name the same sequence, which can have just one owner in
      // the parent tree.
      if (plan.owners[n.page][n.mcid] != kUnreached) return tag_failure(Output::Failure::DuplicateTagId, location);
      plan.owners[n.page][n.mcid] = parent;
    }
    return std::nullopt;
  };
  if (auto e = attach(kTreeRoot, input.struct_roots, std::nullopt)) return e;
  // `order` grows while it is walked, hence an index: an iterator would not survive the vector's
  // reallocation. Roots [5], where 5 has the element 2 and a leaf as children, give the order 5,
  // 2.
  for (size_t k = 0; k < plan.order.size(); ++k) {
    uint32_t i = plan.order[k];
    if (auto e = attach(i, nodes[i].children, nodes[i].location)) return e;
  }
  return std::nullopt;
}

// The structure tree below /StructTreeRoot, the pages' /StructParents and the parent tree, as
// qpdf objects.
void write_structure(QPDF& pdf, std::vector<QOH>& pages, const Input& input, const StructPlan& plan) {
  // Takes a plan that `plan_structure` accepted and does no checks of its own on child or page
  // numbers. StructAppender writes the same keys as text, so a change to an element's entries has
  // to be made in both.
  const std::vector<StructNode>& nodes = input.struct_nodes;
  QOH root = QOH::newDictionary();
  root.replaceKey("/Type", QOH::newName("/StructTreeRoot"));
  // Made indirect before anything refers to it, so that the elements' /P entries are references
  // and keys set later reach the same object.
  root = pdf.makeIndirectObject(root);

  // Indexed by node number. Leaves keep an uninitialised handle, since marked content is named
  // inside its parent's /K and has no object of its own. All elements are made before any is
  // linked, so that each link finds both ends.
  std::vector<QOH> elems(nodes.size());
  for (uint32_t i : plan.order) {
    const StructNode& n = nodes[i];
    const StructExtra& x = extras_of(input, n);
    QOH e = QOH::newDictionary();
    e.replaceKey("/S", QOH::newName(n.type));
    if (x.alt) e.replaceKey("/Alt", text_string(*x.alt));
    if (n.lang) e.replaceKey("/Lang", text_string(*n.lang));
    QOH layout = QOH::newDictionary();
    if (n.placement_block) layout.replaceKey("/Placement", QOH::newName("/Block"));
    if (x.bbox && x.bbox->first < pages.size()) {
      const auto& b = x.bbox->second;
      float h = input.pages[x.bbox->first].height;
      // The box is held as left, top, right, bottom from the top of the page. On a page 800 high,
      // 10, 20, 110, 70 becomes [10 730 110 780].
      layout.replaceKey("/BBox", rect(b[0], h - b[3], b[2], h - b[1]));
    }
    if (x.line_height) layout.replaceKey("/LineHeight", real(*x.line_height));
    if (x.baseline_shift) layout.replaceKey("/BaselineShift", real(*x.baseline_shift));
    if (x.background_color) layout.replaceKey("/BackgroundColor", rgb(*x.background_color));
    if (x.decoration_type) layout.replaceKey("/TextDecorationType", QOH::newName(*x.decoration_type));
    if (x.decoration_color) layout.replaceKey("/TextDecorationColor", rgb(*x.decoration_color));
    if (x.decoration_thickness) layout.replaceKey("/TextDecorationThickness", real(*x.decoration_thickness));
    QOH attrs = QOH::newArray();
    // The test must come before /O is set, or an element without layout attributes would get an
    // empty /Layout entry.
    if (!layout.getKeys().empty()) {
      layout.replaceKey("/O", QOH::newName("/Layout"));
      attrs.appendItem(layout);
    }
    if (x.list_numbering) {
      QOH list = QOH::newDictionary();
      list.replaceKey("/O", QOH::newName("/List"));
      list.replaceKey("/ListNumbering", QOH::newName(*x.list_numbering));
      attrs.appendItem(list);
    }
    if (attrs.getArrayNItems() == 1)
      e.replaceKey("/A", attrs.getArrayItem(0));
    else if (attrs.getArrayNItems() > 1)
      e.replaceKey("/A", attrs);
    elems[i] = pdf.makeIndirectObject(e);
  }

  auto handle = [&](uint32_t node) { return node == kTreeRoot ? root : elems[node]; };
  auto attach = [&](uint32_t parent, const std::vector<uint32_t>& children) {
    // The handle shares the object it names, so keys set on `target` land in the element or the
    // root itself.
    QOH target = handle(parent);
    bool one_page = parent != kTreeRoot && plan.page[parent] != kUnreached;
    if (one_page) target.replaceKey("/Pg", pages[plan.page[parent]]);
    QOH kids = QOH::newArray();
    for (uint32_t c : children) {
      const StructNode& n = nodes[c];
      if (!n.leaf) {
        elems[c].replaceKey("/P", target);
        kids.appendItem(elems[c]);
        continue;
      }
      // With /Pg on the element, a bare number is enough for a kid. Without it, each kid needs a
      // reference that names its own page.
      if (one_page) {
        kids.appendItem(QOH::newInteger(n.mcid));
        continue;
      }
      QOH mcr = QOH::newDictionary();
      mcr.replaceKey("/Type", QOH::newName("/MCR"));
      mcr.replaceKey("/Pg", pages[n.page]);
      mcr.replaceKey("/MCID", QOH::newInteger(n.mcid));
      kids.appendItem(mcr);
    }
    if (kids.getArrayNItems() == 1)
      target.replaceKey("/K", kids.getArrayItem(0));
    else if (kids.getArrayNItems() > 0)
      target.replaceKey("/K", kids);
  };
  attach(kTreeRoot, input.struct_roots);
  for (uint32_t i : plan.order) attach(i, nodes[i].children);

  QOH nums = QOH::newArray();
  for (size_t p = 0; p < pages.size(); ++p) {
    // Pages without marked content get neither /StructParents nor an entry here. The page index
    // serves as the key in both places, and the rising loop keeps /Nums sorted as a number tree
    // requires.
    if (plan.owners[p].empty()) continue;
    QOH list = QOH::newArray();
    // A sequence no element claims has no parent.
    for (uint32_t owner : plan.owners[p]) list.appendItem(owner == kUnreached ? QOH::newNull() : handle(owner));
    pages[p].replaceKey("/StructParents", QOH::newInteger(static_cast<long long>(p)));
    nums.appendItem(QOH::newInteger(static_cast<long long>(p)));
    nums.appendItem(pdf.makeIndirectObject(list));
  }
  QOH parent_tree = QOH::newDictionary();
  parent_tree.replaceKey("/Nums", nums);
  root.replaceKey("/ParentTree", pdf.makeIndirectObject(parent_tree));
  // One above the highest key a page can have used.
  root.replaceKey("/ParentTreeNextKey", QOH::newInteger(static_cast<long long>(pages.size())));
  if (!input.role_map.empty()) {
    QOH roles = QOH::newDictionary();
    // Both names go in as they are, so they must carry their slash, as the elements' `type` does.
    for (const auto& [from, to] : input.role_map) roles.replaceKey(from, QOH::newName(to));
    root.replaceKey("/RoleMap", roles);
  }
  QOH catalog = pdf.getRoot();
  catalog.replaceKey("/StructTreeRoot", root);
  catalog.replaceKey("/MarkInfo", QOH::parse("<< /Marked true >>"));
}

// The structure tree as text appended to the written file: qpdf spends microseconds on every
// object it holds, and a tagged document has an element for each paragraph. The file gets an
// update section with the elements and the parent tree in object streams, where the tree root
// qpdf wrote as a stand-in is replaced.
class StructAppender {
 public:
  // Input and plan are held by reference and must live until `append` is done. The calls go in a
  // fixed order, once each: `prepare`, then the writer's `write`, then `append`, which needs the
  // numbers qpdf gives out as it writes.
  StructAppender(const Input& input, const StructPlan& plan) : m_input(input), m_plan(plan) {}

  // Before qpdf writes: the stand-in root, /MarkInfo and the pages' /StructParents.
  void prepare(QPDF& pdf, std::vector<QOH>& pages) {
    // The catalogue has to point at this object, or qpdf would not write it and it would have no
    // number for `append` to take over. /StructParents is set now as well, because the update
    // section does not touch the pages.
    m_root = pdf.makeIndirectObject(QOH::parse("<< /Type /StructTreeRoot >>"));
    for (size_t p = 0; p < pages.size(); ++p)
      if (!m_plan.owners[p].empty()) pages[p].replaceKey("/StructParents", QOH::newInteger(static_cast<long long>(p)));
    QOH catalog = pdf.getRoot();
    catalog.replaceKey("/StructTreeRoot", m_root);
    catalog.replaceKey("/MarkInfo", QOH::parse("<< /Marked true >>"));
  }

  void append(QPDF& pdf, QPDFWriter& writer, const std::vector<QOH>& pages, std::vector<uint8_t>& out) {
    std::map<QPDFObjGen, QPDFXRefEntry> written = writer.getWrittenXRefTable();
    // The table is ordered by object number, so its last key is the highest in use and new objects
    // start one above it.
    uint32_t next = written.empty() ? 1 : static_cast<uint32_t>(written.rbegin()->first.getObj()) + 1;
    // qpdf numbers objects anew as it writes, so the handles' own numbers do not hold in the file.
    m_root_number = number_of(writer, m_root);
    for (const QOH& page : pages) m_pages.push_back(number_of(writer, page));
    m_numbers.assign(m_input.struct_nodes.size(), 0);
    uint32_t first = next;
    // Every number is given out before any text is built, because elements refer both up to
    // parents and down to kids. The `begin` calls below must follow this same order, elements and
    // then parent-tree lists: the cross-reference entries carry no numbers and rely on position
    // alone.
    for (uint32_t i : m_plan.order) m_numbers[i] = next++;
    // 0 stands for a page without a list, as new objects are numbered from 1 at the lowest.
    std::vector<uint32_t> arrays(pages.size(), 0);
    for (size_t p = 0; p < pages.size(); ++p)
      if (!m_plan.owners[p].empty()) arrays[p] = next++;

    std::string text;
    // The root must be the first object placed: entry 0 of `m_placed` is written under the root's
    // old number.
    begin(m_root_number);
    root(text, arrays);
    end(text);
    for (uint32_t i : m_plan.order) {
      begin(m_numbers[i]);
      element(text, i);
      end(text);
    }
    for (size_t p = 0; p < pages.size(); ++p) {
      if (!arrays[p]) continue;
      begin(arrays[p]);
      text.push_back('[');
      // A sequence no element claims has no parent.
      for (uint32_t owner : m_plan.owners[p]) {
        if (owner == kUnreached)
          text.append("null ");
        else
          ref(text, owner);
      }
      // Each entry leaves a space behind it, and the bracket takes the place of the last one. The
      // page has at least one entry, so this cannot overwrite the opening bracket.
      text.back() = ']';
      end(text);
    }

    // Both lookups must come before anything is appended, as they read the end of the file qpdf
    // wrote.
    size_t previous = previous_xref(out);
    std::string id = trailer_id(out, previous);
    if (out.empty() || out.back() != '\n') out.push_back('\n');
    // The object streams take the numbers after the objects they hold; the cross-reference
    // stream the last one.
    uint32_t stream_number = next;
    std::vector<size_t> stream_offsets;
    for (const Stream& s : m_streams) {
      stream_offsets.push_back(out.size());
      // An object stream is a header of number and offset pairs followed by the objects. /First is
      // the header's length before compression, from which the offsets count.
      std::string data = deflate_kept(s.offsets + s.body);
      put(out, std::to_string(stream_number++) + " 0 obj\n<< /Type /ObjStm /N " + std::to_string(s.count) +
                   " /First " + std::to_string(s.offsets.size()) + " /Filter /FlateDecode /Length " +
                   std::to_string(data.size()) + " >>\nstream\n");
      put(out, data);
      put(out, "\nendstream\nendobj\n");
    }
    uint32_t xref_number = stream_number;
    size_t xref_offset = out.size();

    // Entries of the root, then of every number from the first new one on.
    std::string entries;
    // One row of seven bytes, as /W [1 4 2] says, with the high byte first. Type 2 gives an object
    // stream's number and a place in it, type 1 a file offset: entry(2, 300, 5) writes 02, 00 00
    // 01 2C, 00 05. The middle field must fit in 32 bits.
    auto entry = [&](uint8_t type, uint64_t field, uint32_t index) {
      entries.push_back(static_cast<char>(type));
      for (int shift = 24; shift >= 0; shift -= 8) entries.push_back(static_cast<char>((field >> shift) & 0xFF));
      entries.push_back(static_cast<char>((index >> 8) & 0xFF));
      entries.push_back(static_cast<char>(index & 0xFF));
    };
    // `m_placed` counts streams from 0, while in the file they are numbered from `next`.
    entry(2, next + m_placed[0].stream, m_placed[0].index);
    for (size_t k = 1; k < m_placed.size(); ++k) entry(2, next + m_placed[k].stream, m_placed[k].index);
    for (size_t offset : stream_offsets) entry(1, offset, 0);
    entry(1, xref_offset, 0);
    std::string data = deflate(entries);
    // /Index names two ranges, the root alone and then all new numbers, and the rows above must
    // match it in order and count. With root 7, first new number 41 and this stream as number 60,
    // it reads [7 1 41 20], and /Size is 61.
    std::string dict = std::to_string(xref_number) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(xref_number + 1) +
                       " /W [1 4 2] /Index [" + std::to_string(m_root_number) + " 1 " + std::to_string(first) + " " +
                       std::to_string(xref_number + 1 - first) + "] /Root " +
                       std::to_string(number_of(writer, pdf.getRoot())) + " 0 R";
    // A reader starts from the newest trailer, so /Root, /Info and /ID have to be repeated here.
    // /Prev leads it back to qpdf's table for all objects not replaced.
    QOH info = pdf.getTrailer().getKey("/Info");
    if (info.isIndirect()) dict += " /Info " + std::to_string(number_of(writer, info)) + " 0 R";
    if (!id.empty()) dict += " /ID " + id;
    dict += " /Prev " + std::to_string(previous) + " /Filter /FlateDecode /Length " + std::to_string(data.size()) +
            " >>\nstream\n";
    put(out, dict);
    put(out, data);
    put(out, "\nendstream\nendobj\nstartxref\n" + std::to_string(xref_offset) + "\n%%EOF\n");
  }

 private:
  // An object's place: its stream and its index there. The root comes first, then the new
  // objects in number order.
  struct Placed {
    // An index into `m_streams`, not an object number.
    uint32_t stream;
    uint32_t index;
  };
  struct Stream {
    std::string offsets;
    std::string body;
    uint32_t count = 0;
  };

  // Meaningful after the writer has run, and for indirect objects it met on the way.
  static uint32_t number_of(QPDFWriter& writer, const QOH& object) {
    return static_cast<uint32_t>(writer.getRenumberedObjGen(object.getObjGen()).getObj());
  }

  static void put(std::vector<uint8_t>& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

  // The object streams mostly hold what the previous document held: the caller may keep them.
  std::string deflate_kept(const std::string& data) const {
    // Without a callback, or when it returns nothing, the data is compressed here.
    if (m_input.deflate)
      if (std::optional<std::string> kept = m_input.deflate(data)) return std::move(*kept);
    return deflate(data);
  }

  static std::string deflate(const std::string& data) {
    Pl_Buffer buffer("structure");
    Pl_Flate flate("structure", &buffer, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // Finishing flushes what the compressor still holds; Pl_Buffer gives out its bytes only after
    // that.
    flate.finish();
    std::shared_ptr<Buffer> bytes = buffer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
  }

  // The offset the last startxref names.
  static size_t previous_xref(const std::vector<uint8_t>& out) {
    std::string_view all(reinterpret_cast<const char*>(out.data()), out.size());
    size_t at = all.rfind("startxref");
    if (at == std::string_view::npos) return 0;
    // 9 is the length of the keyword. The short copy gives `strtoull` an ended string; it skips
    // the line break before the digits and stops at the one after them.
    return std::strtoull(std::string(all.substr(at + 9, 24)).c_str(), nullptr, 10);
  }

  // The /ID array of the cross-reference stream at `xref`, or nothing.
  static std::string trailer_id(const std::vector<uint8_t>& out, size_t xref) {
    // Expects a cross-reference stream, whose dictionary ends at the first "stream". Matches
    // beyond that point are dropped, since they would lie in binary data. qpdf writes the two
    // identifiers as hex strings, so the first closing bracket is the array's own.
    std::string_view all(reinterpret_cast<const char*>(out.data()), out.size());
    if (xref >= all.size()) return "";
    std::string_view tail = all.substr(xref);
    size_t dict_end = tail.find("stream");
    size_t at = tail.find("/ID");
    if (at == std::string_view::npos || at > dict_end) return "";
    size_t open = tail.find('[', at), close = tail.find(']', at);
    if (open == std::string_view::npos || close == std::string_view::npos || close > dict_end) return "";
    return std::string(tail.substr(open, close - open + 1));
  }

  // Objects go into streams of a thousand: each stream costs a compressor of its own.
  void begin(uint32_t number) {
    // The 1001st object opens the second stream, at index 0.
    if (m_streams.empty() || m_streams.back().count == 1000) m_streams.emplace_back();
    Stream& s = m_streams.back();
    m_placed.push_back(Placed{static_cast<uint32_t>(m_streams.size() - 1), s.count});
    integer(s.offsets, number);
    s.offsets.push_back(' ');
    // The object's offset is the length of the body so far, so `end` must add its text before the
    // next `begin`.
    integer(s.offsets, s.body.size());
    s.offsets.push_back(' ');
    ++s.count;
  }
  void end(std::string& text) {
    Stream& s = m_streams.back();
    s.body += text;
    s.body.push_back('\n');
    // Clearing the string lets the next object reuse its memory.
    text.clear();
  }

  // Numbers without std::to_string's temporaries: there are several per element.
  static void integer(std::string& text, uint64_t value) {
    // The largest 64-bit number has 20 digits, so the conversion cannot run out of room.
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    (void)error;
    text.append(digits, end);
  }

  void ref(std::string& text, uint32_t node) {
    integer(text, node == kTreeRoot ? m_root_number : m_numbers[node]);
    // The trailing space is part of the contract here and in `number`: callers that close an array
    // overwrite it with the bracket.
    text += " 0 R ";
  }

  static void number(std::string& text, float v) {
    write_number(text, v);
    text.push_back(' ');
  }

  static void string(std::string& text, const std::string& value) {
    bool plain = std::all_of(value.begin(), value.end(), [](char c) {
      auto u = static_cast<unsigned char>(c);
      return (u >= 0x20 && u < 0x7F) || u == '\t' || u == '\n' || u == '\r';
    });
    if (!plain) {
      static const char digits[] = "0123456789ABCDEF";
      text.push_back('<');
      for (unsigned char c : utf16be(value)) {
        text.push_back(digits[c >> 4]);
        text.push_back(digits[c & 15]);
      }
      text += "> ";
      return;
    }
    text.push_back('(');
    for (char c : value) {
      if (c == '(' || c == ')' || c == '\\') text.push_back('\\');
      // A bare carriage return inside a literal string is read as a line feed, so it is written as
      // an escape.
      if (c == '\r') {
        text += "\\r";
        continue;
      }
      text.push_back(c);
    }
    text += ") ";
  }

  static void rgb(std::string& text, const std::array<uint8_t, 3>& c) {
    text.push_back('[');
    for (uint8_t v : c) number(text, static_cast<float>(v) / 255.0f);
    text.back() = ']';
    text.push_back(' ');
  }

  // The kids: elements by reference, marked content by number, or by reference to its page
  // when the element's content lies on several.
  void kids(std::string& text, uint32_t parent, const std::vector<uint32_t>& children) {
    // Without kids there is no /K at all. One kid stands alone, as in "/K 3 ", and several go into
    // an array, as in "/K [3 4] ".
    if (children.empty()) return;
    bool one_page = parent != kTreeRoot && m_plan.page[parent] != kUnreached;
    text += children.size() == 1 ? "/K " : "/K [";
    for (uint32_t c : children) {
      const StructNode& n = m_input.struct_nodes[c];
      if (!n.leaf) {
        ref(text, c);
      } else if (one_page) {
        integer(text, n.mcid);
        text.push_back(' ');
      } else {
        text += "<< /Type /MCR /Pg ";
        integer(text, m_pages[n.page]);
        text += " 0 R /MCID ";
        integer(text, n.mcid);
        text += " >> ";
      }
    }
    if (children.size() > 1) {
      text.back() = ']';
      text.push_back(' ');
    }
  }

  void root(std::string& text, const std::vector<uint32_t>& arrays) {
    text += "<< /Type /StructTreeRoot ";
    kids(text, kTreeRoot, m_input.struct_roots);
    text += "/ParentTree << /Nums [";
    // The position in `arrays` is the page index, the same key `prepare` set as the page's
    // /StructParents.
    for (size_t p = 0; p < arrays.size(); ++p)
      if (arrays[p]) text += std::to_string(p) + " " + std::to_string(arrays[p]) + " 0 R ";
    text += "] >> /ParentTreeNextKey " + std::to_string(arrays.size());
    if (!m_input.role_map.empty()) {
      text += " /RoleMap << ";
      for (const auto& [from, to] : m_input.role_map) text += from + " " + to + " ";
      text += ">>";
    }
    text += " >>";
  }

  void element(std::string& text, uint32_t i) {
    const StructNode& n = m_input.struct_nodes[i];
    const StructExtra& x = extras_of(m_input, n);
    text += "<< /S ";
    text += n.type;
    text += " /P ";
    ref(text, m_plan.parent[i]);
    if (m_plan.page[i] != kUnreached) {
      text += "/Pg ";
      integer(text, m_pages[m_plan.page[i]]);
      text += " 0 R ";
    }
    kids(text, i, n.children);
    if (x.alt) {
      text += "/Alt ";
      string(text, *x.alt);
    }
    if (n.lang) {
      text += "/Lang ";
      string(text, *n.lang);
    }
    // Built apart from `text`, so that an empty string shows there is nothing to wrap in a /Layout
    // dictionary.
    std::string layout;
    if (n.placement_block) layout += "/Placement /Block ";
    if (x.bbox && x.bbox->first < m_pages.size()) {
      const auto& b = x.bbox->second;
      float h = m_input.pages[x.bbox->first].height;
      layout += "/BBox [";
      for (float v : {b[0], h - b[3], b[2], h - b[1]}) number(layout, v);
      layout.back() = ']';
      layout.push_back(' ');
    }
    if (x.line_height) {
      layout += "/LineHeight ";
      number(layout, *x.line_height);
    }
    if (x.baseline_shift) {
      layout += "/BaselineShift ";
      number(layout, *x.baseline_shift);
    }
    if (x.background_color) {
      layout += "/BackgroundColor ";
      rgb(layout, *x.background_color);
    }
    if (x.decoration_type) layout += "/TextDecorationType " + *x.decoration_type + " ";
    if (x.decoration_color) {
      layout += "/TextDecorationColor ";
      rgb(layout, *x.decoration_color);
    }
    if (x.decoration_thickness) {
      layout += "/TextDecorationThickness ";
      number(layout, *x.decoration_thickness);
    }
    if (!layout.empty()) layout = "<< /O /Layout " + layout + ">>";
    std::string list;
    if (x.list_numbering) list = "<< /O /List /ListNumbering " + *x.list_numbering + " >>";
    if (!layout.empty() && !list.empty())
      text += "/A [" + layout + " " + list + "] ";
    else if (!layout.empty() || !list.empty())
      text += "/A " + layout + list + " ";
    text += ">>";
  }

  const Input& m_input;
  const StructPlan& m_plan;
  QOH m_root;
  uint32_t m_root_number = 0;
  // Per page: its object number in the written file, filled in by `append`.
  std::vector<uint32_t> m_pages;
  // Per node: its new object number; 0 for leaves, which are not objects.
  std::vector<uint32_t> m_numbers;
  std::vector<Stream> m_streams;
  std::vector<Placed> m_placed;
};

// Builds the document from the inside out: shared resources, pages, then what points at pages, and
// last the metadata, limits and writing. Page contents and the XMP text are moved out of the
// input, so the same input cannot be written twice.
Output write(Input& input) {
  QPDF pdf;
  pdf.emptyPDF();
  Builder builder(pdf, input);

  QOH resources = QOH::newDictionary();
  QOH fonts = QOH::newDictionary();
  // The names count from 0 in input order, and the page contents must use the same ones. This
  // holds for /Cs and /Gs below too.
  for (size_t k = 0; k < input.fonts.size(); ++k) fonts.replaceKey("/F" + std::to_string(k), builder.font(input.fonts[k]));
  if (!input.fonts.empty()) resources.replaceKey("/Font", fonts);
  QOH spaces = QOH::newDictionary();
  if (input.gray) spaces.replaceKey("/Cg", builder.gray());
  if (input.srgb) spaces.replaceKey("/Crgb", builder.srgb());
  if (input.cmyk) spaces.replaceKey("/Ccmyk", builder.cmyk());
  for (size_t k = 0; k < input.separations.size(); ++k)
    spaces.replaceKey("/Cs" + std::to_string(k), builder.separation(input.separations[k]));
  if (!spaces.getKeys().empty()) resources.replaceKey("/ColorSpace", spaces);
  if (!input.opacities.empty()) {
    QOH states = QOH::newDictionary();
    for (size_t k = 0; k < input.opacities.size(); ++k) {
      QOH gs = QOH::newDictionary();
      gs.replaceKey("/Type", QOH::newName("/ExtGState"));
      // The first value is the opacity of fills, /ca, and the second that of strokes, /CA.
      gs.replaceKey("/ca", real(input.opacities[k].first));
      gs.replaceKey("/CA", real(input.opacities[k].second));
      states.replaceKey("/Gs" + std::to_string(k), gs);
    }
    resources.replaceKey("/ExtGState", states);
  }
  // One indirect dictionary serves every page.
  resources = pdf.makeIndirectObject(resources);

  std::vector<QOH> pages;
  bool labels = false;
  for (Page& s : input.pages) {
    QOH page = QOH::newDictionary();
    page.replaceKey("/Type", QOH::newName("/Page"));
    page.replaceKey("/MediaBox", rect(0, 0, s.width, s.height));
    if (s.trim_box) {
      const auto& t = *s.trim_box;
      page.replaceKey("/TrimBox", rect(t[0], s.height - t[3], t[2], s.height - t[1]));
    }
    page.replaceKey("/Resources", resources);
    // The check has to come before the content is moved into its stream just below.
    if (input.version == 0)
      if (auto limit = content_limit(s.content)) return limit_error(*limit);
    page.replaceKey("/Contents", builder.text_stream(std::move(s.content), s.deflated));
    // Indirect before it is added, so that the handle kept in `pages` is the very object in the
    // page tree and later keys reach it.
    page = pdf.makeIndirectObject(page);
    pdf.addPage(page, false);
    pages.push_back(page);
    labels = labels || s.label.has_value();
  }

  // Link annotations, once every page exists to point at.
  QOH border = QOH::newArray();
  for (int i = 0; i < 3; ++i) border.appendItem(QOH::newInteger(0));
  for (size_t i = 0; i < input.pages.size(); ++i) {
    const Page& record = input.pages[i];
    if (record.links.empty()) continue;
    float height = record.height;
    QOH annots = QOH::newArray();
    for (const Link& link : record.links) {
      QOH annot = QOH::newDictionary();
      annot.replaceKey("/Type", QOH::newName("/Annot"));
      annot.replaceKey("/Subtype", QOH::newName("/Link"));
      const auto& r = link.rect;
      annot.replaceKey("/Rect", rect(r[0], height - r[3], r[2], height - r[1]));
      annot.replaceKey("/Border", border);
      // 4 is the Print flag, which keeps the annotation when the page is printed.
      annot.replaceKey("/F", QOH::newInteger(4));
      if (link.alt) annot.replaceKey("/Contents", text_string(*link.alt));
      switch (link.kind) {
        case Link::Kind::Uri: {
          QOH action = QOH::newDictionary();
          action.replaceKey("/Type", QOH::newName("/Action"));
          action.replaceKey("/S", QOH::newName("/URI"));
          action.replaceKey("/URI", QOH::newString(link.uri));
          annot.replaceKey("/A", action);
          break;
        }
        case Link::Kind::Xyz: {
          QOH dest = xyz(pages, input, link.at);
          // `continue` goes on with the next link of the page, so a link without a target is left
          // out altogether.
          if (!dest.isInitialized()) continue;
          annot.replaceKey("/Dest", dest);
          break;
        }
        case Link::Kind::Named:
          if (!link.named) continue;
          annot.replaceKey("/Dest", QOH::newString(*link.named));
          break;
      }
      annots.appendItem(pdf.makeIndirectObject(annot));
    }
    pages[i].replaceKey("/Annots", annots);
  }

  // Declared before the appender, which keeps a reference to it.
  StructPlan plan;
  if (input.tagged)
    if (auto error = plan_structure(input, plan)) return *error;
  // Appending needs object streams (PDF 1.5) and a file that may hold binary streams.
  std::optional<StructAppender> appender;
  // `compress` without `pretty` is the setting under which qpdf is told below to make object
  // streams, and so a cross-reference stream, the form `trailer_id` reads. Other tagged files get
  // their tree as qpdf objects.
  if (input.tagged && input.compress && !input.pretty && !input.ascii_compatible && input.version >= 1) {
    appender.emplace(input, plan);
    appender->prepare(pdf, pages);
  } else if (input.tagged) {
    write_structure(pdf, pages, input, plan);
  }

  QOH root = pdf.getRoot();
  if (labels) {
    QOH nums = QOH::newArray();
    for (size_t i = 0; i < input.pages.size(); ++i) {
      nums.appendItem(QOH::newInteger(static_cast<long long>(i)));
      nums.appendItem(label_dict(input.pages[i].label));
    }
    QOH tree = QOH::newDictionary();
    tree.replaceKey("/Nums", nums);
    root.replaceKey("/PageLabels", tree);
  }

  if (!input.dests.empty()) {
    std::vector<const Destination*> dests;
    for (const auto& d : input.dests) dests.push_back(&d);
    // Name trees must be sorted by key. Sorting pointers leaves the input in its own order and
    // brings equal names side by side for the check below.
    std::stable_sort(dests.begin(), dests.end(), [](auto* a, auto* b) { return a->name < b->name; });
    QOH names = QOH::newArray();
    for (size_t i = 0; i < dests.size(); ++i) {
      // Tested before the target is looked up, so a repeated name fails even when its page does
      // not exist.
      if (i > 0 && dests[i]->name == dests[i - 1]->name) return failure(Output::Failure::DuplicateNamedDestination);
      QOH target = xyz(pages, input, dests[i]->at);
      if (!target.isInitialized()) continue;
      names.appendItem(QOH::newString(dests[i]->name));
      names.appendItem(target);
    }
    QOH tree = QOH::newDictionary();
    tree.replaceKey("/Names", names);
    QOH name_dict = QOH::newDictionary();
    name_dict.replaceKey("/Dests", pdf.makeIndirectObject(tree));
    root.replaceKey("/Names", name_dict);
  }

  // The outline: items come parents first, so one pass links siblings and a backward pass counts
  // descendants, without recursion however deep the headings nest.
  const std::vector<OutlineItem>& outline = input.outline;
  if (!outline.empty()) {
    QOH root_item = pdf.makeIndirectObject(QOH::parse("<< /Type /Outlines >>"));
    std::vector<QOH> items;
    items.reserve(outline.size());
    std::vector<QOH> last_child(outline.size() + 1);  // the root's at the end
    std::vector<QOH> first_child(outline.size() + 1);
    for (size_t i = 0; i < outline.size(); ++i) {
      const OutlineItem& o = outline[i];
      // The extra slot at `outline.size()` stands for the root. A parent that does not come
      // earlier counts as the root too, which keeps `items[parent]` within the items made so far.
      size_t parent = o.parent && *o.parent < i ? *o.parent : outline.size();
      QOH item = QOH::newDictionary();
      item.replaceKey("/Title", text_string(o.title));
      item.replaceKey("/Parent", parent == outline.size() ? root_item : items[parent]);
      if (QOH dest = xyz(pages, input, o.at); dest.isInitialized()) item.replaceKey("/Dest", dest);
      item = pdf.makeIndirectObject(item);
      if (last_child[parent].isInitialized()) {
        last_child[parent].replaceKey("/Next", item);
        item.replaceKey("/Prev", last_child[parent]);
      } else {
        first_child[parent] = item;
      }
      last_child[parent] = item;
      items.push_back(item);
    }
    std::vector<long long> descendants(outline.size() + 1, 0);
    // Children come after their parents, so an item's own count is complete when the loop reaches
    // it. With item 1 under 0 and item 2 under 1, the steps give item 1 one descendant, item 0 two
    // and the root three.
    for (size_t i = outline.size(); i-- > 0;) {
      const OutlineItem& o = outline[i];
      size_t parent = o.parent && *o.parent < i ? *o.parent : outline.size();
      descendants[parent] += 1 + descendants[i];
    }
    for (size_t i = 0; i <= outline.size(); ++i) {
      QOH item = i == outline.size() ? root_item : items[i];
      if (!first_child[i].isInitialized()) continue;
      item.replaceKey("/First", first_child[i]);
      item.replaceKey("/Last", last_child[i]);
      // A positive count shows the item open, so it covers descendants at every depth and not just
      // the direct children.
      item.replaceKey("/Count", QOH::newInteger(descendants[i]));
    }
    root.replaceKey("/Outlines", root_item);
  }

  const Input& meta = input;
  QOH info = QOH::newDictionary();
  if (meta.title) info.replaceKey("/Title", text_string(*meta.title));
  if (!meta.authors.empty()) info.replaceKey("/Author", text_string(join_items(meta.authors)));
  if (meta.description) info.replaceKey("/Subject", text_string(*meta.description));
  if (!meta.keywords.empty()) info.replaceKey("/Keywords", text_string(join_items(meta.keywords)));
  if (meta.creator) info.replaceKey("/Creator", text_string(*meta.creator));
  if (meta.creation_date) info.replaceKey("/CreationDate", QOH::newString(*meta.creation_date));
  if (!info.getKeys().empty()) pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(info));
  if (meta.language) root.replaceKey("/Lang", text_string(*meta.language));
  if (meta.right_to_left) root.replaceKey("/ViewerPreferences", QOH::parse("<< /Direction /R2L >>"));
  QOH xmp = builder.text_stream(std::move(input.xmp));
  // Set afterwards, as `text_stream` takes no dictionary from its caller.
  xmp.getDict().replaceKey("/Type", QOH::newName("/Metadata"));
  xmp.getDict().replaceKey("/Subtype", QOH::newName("/XML"));
  root.replaceKey("/Metadata", xmp);

  if (input.version == 0) {
    // Runs when every object exists. The structure tree is among them, since version 0 rules out
    // the appender.
    for (QOH& object : pdf.getAllObjects())
      if (auto limit = object_limit(object)) return limit_error(*limit);
  }

  if (input.document_id) {
    QOH id = QOH::newArray();
    id.appendItem(QOH::newString(*input.document_id));
    id.appendItem(QOH::newString(*input.document_id));
    pdf.getTrailer().replaceKey("/ID", id);
  }

  // Must come before the write, as a compressor takes the level when it is set up.
  use_fast_flate();
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  // The identifier is derived from the contents and not from the clock, so it does not change from
  // run to run on the same input.
  writer.setDeterministicID(true);
  // Forcing the version keeps qpdf from raising it. Below 1.5 qpdf also turns object streams off,
  // whatever mode is set further down.
  writer.forcePDFVersion(version_text(input.version));
  if (input.pretty) {
    writer.setQDFMode(true);
    // Streams keep the filters they came with, such as the hex form of an ASCII file.
    writer.setDecodeLevel(qpdf_dl_none);
  } else if (input.compress) {
    writer.setCompressStreams(true);
    writer.setObjectStreamMode(qpdf_o_generate);
  } else {
    writer.setCompressStreams(false);
    writer.setDecodeLevel(qpdf_dl_none);
  }
  writer.write();
  std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
  const uint8_t* data = buffer->getBuffer();
  Output out;
  out.bytes.assign(data, data + buffer->getSize());
  if (appender) appender->append(pdf, writer, pages, out.bytes);
  return out;
}

}  // namespace

// Failures found by the checks come back from `write` as ordinary results. Exceptions are caught
// here and become `Internal`, with the message as the reason; the second handler takes those not
// derived from std::exception.
Output serialise(Input& input) {
  try {
    return write(input);
  } catch (const std::exception& e) {
    Output out = failure(Output::Failure::Internal);
    out.reason = e.what();
    return out;
  } catch (...) {
    Output out = failure(Output::Failure::Internal);
    out.reason = "unknown failure";
    return out;
  }
}

}  // namespace runel::pdf_writer::serial

namespace runel::pdf_writer {

std::optional<std::string> deflate_stream(std::string_view data) {
  try {
    // Repeated here because this function can run before any document is written. The result is in
    // the zlib format that /FlateDecode names.
    serial::use_fast_flate();
    Pl_Buffer buffer("deflated");
    Pl_Flate flate("deflate", &buffer, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    flate.finish();
    std::shared_ptr<Buffer> bytes = buffer.getBufferSharedPointer();
    if (!bytes) return std::string();
    return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
  } catch (...) {
    // Any failure, lack of memory included, becomes an empty optional, so the caller can tell it
    // from empty data.
    return std::nullopt;
  }
}

}  // namespace runel::pdf_writer
