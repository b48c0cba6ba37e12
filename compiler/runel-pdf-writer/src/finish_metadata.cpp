// The document's metadata as it is written: the XMP packet, and the dates of the information
// dictionary and the embedded files.
#include <cstdlib>
#include <fmt/format.h>
#include <string>
#include <vector>

#include "finish.h"

namespace runel::pdf_writer {

// Puts ", " between items and none at the ends: "a" and "b" give "a, b", and an empty list gives
// empty text.
std::string join_items(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
  return out;
}

namespace {

// XML character data. Characters XML 1.0 cannot hold at all (most C0 controls, U+FFFE, U+FFFF) are
// left out, so the packet stays well-formed; a carriage return is kept as a reference, and with
// `ascii` every character past ASCII too.
void xml_text(std::string& out, std::string_view text, bool ascii) {
  // Goes byte by byte, which is enough for the markup characters: in UTF-8 the bytes of a longer
  // character are all 0x80 or above and cannot be taken for them. Each `continue` in the switch
  // goes on with the next byte of this loop.
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      // An XML parser turns a bare carriage return into a line feed; a reference survives.
      case '\r': out += "&#xD;"; continue;
      default: break;
    }
    if (c < 0x20 && c != '\t' && c != '\n') continue;
    // U+FFFE and U+FFFF: EF BF BE, EF BF BF.
    if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
      // Steps over the second and third byte, and the loop's own increment over the first. The
      // mask FE lets the last byte be BE or BF.
      i += 2;
      continue;
    }
    if (ascii && c >= 0x80) {
      // The lead byte tells the length. A continuation byte on its own (80 to BF) counts as 1 and
      // is dropped, as is a lead byte whose character would run past the end.
      size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (len == 1 || i + len > text.size()) continue;  // not a character's start
      // The mask keeps the lead byte's payload. For C3 A9 the length is 2, the mask 1F, and 3
      // shifted by six with 29 added gives E9, written as &#xE9;.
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
  // The profile number indexes both tables, so they must keep the same order: 3 is part 2 level B,
  // 7 is part 3 level U, 8 is part 4 with no level. 11 stands for no profile and must not reach
  // the tables.
  if (s.pdfa <= 10) {
    static const char* const parts[] = {"1", "1", "2", "2", "2", "3", "3", "3", "4", "4", "4"};
    static const char* const levels[] = {"A", "B", "A", "B", "U", "A", "B", "U", "", "F", "E"};
    out += "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n";
    out += fmt::format("<pdfaid:part>{}</pdfaid:part>\n", parts[s.pdfa]);
    // Tests the level's first character: the plain profile of part 4 has an empty level and gets
    // no conformance element.
    if (*levels[s.pdfa]) out += fmt::format("<pdfaid:conformance>{}</pdfaid:conformance>\n", levels[s.pdfa]);
    // From 8 on the part is 4, which is identified by its revision year as well.
    if (s.pdfa >= 8) out += "<pdfaid:rev>2020</pdfaid:rev>\n";
    out += "</rdf:Description>\n";
  }
  if (!s.ua) return;
  out +=
      "<rdf:Description rdf:about=\"\" xmlns:pdfuaid=\"http://www.aiim.org/pdfua/ns/id/\">\n"
      "<pdfuaid:part>1</pdfuaid:part>\n"
      "</rdf:Description>\n";
  // Leaves out the schema's description for part 4 (8 to 10) and also for a file without a PDF/A
  // profile (11).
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

}  // namespace

// The pattern is chosen at run time, so fmt cannot check it while compiling and needs
// `fmt::runtime`. 5 March 2024 gives "D:20240305" or "2024-03-05".
std::string format_date(const Date& d, bool pdf) {
  std::string out = fmt::format(fmt::runtime(pdf ? "D:{:04}{:02}{:02}" : "{:04}-{:02}-{:02}"), d.year, d.month, d.day);
  // A date without a time ends here, and an offset it may carry is not written: an offset means
  // nothing without a time.
  if (!d.time) return out;
  const auto& [hour, minute, second] = *d.time;
  out += fmt::format(fmt::runtime(pdf ? "{:02}{:02}{:02}" : "T{:02}:{:02}:{:02}"), hour, minute, second);
  if (d.offset) {
    int h = d.offset->first, m = d.offset->second;
    // Either part may carry the minus, so that half an hour behind, (0, -30), keeps its sign and
    // gives -00'30'. The digits are then written from the absolute values. A zero offset is
    // written with a plus.
    char sign = h < 0 || m < 0 ? '-' : '+';
    out += fmt::format(fmt::runtime(pdf ? "{}{:02}'{:02}'" : "{}{:02}:{:02}"), sign, std::abs(h), std::abs(m));
  }
  return out;
}

// Finishing must call this before it moves the title, authors and other texts out of the metadata.
// Fields that are not set get no element.
std::string xmp_packet(const Metadata& m, const Settings& settings) {
  bool ascii = settings.ascii_compatible;
  std::string out = ascii ? "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                          : "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
  out +=
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n";
  // Writes a property that holds a list: "Alt" for alternatives by language, "Seq" where order
  // counts, "Bag" where it does not. Only the items are escaped; names and containers go out as
  // given, so they have to be literals.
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
  // An "Alt" list of one item, marked x-default as the text for readers of any language.
  if (m.title) element("dc:title", "Alt", {*m.title}, true);
  if (!m.authors.empty()) element("dc:creator", "Seq", m.authors, false);
  if (m.description) element("dc:description", "Alt", {*m.description}, true);
  // Keywords are written twice: as separate items for Dublin Core, and joined into one string for
  // the PDF property.
  if (!m.keywords.empty()) {
    element("dc:subject", "Bag", m.keywords, false);
    simple("pdf:Keywords", join_items(m.keywords));
  }
  if (m.language) element("dc:language", "Bag", {*m.language}, false);
  if (m.creator) simple("xmp:CreatorTool", *m.creator);
  if (m.creation_date) simple("xmp:CreateDate", format_date(*m.creation_date, false));
  out += "</rdf:Description>\n";
  // Comes after the closing tag because it writes rdf:Description elements of its own, which stand
  // beside the first one and not inside it.
  identification(out, settings);
  // The "r" marks the packet as read-only, not to be edited in place; accordingly no padding is
  // written before it.
  out += "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"r\"?>";
  return out;
}

}  // namespace runel::pdf_writer
