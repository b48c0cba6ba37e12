// Finishing a document: what needs the writer's own types (subsetting the fonts, the ToUnicode
// maps, the XMP packet) happens here, and the plain result goes to the qpdf serialiser.
#include <algorithm>
#include <cstdlib>
#include <fmt/format.h>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <span>

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_group.h>

#include "runel/memo/cache.h"
#include "runel/memo/release.h"
#include "runel/utils/hash.h"
#include "runel/utils/populate.h"
#include "serialise.h"
#include "state.h"

namespace runel::pdf_writer {

std::string join_items(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
  return out;
}

Result<std::string, std::string> deflate_stream(std::string_view data) {
  serial::Compressed out = serial::compress(data);
  if (out.failure) return Err(std::move(*out.failure));
  return std::move(out.bytes);
}

namespace {

std::string to_unicode(const FontUse& use) {
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  std::vector<std::pair<uint32_t, std::string_view>> entries;
  for (uint32_t g : use.glyphs)
    if (const std::string* text = use.text_of(g)) entries.emplace_back(g, *text);
  for (size_t i = 0; i < entries.size(); i += 100) {
    size_t n = std::min<size_t>(100, entries.size() - i);
    fmt::format_to(std::back_inserter(out), "{} beginbfchar\n", n);
    for (size_t k = i; k < i + n; ++k) {
      // Hex digits by hand: formatting each byte was most of the map's cost, made every export.
      static const char digits[] = "0123456789ABCDEF";
      uint32_t g = entries[k].first;
      if (g > 0xFFFF) {
        fmt::format_to(std::back_inserter(out), "<{:04X}> <", g);
      } else {
        char code[9] = {'<', digits[g >> 12], digits[(g >> 8) & 15], digits[(g >> 4) & 15], digits[g & 15], '>', ' ', '<'};
        out.append(code, 8);
      }
      std::string units = utf16be(entries[k].second);
      for (size_t u = 2; u < units.size(); ++u) {
        auto c = static_cast<unsigned char>(units[u]);
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
      }
      out.append(">\n");
    }
    out.append("endbfchar\n");
  }
  out.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
  return out;
}

// D:YYYYMMDDHHmmSS+HH'mm' for the information dictionary, or YYYY-MM-DDTHH:mm:SS+HH:mm for XMP,
// as far as the date goes.
std::string format_date(const Date& d, bool pdf) {
  std::string out = fmt::format(fmt::runtime(pdf ? "D:{:04}{:02}{:02}" : "{:04}-{:02}-{:02}"), d.year, d.month, d.day);
  if (!d.time) return out;
  const auto& [hour, minute, second] = *d.time;
  out += fmt::format(fmt::runtime(pdf ? "{:02}{:02}{:02}" : "T{:02}:{:02}:{:02}"), hour, minute, second);
  if (d.offset) {
    int h = d.offset->first, m = d.offset->second;
    char sign = h < 0 || m < 0 ? '-' : '+';
    out += fmt::format(fmt::runtime(pdf ? "{}{:02}'{:02}'" : "{}{:02}:{:02}"), sign, std::abs(h), std::abs(m));
  }
  return out;
}

// XML character data. Characters XML 1.0 cannot hold at all (most C0 controls, U+FFFE, U+FFFF) are
// left out, so the packet stays well-formed; a carriage return is kept as a reference, and with
// `ascii` every character past ASCII too.
void xml_text(std::string& out, std::string_view text, bool ascii) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      case '\r': out += "&#xD;"; continue;
      default: break;
    }
    if (c < 0x20 && c != '\t' && c != '\n') continue;
    // U+FFFE and U+FFFF: EF BF BE, EF BF BF.
    if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
      i += 2;
      continue;
    }
    if (ascii && c >= 0x80) {
      size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (len == 1 || i + len > text.size()) continue;  // not a character's start
      uint32_t cp = c & (0x7F >> len);
      for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      out += fmt::format("&#x{:X};", cp);
      i += len - 1;
      continue;
    }
    out.push_back(static_cast<char>(c));
  }
}

