// The fonts as they are written: their subsets, kept between documents, their tagged names and
// their ToUnicode maps.
#include <algorithm>
#include <fmt/format.h>
#include <iterator>
#include <memory>

#include "finish.h"
#include "runel/memo/cache.h"
#include "runel/utils/hash.h"

namespace runel::pdf_writer {

// Maps glyph numbers, which serve as the character codes, back to text. Glyphs without text get no
// entry. The entries are gathered first because each block states its count ahead of its lines;
// they view strings held by `use`.
std::string to_unicode(const FontUse& use) {
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  std::vector<std::pair<uint32_t, std::string_view>> entries;
  for (uint32_t g : use.glyphs)
    if (const std::string* text = use.text_of(g)) entries.emplace_back(g, *text);
  // A bfchar block may hold at most 100 entries: 250 of them make blocks of 100, 100 and 50.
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
        // Four digits by shifting: glyph 0x1A2 gives "<01A2> <". Above 0xFFFF `g >> 12` would
        // index past the sixteen digits, hence the branch before.
        char code[9] = {'<', digits[g >> 12], digits[(g >> 8) & 15], digits[(g >> 4) & 15], digits[g & 15], '>', ' ', '<'};
        out.append(code, 8);
      }
      std::string units = utf16be(entries[k].second);
      // Starts at 2 to leave out the byte order mark: "A" becomes 0041.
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

std::string tagged_name(const FontUse& use) {
  const Font& f = *use.font;
  // The face's name and the glyph numbers, in their order, are folded into one number, whose six
  // lowest base-26 digits become letters, 0 as A. The same subset thus gets the same tag in every
  // document.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (char c : f.postscript_name()) mix(static_cast<uint8_t>(c));
  for (uint32_t g : use.glyphs) mix(g);
  std::string name;
  for (int i = 0; i < 6; ++i, h /= 26) name.push_back(static_cast<char>('A' + h % 26));
  return name + "+" + f.postscript_name();
}

std::shared_ptr<const Subset> cached_subset(const FontUse& use, bool deflate, bool bare) {
  static auto* cache = new memo::Cache<std::shared_ptr<const Subset>>("pdf_subset_font");
  // Everything that changes the bytes goes into the key: font, glyphs and both flags, as 0 to 3.
  // An option added to subsetting must be added here too, or a subset made without it is returned.
  StableHasher h;
  h.write_usize(reinterpret_cast<uintptr_t>(use.font.get()));
  h.write_length_prefix(use.glyphs.size());
  for (uint32_t g : use.glyphs) h.write_u32(g);
  h.write_u8((deflate ? 1 : 0) | (bare ? 2 : 0));
  return cache->call(h.finish128(), [&] {
    // A failed subset is an entry as well: it keeps the error, which finishing reports, and its
    // hash stays zero. `bare` matters only to CFF fonts.
    auto out = std::make_shared<Subset>(Subset{use.font, subset_font(use, bare && use.font->is_cff()), false});
    if (deflate && out->file.is_ok()) {
      std::vector<uint8_t>& bytes = out->file.value();
      Result<std::string, std::string> packed =
          deflate_stream(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      if (packed) {
        bytes = std::vector<uint8_t>(packed->begin(), packed->end());
        // Set only once the bytes are replaced, so the flag always matches what `file` holds.
        out->deflated = true;
      }
    }
    // Taken after packing, so the hash is of the bytes as they are kept, compressed or not.
    if (out->file.is_ok()) {
      const std::vector<uint8_t>& bytes = out->file.value();
      out->hash = serial::fold_hash(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    return std::shared_ptr<const Subset>(std::move(out));
  });
}

}  // namespace runel::pdf_writer
