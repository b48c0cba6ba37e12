// Bytes as a document's title, authors, keywords and date, exported and read back with qpdf: the
// information dictionary holds the same texts, or the export fails cleanly. Never a crash.
#include <qpdf/QPDF.hh>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "runel/pdf/pdf.h"

using namespace runel;

namespace {

// The bytes as valid UTF-8: every byte that does not start a well-formed character becomes U+FFFD.
std::string valid_utf8(std::string_view bytes) {
  // Decodes by hand, one character per pass: the lead byte gives the length, each continuation
  // byte adds six bits, and the finished code point is range-checked before its bytes are copied
  // unchanged.
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    auto c = static_cast<unsigned char>(bytes[i]);
    // A stray continuation byte such as 0x80 fits no pattern and gets length 0, which makes ok
    // false.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len > 0 && i + len <= bytes.size();
    // The shift keeps just the lead byte's payload bits: for C3 A9, 0xC3 & 0x1F is 3, and the loop
    // then makes (3 << 6) | 0x29 = 0xE9.
    uint32_t cp = len == 1 ? c : len ? c & (0x7F >> len) : 0;
    for (size_t k = 1; ok && k < len; ++k) {
      auto d = static_cast<unsigned char>(bytes[i + k]);
      ok = (d & 0xC0) == 0x80;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Indexed by length, the smallest code point that needs that many bytes. C0 80 decodes to 0,
    // below 0x80, so this overlong form is refused, as are surrogates.
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && cp >= kMin[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    if (ok) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      // Moving on by one byte looks at the rest afresh: E2 82 41 becomes two U+FFFD and then "A".
      i += 1;
    }
  }
  return out;
}

// Gives one piece more than there are separators, so empty text yields one empty piece, never an
// empty list.
std::vector<std::string> split(std::string_view text, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t at; (at = text.find(sep, start)) != std::string_view::npos; start = at + 1)
    out.emplace_back(text.substr(start, at - start));
  out.emplace_back(text.substr(start));
  return out;
}

std::string joined(const std::vector<Str>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + std::string(items[i].view());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Title, authors (split at 0x01), keywords (likewise) and six date bytes, split at 0x00.
  std::vector<std::string> parts = split(std::string_view(reinterpret_cast<const char*>(data), size), '\0');
  // Pads missing parts with empty strings and drops those past the fourth, so the indexing below
  // stays in range.
  parts.resize(4);
  DocumentInfo info;
  if (!parts[0].empty()) info.title = Str(valid_utf8(parts[0]));
  // An empty part still adds one empty author; it joins to "", which is also what the reader below
  // returns for a missing key.
  for (const std::string& a : split(parts[1], '\x01')) info.author.push_back(Str(valid_utf8(a)));
  for (const std::string& k : split(parts[2], '\x01')) info.keywords.push_back(Str(valid_utf8(k)));
  const std::string& d = parts[3];
  if (d.size() >= 6) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(d[i]); };
    // The remainders also let through month 0, day 0, hour 24 and minute 60. When construct
    // refuses the values, the date keeps its default.
    auto date = Datetime::construct(static_cast<int32_t>((byte(0) << 8 | byte(1))) - 10000, byte(2) % 13, byte(3) % 32,
                                    byte(4) % 25, byte(5) % 61, 0);
    if (date.is_ok()) info.date = Smart<std::optional<Datetime>>::custom(date.value());
  }

  PdfOptions options;
  options.tagged = false;
  options.readable_output = size % 2 == 1;
  auto result = runel_pdf::pdf(PagedDocument::new_(SharedVec<Page>(), info), options);
  if (result.is_err()) return 0;
  const std::vector<uint8_t>& pdf = result.value();
  QPDF reader;
  // qpdf reads from this buffer without copying it, so the result must outlive the reader. It
  // throws on a file it cannot read, and as nothing catches that here, the run ends as a crash.
  reader.processMemoryFile("fuzz", reinterpret_cast<const char*>(pdf.data()), pdf.size());
  QPDFObjectHandle dict = reader.getTrailer().getKey("/Info");
  auto text = [&](const char* key) {
    QPDFObjectHandle value = dict.getKey(key);
    return value.isString() ? value.getUTF8Value() : std::string();
  };
  if (info.title && text("/Title") != info.title->view()) std::abort();
  if (text("/Author") != joined(info.author)) std::abort();
  if (text("/Keywords") != joined(info.keywords)) std::abort();
  return 0;
}