// PDF/A's identification, and PDF/UA-1's with the description of its schema that PDF/A-1 to -3
// need for any schema they do not predefine.
void identification(std::string& out, const Settings& s) {
  if (s.pdfa <= 10) {
    static const char* const parts[] = {"1", "1", "2", "2", "2", "3", "3", "3", "4", "4", "4"};
    static const char* const levels[] = {"A", "B", "A", "B", "U", "A", "B", "U", "", "F", "E"};
    out += "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n";
    out += fmt::format("<pdfaid:part>{}</pdfaid:part>\n", parts[s.pdfa]);
    if (*levels[s.pdfa]) out += fmt::format("<pdfaid:conformance>{}</pdfaid:conformance>\n", levels[s.pdfa]);
    if (s.pdfa >= 8) out += "<pdfaid:rev>2020</pdfaid:rev>\n";
    out += "</rdf:Description>\n";
  }
  if (!s.ua) return;
  out +=
      "<rdf:Description rdf:about=\"\" xmlns:pdfuaid=\"http://www.aiim.org/pdfua/ns/id/\">\n"
      "<pdfuaid:part>1</pdfuaid:part>\n"
      "</rdf:Description>\n";
  if (s.pdfa > 7) return;
  out +=
      "<rdf:Description rdf:about=\"\" xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\" "
      "xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\" "
      "xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\">\n"
      "<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType=\"Resource\">\n"
      "<pdfaSchema:schema>PDF/UA Universal Accessibility Schema</pdfaSchema:schema>\n"
      "<pdfaSchema:namespaceURI>http://www.aiim.org/pdfua/ns/id/</pdfaSchema:namespaceURI>\n"
      "<pdfaSchema:prefix>pdfuaid</pdfaSchema:prefix>\n"
      "<pdfaSchema:property><rdf:Seq><rdf:li rdf:parseType=\"Resource\">\n"
      "<pdfaProperty:name>part</pdfaProperty:name>\n"
      "<pdfaProperty:valueType>Integer</pdfaProperty:valueType>\n"
      "<pdfaProperty:category>internal</pdfaProperty:category>\n"
      "<pdfaProperty:description>Indicates, which part of ISO 14289 standard is followed</pdfaProperty:description>\n"
      "</rdf:li></rdf:Seq></pdfaSchema:property>\n"
      "</rdf:li></rdf:Bag></pdfaExtension:schemas>\n"
      "</rdf:Description>\n";
}

// The packet in UTF-8, or in ASCII with references (and the begin mark empty, which also says UTF-8).
std::string xmp_packet(const Metadata& m, const Settings& settings) {
  bool ascii = settings.ascii_compatible;
  std::string out = ascii ? "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                          : "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
  out +=
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n";
  auto element = [&](std::string_view name, std::string_view container, const std::vector<std::string>& items,
                     bool default_lang) {
    out += fmt::format("<{}><rdf:{}>", name, container);
    for (const std::string& item : items) {
      out += default_lang ? "<rdf:li xml:lang=\"x-default\">" : "<rdf:li>";
      xml_text(out, item, ascii);
      out += "</rdf:li>";
    }
    out += fmt::format("</rdf:{}></{}>\n", container, name);
  };
  auto simple = [&](std::string_view name, std::string_view text) {
    out += fmt::format("<{}>", name);
    xml_text(out, text, ascii);
    out += fmt::format("</{}>\n", name);
  };
  if (m.title) element("dc:title", "Alt", {*m.title}, true);
  if (!m.authors.empty()) element("dc:creator", "Seq", m.authors, false);
  if (m.description) element("dc:description", "Alt", {*m.description}, true);
  if (!m.keywords.empty()) {
    element("dc:subject", "Bag", m.keywords, false);
    simple("pdf:Keywords", join_items(m.keywords));
  }
  if (m.language) element("dc:language", "Bag", {*m.language}, false);
  if (m.creator) simple("xmp:CreatorTool", *m.creator);
  if (m.creation_date) simple("xmp:CreateDate", format_date(*m.creation_date, false));
  out += "</rdf:Description>\n";
  identification(out, settings);
  out += "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"r\"?>";
  return out;
}

// The subset tag names the glyph set, so that different subsets of one face get different names.
std::string tagged_name(const FontUse& use) {
  const Font& f = *use.font;
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (char c : f.postscript_name()) mix(static_cast<uint8_t>(c));
  for (uint32_t g : use.glyphs) mix(g);
  std::string name;
  for (int i = 0; i < 6; ++i, h /= 26) name.push_back(static_cast<char>('A' + h % 26));
  return name + "+" + f.postscript_name();
}

serial::Point plain_point(const Xyz& at) { return {at.page, at.x, at.y}; }

serial::Link plain_link(LinkAnnotation& link) {
  serial::Link out;
  out.rect = link.rect;
  out.quads = std::move(link.quads);
  out.kind = static_cast<serial::Link::Kind>(link.target.kind);
  out.uri = std::move(link.target.uri);
  out.at = plain_point(link.target.at);
  if (link.target.named) out.named = link.target.named->name;
  out.alt = std::move(link.alt);
  return out;
}

}  // namespace

std::string whole_content(std::string&& text, const KnownStretch& known) {
  if (known.pending) return whole_content(std::move(text), settled(known));
  if (!known.held) return std::move(text);
  size_t at = std::min(known.begin, text.size());
  std::string out;
  out.reserve(text.size() + known.held->size());
  out.append(text, 0, at);
  out.append(*known.held);
  out.append(text, at);
  return out;
}

namespace {

serial::Page plain_page(PageRecord& record) {
  serial::Page out;
  const PageSettings& s = record.settings;
  out.width = s.width;
  out.height = s.height;
  out.trim_box = s.trim_box;
  if (s.label) out.label = serial::Label{static_cast<uint8_t>(s.label->style), s.label->prefix, s.label->start};
  out.content = std::move(record.content);
  for (LinkAnnotation& link : record.links) out.links.push_back(plain_link(link));
  out.mcids = record.mcids;
  return out;
}

const char* struct_type(StructKind kind) {
  static const char* const names[] = {
      "/Part",   "/Art",     "/Sect",  "/Div",       "/BlockQuote", "/Caption",   "/TOC",      "/TOCI",  "/Index", "/P",
      "/H",      "/L",       "/LI",    "/Lbl",       "/LBody",      "/Table",     "/TR",       "/TH",    "/TD",    "/THead",
      "/TBody",  "/TFoot",   "/Span",  "/Quote",     "/Note",       "/Reference", "/BibEntry", "/Code",  "/Link",  "/Annot",
      "/Figure", "/Formula", "/Form",  "/NonStruct", "/Span",       "/P",         "/Title",    "/Strong", "/Em"};
  return names[static_cast<size_t>(kind)];
}

// "/H1", "/H2", ...: kept for the process, as records name their types without owning them.
std::string_view heading_type(uint16_t level) {
  static const char* const common[] = {"/H1", "/H2", "/H3", "/H4", "/H5", "/H6"};
  if (level >= 1 && level <= 6) return common[level - 1];
  static std::mutex mutex;
  static auto* deep = new std::map<uint16_t, std::string>();
  std::lock_guard lock(mutex);
  std::string& name = (*deep)[level];
  if (name.empty()) name = "/H" + std::to_string(level);
  return name;
}

// The name of an attribute's value among `names`: the last one for a value past them.
template <size_t N>
const char* name_of(const char* const (&names)[N], uint8_t value) {
  return names[std::min<size_t>(value, N - 1)];
}

// The node with its structure type named; its attributes go to `extra` when it has any.
// `deep_headings` gathers the levels past 6, and `extra_roles` whether it needs the role map.
bool plain_node(TagNode& n, serial::StructNode& out, serial::StructExtra& x, std::vector<uint16_t>& deep_headings,
                bool& extra_roles) {
  out.leaf = n.leaf;
  out.page = n.content.page;
  out.mcid = n.content.mcid;
  if (n.leaf && n.annotation) {
    out.page = n.annotation->page;
    out.annot = n.annotation->index;
  }
  out.location = n.location;
  out.children = std::move(n.children);
  if (n.leaf) return false;
  out.type = struct_type(n.kind);
  if (n.kind == StructKind::Hn) {
    uint16_t level = std::max<uint16_t>(n.level, 1);
    out.type = heading_type(level);
    if (level > 6 && std::find(deep_headings.begin(), deep_headings.end(), level) == deep_headings.end())
      deep_headings.push_back(level);
  }
  extra_roles = extra_roles || n.kind == StructKind::Strong || n.kind == StructKind::Em || n.kind == StructKind::Title;
  out.lang = std::move(n.lang);
  if (!n.attrs.has_value()) return false;
  StructAttrs& a = *n.attrs;
  out.placement_block = a.placement_block;
  if (!a.alt && !a.title && !a.bbox && !a.list_numbering && !a.line_height && !a.baseline_shift &&
      !a.background_color && !a.decoration_type && !a.decoration_color && !a.decoration_thickness && !a.table_scope &&
      !a.table_headers && !a.row_span && !a.col_span && !a.summary && !a.border_style && !a.border_thickness &&
      !a.border_color && !a.id)
    return false;
  x.alt = std::move(a.alt);
  x.title = std::move(a.title);
  x.bbox = a.bbox;
  static const char* const numberings[] = {"/None", "/Circle", "/Decimal"};
  if (a.list_numbering) x.list_numbering = name_of(numberings, *a.list_numbering);
  x.line_height = a.line_height;
  x.baseline_shift = a.baseline_shift;
  x.background_color = a.background_color;
  static const char* const decorations[] = {"/Underline", "/Overline", "/LineThrough"};
  if (a.decoration_type) x.decoration_type = name_of(decorations, *a.decoration_type);
  x.decoration_color = a.decoration_color;
  x.decoration_thickness = a.decoration_thickness;
  x.table_scope = a.table_scope;
  x.table_headers = std::move(a.table_headers);
  x.row_span = a.row_span;
  x.col_span = a.col_span;
  x.summary = std::move(a.summary);
  x.border_style = a.border_style;
  x.border_thickness = a.border_thickness;
  x.border_color = a.border_color;
  x.id = std::move(a.id);
  return true;
}

// The tree with its structure types named, and the role map of the types PDF 1.7 lacks. Each node
// depends on itself alone, so stretches of them are made on the pool (a cold export of 1000
// sections spent 30 ms on this one thread), and their attributes are numbered in node order after.
void plain_tags(TagTree& tree, serial::StructureRecords& input) {
  const size_t n = tree.nodes.size();
  // With the Document element at the end: growing past the reserve would double the largest
  // vector of the export.
  input.nodes.reserve(n + 1);
  // Fresh memory, which the nodes made below would fault in page by page on this thread: the pool
  // maps it in first, a stretch each.
  const char* storage = reinterpret_cast<const char*>(input.nodes.data());
  const size_t bytes = input.nodes.capacity() * sizeof(serial::StructNode);
  constexpr size_t kMapped = size_t{1} << 20;
  tbb::parallel_for(size_t{0}, (bytes + kMapped - 1) / kMapped, [&](size_t k) {
    populate_pages(storage + k * kMapped, std::min(kMapped, bytes - k * kMapped));
  });
  input.nodes.resize(n);
  struct Stretch {
    std::vector<std::pair<uint32_t, serial::StructExtra>> extras;
    std::vector<uint32_t> named;
    std::vector<uint16_t> deep_headings;
    bool extra_roles = false;
  };
  constexpr size_t kStretch = 4096;
  std::vector<Stretch> stretches((n + kStretch - 1) / kStretch);
  tbb::parallel_for(size_t{0}, stretches.size(), [&](size_t k) {
    Stretch& stretch = stretches[k];
    serial::StructExtra x;
    for (size_t i = k * kStretch, end = std::min(n, i + kStretch); i < end; ++i)
      if (plain_node(tree.nodes[i], input.nodes[i], x, stretch.deep_headings, stretch.extra_roles)) {
        if (x.id) stretch.named.push_back(static_cast<uint32_t>(i));
        stretch.extras.emplace_back(static_cast<uint32_t>(i), std::move(x));
        x = serial::StructExtra();
      }
  });
  bool extra_roles = false;
  std::vector<uint16_t> deep_headings;
  size_t extras = 0;
  for (const Stretch& stretch : stretches) extras += stretch.extras.size();
  input.extras.reserve(extras);
  for (Stretch& stretch : stretches) {
    for (auto& [node, x] : stretch.extras) {
      input.nodes[node].extra = static_cast<uint32_t>(input.extras.size());
      input.extras.push_back(std::move(x));
    }
    input.named.insert(input.named.end(), stretch.named.begin(), stretch.named.end());
    extra_roles = extra_roles || stretch.extra_roles;
    for (uint16_t level : stretch.deep_headings)
      if (std::find(deep_headings.begin(), deep_headings.end(), level) == deep_headings.end())
        deep_headings.push_back(level);
  }
  // One Document element holds the top-level elements, so readers find a single root.
  input.roots.push_back(static_cast<uint32_t>(input.nodes.size()));
  serial::StructNode& document = input.nodes.emplace_back();
  document.type = "/Document";
  document.children = std::move(tree.roots);
  if (extra_roles) {
    input.role_map.emplace_back("/Strong", "/Span");
    input.role_map.emplace_back("/Em", "/Span");
    input.role_map.emplace_back("/Title", "/P");
  }
  std::sort(deep_headings.begin(), deep_headings.end());
  for (uint16_t level : deep_headings) input.role_map.emplace_back("/H" + std::to_string(level), "/H6");
}

// Most of an edit's pages and fonts come out as before, so their compressed bytes and subsets are
// kept between documents. A stream zlib fails on is written uncompressed.
using Deflated = std::shared_ptr<const PackedBytes>;

// The key of a stream's compressed bytes. Every export hashes all its pages' content again, megabytes
// of it, so the key is the writer's fast hash (40% of the stable hasher's instructions), still 128
// bits for a cache that lives as long as the process.
u128 deflate_key(std::string_view data) {
  std::array<uint64_t, 2> h = serial::fold_hash(data);
  return (static_cast<u128>(h[1]) << 64) | h[0];
}

memo::Cache<Deflated>& deflate_cache() {
  static auto* cache = new memo::Cache<Deflated>("pdf_deflate");
  return *cache;
}

// A page's bytes are hashed once here, where they are made, not by every export's identifier.
Deflated packed_bytes(std::string_view data, bool page) {
  auto out = std::make_shared<PackedBytes>(PackedBytes{deflate_stream(data), {}});
  if (page && out->bytes) out->hash = serial::fold_hash(*out->bytes);
  return out;
}

Deflated deflated(std::string_view data, u128 key, bool page) {
  return deflate_cache().call(key, [&] { return packed_bytes(data, page); });
}

// Plain keys are even: a key made of hashes of the parts is odd. A page's key differs from another
// stream's of the same content by its top bit, so the entry it finds carries the hash.
Deflated deflated(std::string_view data, bool page = false) {
  u128 key = deflate_key(data) & ~u128{1};
  if (page) key ^= u128{1} << 127;
  return deflated(data, key, page);
}

// A page whose replayed stretch has a known hash is keyed by it and the hashes of the rest, in
// keys of their own: the same content keyed both ways is compressed twice at worst.
Deflated deflated_page(std::string_view data, const KnownStretch& known) {
  if (known.pending) return deflated_page(data, settled(known));
  // A held stretch is not in the text: what follows it starts at `begin`.
  size_t after_at = known.held ? known.begin : known.end;
  size_t size = known.held ? data.size() + known.held->size() : data.size();
  if (known.end == 0 || known.end > size || known.begin > known.end || after_at > data.size()) {
    if (!known.held) return deflated(data, true);
    std::string whole = whole_content(std::string(data), known);
    return deflated(whole, true);
  }
  std::array<uint64_t, 2> before = serial::fold_hash(data.substr(0, known.begin));
  std::array<uint64_t, 2> after = serial::fold_hash(data.substr(after_at));
  std::array<uint64_t, 9> parts{0x7265706c61796564ull, before[0], before[1], known.hash[0], known.hash[1],
                                after[0], after[1], known.begin, known.end};
  u128 key = deflate_key(std::string_view(reinterpret_cast<const char*>(parts.data()), sizeof(parts))) | 1;
  if (!known.held) return deflated(data, key, true);
  return deflate_cache().call(key, [&] { return packed_bytes(whole_content(std::string(data), known), true); });
}

// The structure's object streams by what their objects are made of: an edit changes one or two.
std::shared_ptr<const serial::PackedStream> kept_stream(std::array<uint64_t, 2> key,
                                                        const std::function<serial::PackedStream()>& make) {
  static auto* cache = new memo::Cache<std::shared_ptr<const serial::PackedStream>>("pdf_struct_stream");
  return cache->call((static_cast<u128>(key[1]) << 64) | key[0],
                     [&] { return std::make_shared<const serial::PackedStream>(make()); });
}

struct Subset {
  // Keeps the font, and with it the address in the key, alive while the entry is cached.
  FontRef font;
  Result<std::vector<uint8_t>, std::string> file;
  bool deflated = false;
  // fold_hash of the file's bytes, which key what qpdf writes of the file.
  std::array<uint64_t, 2> hash{};
};

// PDF 1.4 and 1.5 know CFF outlines only bare (FontFile3 /CIDFontType0C); OpenType-wrapped ones
// came with PDF 1.6.
bool bare_cff(const Settings& s) { return s.version < 2; }

std::shared_ptr<const Subset> cached_subset(const FontUse& use, bool deflate, bool bare) {
  static auto* cache = new memo::Cache<std::shared_ptr<const Subset>>("pdf_subset_font");
  StableHasher h;
  h.write_usize(reinterpret_cast<uintptr_t>(use.font.get()));
  h.write_length_prefix(use.glyphs.size());
  for (uint32_t g : use.glyphs) h.write_u32(g);
  h.write_u8((deflate ? 1 : 0) | (bare ? 2 : 0));
  return cache->call(h.finish128(), [&] {
    auto out = std::make_shared<Subset>(Subset{use.font, subset_font(use, bare && use.font->is_cff()), false});
    if (deflate && out->file.is_ok()) {
      std::vector<uint8_t>& bytes = out->file.value();
      Result<std::string, std::string> packed =
          deflate_stream(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      if (packed) {
        bytes = std::vector<uint8_t>(packed->begin(), packed->end());
        out->deflated = true;
      }
    }
    if (out->file.is_ok()) {
      const std::vector<uint8_t>& bytes = out->file.value();
      out->hash = serial::fold_hash(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    return std::shared_ptr<const Subset>(std::move(out));
  });
}

// What a document compresses and subsets, each made on the pool before the file is put together:
// a cold export's deflates and subsets are a third of it, and each depends on its own input alone,
// so the bytes are the same on any number of threads. A warm export only looks them up.
struct Encoded {
  std::vector<std::shared_ptr<const Subset>> subsets;
  std::vector<Deflated> pages;
  std::vector<Deflated> forms;
  // Null for shading patterns, which have no content.
  std::vector<Deflated> patterns;
};

void compress(EarlyPage& page) {
  page.known = settled(page.known);
  page.packed = deflated_page(page.plain, page.known);
  if (!page.packed->bytes) return;
  std::string().swap(page.plain);
  page.known.held.reset();
}

// Pages handed over early are compressed in their own records, those still waiting here.
Encoded encode_on_pool(const Document::State& state, std::span<EarlyPage* const> waiting, bool deflate, bool bare) {
  Encoded out;
  out.subsets.resize(state.fonts.size());
  size_t jobs = state.fonts.size();
  if (deflate) {
    out.pages.resize(state.pages.size());
    out.forms.resize(state.forms.size());
    out.patterns.resize(state.patterns.size());
    jobs += state.pages.size() + state.forms.size() + state.patterns.size() + waiting.size();
  }
  // Fonts first: a subset takes longest, so it starts before the many small pages.
  auto job = [&](size_t i) {
    if (i < out.subsets.size()) {
      out.subsets[i] = cached_subset(state.fonts[i], deflate, bare);
      return;
    }
    i -= out.subsets.size();
    if (i < out.pages.size()) {
      if (i >= state.early.size() || !state.early[i]) out.pages[i] = deflated_page(state.pages[i].content, state.pages[i].known);
      return;
    }
    i -= out.pages.size();
    if (i < waiting.size()) {
      compress(*waiting[i]);
      return;
    }
    i -= waiting.size();
    if (i < out.forms.size()) {
      out.forms[i] = deflated(state.forms[i].content);
      return;
    }
    i -= out.forms.size();
    if (state.patterns[i].tiling) out.patterns[i] = deflated(state.patterns[i].content);
  };
  tbb::parallel_for(size_t{0}, jobs, job);
  return out;
}

// The pool's encoding of a document while its caller goes on.
struct Encoding {
  tbb::task_group group;
  Encoded encoded;
  ~Encoding() { group.wait(); }
};

bool deflates(const Settings& s) { return s.compress && !s.ascii_compatible && !s.pretty && s.version != 0; }

serial::ImageObject plain_image(const Image& image) {
  serial::ImageObject out;
  out.width = image.width;
  out.height = image.height;
  out.components = image.components;
  out.bits = image.bits;
  out.jpeg = image.jpeg;
  out.inverted = image.inverted;
  out.interpolate = image.interpolate;
  out.data = image.data;
  out.alpha = image.alpha;
  out.icc = image.icc;
  return out;
}

serial::Separation plain_separation(const Separation& s) {
  return {s.all, s.name, static_cast<serial::Space>(s.alternate.space), s.alternate.components};
}

}  // namespace

namespace {

// `shared`: records that later files may be written from, which their generation tells.
std::shared_ptr<const serial::StructureRecords> flatten(TagTree tree, bool shared) {
  auto records = std::make_shared<serial::StructureRecords>();
  plain_tags(tree, *records);
  if (shared) records->generation = serial::next_generation();
  // Its nodes handed what they own to the plain ones; the rest is read no more.
  memo::release_later(memo::Dropped{std::make_shared<const TagTree>(std::move(tree))});
  return records;
}

}  // namespace

std::shared_ptr<const serial::StructureRecords> flatten_tag_tree(TagTree tree) { return flatten(std::move(tree), true); }

void Document::encode_page(const Surface& surface) {
  State& state = *m_state;
  if (surface.m_form || state.encoding || !deflates(m_settings)) return;
  size_t k = surface.m_page;
  if (state.early.size() <= k) state.early.resize(k + 1);
  if (state.early[k]) return;
  state.early[k] = std::make_unique<EarlyPage>();
  EarlyPage* page = state.early[k].get();
  page->plain = std::move(state.pages[k].content);
  // The page's record reads it no more: a stretch still to be put together goes with the page.
  page->known = std::exchange(state.pages[k].known, KnownStretch{});
  std::lock_guard lock(state.queue_mutex);
  state.queue.push_back(page);
}

bool Document::encode_queued() {
  State& state = *m_state;
  EarlyPage* page = nullptr;
  {
    std::lock_guard lock(state.queue_mutex);
    if (state.queue.empty()) return false;
    page = state.queue.front();
    state.queue.pop_front();
  }
  compress(*page);
  return true;
}

void Document::start_encoding() {
  State& state = *m_state;
  if (state.encoding) return;
  auto encoding_ptr = std::make_shared<Encoding>();
  Encoding& encoding = *encoding_ptr;
  state.encoding = std::move(encoding_ptr);
  bool deflate = deflates(m_settings);
  bool bare = bare_cff(m_settings);
  std::vector<EarlyPage*> waiting(state.queue.begin(), state.queue.end());
  state.queue.clear();
  encoding.group.run([&encoding, &state, waiting = std::move(waiting), deflate, bare] {
    encoding.encoded = encode_on_pool(state, waiting, deflate, bare);
  });
}

Result<std::vector<uint8_t>, WriterError> Document::finish() && {
  State& state = *m_state;
  state.validator.finish(state, m_settings);
  serial::Input input;
  // The writer keeps streams compressed here as they are; the content limits of PDF 1.4 are
  // checked on the plain text.
  bool deflate = deflates(m_settings);
  start_encoding();
  auto* encoding = static_cast<Encoding*>(state.encoding.get());
  encoding->group.wait();
  Encoded encoded = std::move(encoding->encoded);
  state.encoding.reset();
  for (size_t k = 0; k < state.fonts.size(); ++k) {
    const FontUse& use = state.fonts[k];
    const std::shared_ptr<const Subset>& cached = encoded.subsets[k];
    const auto& subset = cached->file;
    if (subset.is_err()) {
      WriterError error;
      error.kind = WriterError::Kind::Font;
      error.font = use.font;
      error.reason = subset.error();
      return Err(std::move(error));
    }
    const Font& f = *use.font;
    serial::Font& font = input.fonts.emplace_back();
    font.name = tagged_name(use);
    font.cff = f.is_cff();
    font.bare = font.cff && bare_cff(m_settings);
    font.italic = f.is_italic();
    std::copy(f.bbox(), f.bbox() + 4, font.bbox.begin());
    font.ascent = f.ascender();
    font.descent = f.descender();
    font.cap_height = f.cap_height();
    font.file = std::shared_ptr<const std::vector<uint8_t>>(cached, &subset.value());
    font.deflated = cached->deflated;
    font.file_hash = cached->hash;
    font.advances.reserve(use.glyphs.size());
    for (uint32_t g : use.glyphs) font.advances.emplace_back(g, f.advance(g));
    font.to_unicode = to_unicode(use);
  }

  input.version = m_settings.version;
  input.ua = m_settings.ua != 0;
  input.pdfa = m_settings.pdfa > 10 ? 11 : m_settings.pdfa;
  input.compress = m_settings.compress;
  input.ascii_compatible = m_settings.ascii_compatible;
  input.pretty = m_settings.pretty;
  input.document_id = m_settings.document_id;
  input.gray_profile = gray_profile();
  input.srgb_profile = srgb_profile();
  bool cmyk_used = state.cmyk || std::any_of(state.separations.begin(), state.separations.end(), [](const Separation& s) {
                     return s.alternate.space == ProcessColor::Space::Cmyk;
                   });
  if (cmyk_used && m_settings.cmyk_profile != nullptr) {
    std::span<const uint8_t> profile = m_settings.cmyk_profile();
    if (!profile.empty()) input.cmyk_profile = dateless_profile(profile);
  }
  input.gray = state.gray;
  input.srgb = state.srgb;
  input.cmyk = state.cmyk;
  input.opacities = state.opacities;
  std::transform(state.separations.begin(), state.separations.end(), std::back_inserter(input.separations),
                 plain_separation);
  for (const ImageRef& image : state.images) {
    // Samples of 16 bits came with PDF 1.5.
    if (image->bits == 16 && m_settings.version == 0) {
      WriterError error;
      error.kind = WriterError::Kind::SixteenBitImage;
      error.image = image;
      return Err(std::move(error));
    }
    input.images.push_back(plain_image(*image));
  }
  for (size_t k = 0; k < state.forms.size(); ++k) {
    FormRecord& record = state.forms[k];
    serial::Form& form = input.forms.emplace_back();
    form.bbox = record.bbox;
    form.group = record.group;
    form.content = std::move(record.content);
    if (!deflate) continue;
    const Deflated& packed = encoded.forms[k];
    if (!packed->bytes) continue;
    // From a fresh string: copied into the plain one, the bytes would keep its capacity.
    form.content = std::string(*packed->bytes);
    form.deflated = true;
  }
  for (const EmbeddedPdfRef& pdf : state.pdfs) input.pdfs.push_back({pdf->data.data(), pdf->data.size(), pdf->owner});
  for (const PdfPageRecord& r : state.pdf_pages)
    input.pdf_pages.push_back({static_cast<uint32_t>(r.document), r.page, r.visible, r.rotation, r.location});
  for (const Shading& shading : state.shadings) {
    serial::Shading& out = input.shadings.emplace_back();
    out.type = shading.kind == Shading::Kind::Axial ? 2 : shading.kind == Shading::Kind::Radial ? 3 : 1;
    out.gray = shading.gray;
    out.extend = shading.extend;
    out.coords = shading.coords;
    for (const GradientStop& stop : shading.stops) out.stops.emplace_back(stop.offset, stop.color);
  }
  for (size_t k = 0; k < state.patterns.size(); ++k) {
    PatternRecord& record = state.patterns[k];
    serial::Pattern& pattern = input.patterns.emplace_back();
    pattern.tiling = record.tiling;
    pattern.shading = record.shading;
    const Transform& m = record.matrix;
    pattern.matrix = {m.a, m.b, m.c, m.d, m.e, m.f};
    pattern.bbox = record.bbox;
    pattern.xstep = record.xstep;
    pattern.ystep = record.ystep;
    pattern.content = std::move(record.content);
    if (!deflate || !pattern.tiling) continue;
    const Deflated& packed = encoded.patterns[k];
    if (!packed->bytes) continue;
    pattern.content = std::string(*packed->bytes);
    pattern.deflated = true;
  }
  for (auto [form, luminosity] : state.soft_masks) input.soft_masks.push_back({form, luminosity});
  for (size_t k = 0; k < state.pages.size(); ++k) {
    serial::Page& page = input.pages.emplace_back(plain_page(state.pages[k]));
    const KnownStretch& known = state.pages[k].known;
    if (!deflate) {
      page.content = whole_content(std::move(page.content), known);
      continue;
    }
    EarlyPage* early = k < state.early.size() ? state.early[k].get() : nullptr;
    const Deflated& packed = early ? early->packed : encoded.pages[k];
    if (!packed->bytes) {
      page.content = early ? whole_content(std::move(early->plain), early->known)
                           : whole_content(std::move(page.content), known);
      continue;
    }
    // Held where it is kept: the file is the only copy made of it.
    page.kept = std::shared_ptr<const std::string>(packed, &*packed->bytes);
    page.kept_hash = packed->hash;
    page.deflated = true;
  }
  for (const auto& d : state.dests) input.dests.push_back({d->name, plain_point(d->at)});
  for (OutlineItem& o : state.outline) input.outline.push_back({std::move(o.title), plain_point(o.at), o.parent});
  for (EmbeddedFile& f : state.files) {
    static const char* const relationships[] = {"/Source", "/Data", "/Alternative", "/Supplement", "/Unspecified"};
    serial::File& file = input.files.emplace_back();
    file.name = std::move(f.name);
    file.mime_type = std::move(f.mime_type);
    file.description = std::move(f.description);
    if (f.modified) file.modified = format_date(*f.modified, true);
    file.data = f.data.data();
    file.size = f.data.size();
    file.owner = f.owner;
    file.never_compress = f.never_compress;
    file.relationship = relationships[std::min<size_t>(static_cast<size_t>(f.relationship), 4)];
  }

  Metadata& meta = state.metadata;
  input.xmp = xmp_packet(meta, m_settings);
  if (meta.creation_date) input.creation_date = format_date(*meta.creation_date, true);
  input.title = std::move(meta.title);
  input.authors = std::move(meta.authors);
  input.description = std::move(meta.description);
  input.keywords = std::move(meta.keywords);
  input.creator = std::move(meta.creator);
  input.language = std::move(meta.language);
  input.right_to_left = meta.right_to_left;
  input.tagged = m_settings.tagged;
  if (input.tagged) {
    input.structure = state.structure ? state.structure : flatten(std::move(state.tags), false);
    input.location_of = std::move(state.location_of);
  }
  if (deflate) {
    input.deflate = [](std::string_view data) -> std::optional<std::string> {
      Deflated packed = deflated(data);
      if (!packed->bytes) return std::nullopt;
      return *packed->bytes;
    };
    input.packed_stream = kept_stream;
  }

  serial::Output out = serial::serialise(input);
  // What the file was written from, freed off the caller's path: plain records, many of them.
  bool pdfa_1 = input.pdfa <= 1;
  memo::release_later(memo::Dropped{std::make_shared<const serial::Input>(std::move(input))});
  using Kind = ValidationError::Kind;
  for (uint8_t limit : out.archival) {
    static constexpr Kind kinds[] = {Kind::StringTooLong, Kind::NameTooLong, Kind::TooManyObjects};
    state.validator.add_object_limit(kinds[limit]);
  }
  // The limits of PDF 1.4 are PDF/A-1's too, which reports them with its other errors.
  if (out.failure == serial::Output::Failure::Limit && pdfa_1) {
    static constexpr Kind kinds[] = {Kind::NumberTooLarge, Kind::ArrayTooLong, Kind::DictionaryTooLarge};
    state.validator.add_object_limit(kinds[static_cast<size_t>(out.limit)]);
  }
  if (!state.validator.empty()) {
    WriterError error;
    error.kind = WriterError::Kind::Validation;
    error.validation = state.validator.take();
    return Err(std::move(error));
  }
  if (out.failure == serial::Output::Failure::None) {
    // The document is read no more: its fonts' glyph tables and every page's record are freed off
    // the caller's path, as the input is.
    memo::release_later(memo::Dropped{std::shared_ptr<const State>(std::move(m_state))});
    return std::move(out.bytes);
  }
  WriterError error;
  switch (out.failure) {
    case serial::Output::Failure::Limit:
      error.kind = WriterError::Kind::Limit;
      error.limit = static_cast<WriterError::Limit>(out.limit);
      break;
    case serial::Output::Failure::DuplicateNamedDestination: error.kind = WriterError::Kind::DuplicateNamedDestination; break;
    case serial::Output::Failure::DuplicateTagId:
      error.kind = WriterError::Kind::DuplicateTagId;
      error.location = out.location;
      break;
    case serial::Output::Failure::UnknownTagId:
      error.kind = WriterError::Kind::UnknownTagId;
      error.location = out.location;
      break;
    case serial::Output::Failure::PdfVersion:
    case serial::Output::Failure::PdfPage:
      error.kind = WriterError::Kind::EmbeddedPdf;
      error.embedded = out.failure == serial::Output::Failure::PdfVersion ? WriterError::EmbeddedPdf::VersionTooHigh
                                                                          : WriterError::EmbeddedPdf::InvalidPage;
      error.reason = std::move(out.reason);
      error.location = out.location;
      break;
    case serial::Output::Failure::None:
    case serial::Output::Failure::Internal:
      error.kind = WriterError::Kind::Internal;
      error.reason = std::move(out.reason);
      break;
  }
  return Err(std::move(error));
}

}  // namespace runel::pdf_writer
