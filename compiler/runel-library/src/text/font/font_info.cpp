/*
 * Reads a font face's tables into a FontInfo: family, variant, coverage, flags and axes.
 * FontInfo::from_ttf drives it, taking names from sfnt::find_name, trimming the family with
 * typographic_family, and letting a FontException found by PostScript name override single fields.
 * Coverage is put off: of_face hashes the character map and keeps the font data, and the first
 * Coverage::read opens the face again and builds the runs. Copies of a Coverage share that pending
 * state, so the build happens once for all of them.
 */
#include "runel/library/text/font/font_book.h"

#include <hb-ot.h>
#include <hb.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>

#include "runel/utils/lazy.h"
#include "text/font/exceptions.h"
#include "text/font/sfnt.h"

namespace runel {

namespace {

// Mac OS Roman, bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kMacRoman = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7,
    0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5,
    0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9,
    0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248,
    0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7,
    0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD,
    0x02DB, 0x02C7,
};

// The macro writes without checks, so `c` must be a valid code point and no surrogate; both
// decoders below see to that. Four bytes hold the longest result.
void push_utf8(std::string& out, UChar32 c) {
  char buf[4];
  int32_t len = 0;
  U8_APPEND_UNSAFE(buf, len, c);
  out.append(buf, static_cast<size_t>(len));
}

// Big-endian units, with surrogate pairs joined: D8 3D DE 00 is lead D83D and trail DE00, giving
// U+1F600. Malformed input fails as a whole instead of yielding part of a name.
std::optional<std::string> decode_utf16be(std::span<const uint8_t> bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string out;
  size_t i = 0;
  auto unit = [&](size_t at) { return static_cast<char16_t>(bytes[at] << 8 | bytes[at + 1]); };
  while (i < bytes.size()) {
    char16_t lead = unit(i);
    i += 2;
    if (!U16_IS_SURROGATE(lead)) {
      push_utf8(out, lead);
      continue;
    }
    // A trail without a lead, or a lead as the last unit.
    if (!U16_IS_SURROGATE_LEAD(lead) || i >= bytes.size()) return std::nullopt;
    char16_t trail = unit(i);
    if (!U16_IS_TRAIL(trail)) return std::nullopt;
    i += 2;
    push_utf8(out, U16_GET_SUPPLEMENTARY(lead, trail));
  }
  return out;
}

std::string decode_mac_roman(std::span<const uint8_t> bytes) {
  std::string out;
  // Bytes below 0x80 are ASCII, the rest index the table: 0x8A reads entry 10, U+00E4. Every byte
  // has a character, so this cannot fail.
  for (uint8_t b : bytes) push_utf8(out, b < 0x80 ? UChar32{b} : UChar32{kMacRoman[b - 0x80]});
  return out;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool ends_with_separator(std::string_view text) {
  return !text.empty() && (text.back() == ' ' || text.back() == '-' || text.back() == '_');
}

// Compared with lowercased text, so entries must be lowercase.
constexpr std::string_view kStyleSuffixes[] = {
    "normal", "italic", "oblique", "slanted", "thin",   "th",        "hairline", "light",      "lt",
    "regular", "medium", "med",    "md",      "bold",   "bd",        "demi",     "extb",       "black",
    "blk",    "bk",     "heavy",   "narrow",  "condensed", "cond",   "cn",       "cd",         "compressed",
    "expanded", "exp",  "vf",      "var",     "variable",
};
// The first match ends the search, so a longer modifier has to stand before one that is its
// ending: with "x" ahead of "ex", "foo-ex" would leave "foo-e", which has no separator to cut at.
constexpr std::string_view kModifiers[] = {"extra", "ext", "ex", "x", "semi", "sem", "sm", "demi", "dem", "ultra"};

// Combines the selection bits of OS/2 with words in the full name, name 4, since either may be all
// a font offers. Italic wins when both italic and oblique are found.
FontStyle read_style(const sfnt::Reader& name, const sfnt::Table& os2_table) {
  std::string full = sfnt::find_name(name, 4).value_or("");
  std::transform(full.begin(), full.end(), full.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  sfnt::Reader os2 = os2_table.reader();
  uint16_t selection = os2.u16(62);
  bool italic = (selection & 1) != 0 || full.find("italic") != std::string::npos;
  // The oblique bit has a meaning from version 4 of the table on, and it is ignored when the
  // italic bit is set.
  bool oblique = (os2_table.present() && os2.u16(0) >= 4 && (selection & 0x200) != 0 && (selection & 1) == 0) ||
                 full.find("oblique") != std::string::npos || full.find("slanted") != std::string::npos;
  if (italic) return FontStyle::Italic;
  if (oblique) return FontStyle::Oblique;
  return FontStyle::Normal;
}

uint16_t stretch_of_width_class(uint16_t width_class) {
  constexpr uint16_t kStretches[] = {500, 625, 750, 875, 1000, 1125, 1250, 1500, 2000};
  // Classes 1 to 9 index the table, so 3 gives 750; a class outside them counts as normal width.
  return width_class >= 1 && width_class <= 9 ? kStretches[width_class - 1] : 1000;
}

FontTag tag_of(hb_tag_t tag) {
  FontTag out;
  // The first character sits in the highest byte: for "wght", shift 24 gives 'w' and shift 0 gives
  // 't'.
  for (int i = 0; i < 4; i++) out.bytes[static_cast<size_t>(i)] = static_cast<char>(tag >> (24 - 8 * i) & 0xFF);
  return out;
}

std::vector<FontAxis> read_axes(hb_face_t* face) {
  unsigned count = hb_ot_var_get_axis_count(face);
  std::vector<hb_ot_var_axis_info_t> infos(count);
  // `count` goes in as the room available and comes back as the number written, which is what the
  // loop has to use.
  hb_ot_var_get_axis_infos(face, 0, &count, infos.data());
  std::vector<FontAxis> axes;
  axes.reserve(count);
  for (unsigned i = 0; i < count; i++) {
    axes.push_back(FontAxis{tag_of(infos[i].tag), infos[i].min_value, infos[i].max_value, infos[i].default_value});
  }
  return axes;
}

std::vector<uint32_t> read_codepoints(hb_face_t* face) {
  hb_set_t* set = hb_set_create();
  hb_face_collect_unicodes(face, set);
  // One bulk copy: a call per code point was most of describing a face.
  std::vector<uint32_t> codepoints(hb_set_get_population(set));
  // HB_SET_VALUE_INVALID starts ahead of the first element. The values come in ascending order, as
  // Coverage::from_vec likes them, and the vector shrinks to the number actually written.
  codepoints.resize(hb_set_next_many(set, HB_SET_VALUE_INVALID, codepoints.data(),
                                     static_cast<unsigned>(codepoints.size())));
  hb_set_destroy(set);
  return codepoints;
}

}  // namespace

// Walks the 12-byte records that follow the 6-byte header and returns the first one with this id
// that can be decoded, whatever its language. A record with an unsupported encoding, an
// out-of-range string or broken UTF-16 is passed over, so a later one can still answer.
std::optional<std::string> sfnt::find_name(const sfnt::Reader& name, uint16_t name_id) {
  uint16_t count = name.u16(2);
  size_t strings = name.u16(4);
  for (size_t i = 0; i < count; i++) {
    size_t rec = 6 + 12 * i;
    // Records lie in a row, so once one does not fit, none after it does.
    if (!name.has(rec, 12)) break;
    if (name.u16(rec + 6) != name_id) continue;
    uint16_t platform = name.u16(rec);
    uint16_t encoding = name.u16(rec + 2);
    // A record's string offset counts from the string storage, not from the start of the table.
    auto bytes = name.bytes(strings + name.u16(rec + 10), name.u16(rec + 8));
    if (!bytes) continue;
    if (platform == 0 || (platform == 3 && (encoding == 0 || encoding == 1))) {
      if (auto text = decode_utf16be(*bytes)) return text;
    } else if (platform == 1 && encoding == 0) {
      return decode_mac_roman(*bytes);
    }
  }
  return std::nullopt;
}

// Cuts style words off the end of a family name, as long as a separator sets them off. "Foo Sans
// Extra Bold Italic" loses "Italic", then "Bold" and with it the modifier "Extra", leaving "Foo
// Sans". "FooBold" stays whole because nothing separates the word.
std::string typographic_family(std::string_view family) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!family.empty() && is_space(family.front())) family.remove_prefix(1);
  while (!family.empty() && is_space(family.back())) family.remove_suffix(1);
  while (!family.empty() && family.front() == '.') family.remove_prefix(1);

  std::string lower(family);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  std::string_view trimmed = lower;
  while (true) {
    size_t len = trimmed.size();
    std::string_view t = trimmed;
    bool shortened = false;
    bool cut = true;
    // Takes off style words written together: "foo bolditalic" loses "italic", then "bold", before
    // the separator is looked at.
    while (cut) {
      cut = false;
      for (std::string_view suffix : kStyleSuffixes) {
        if (ends_with(t, suffix)) {
          t.remove_suffix(suffix.size());
          shortened = cut = true;
          break;
        }
      }
    }
    // An empty rest means the name consists of style words alone, so "Bold" stays "Bold".
    if (!shortened || t.empty()) break;
    if (ends_with_separator(t)) {
      t.remove_suffix(1);
      trimmed = t;
    }
    // A modifier goes only after a style word was found behind it, and only with a separator of
    // its own in front.
    for (std::string_view modifier : kModifiers) {
      if (!ends_with(t, modifier)) continue;
      std::string_view rest = t.substr(0, t.size() - modifier.size());
      if (ends_with_separator(rest)) trimmed = rest.substr(0, rest.size() - 1);
      break;
    }
    // Without progress the next round would do the same again, so this is what ends the loop for
    // names like "FooBold".
    if (trimmed.size() >= len) break;
  }
  // Lowercasing changed ASCII letters alone, so byte lengths agree and the original can be cut
  // with its case kept.
  return std::string(family.substr(0, trimmed.size()));
}

// Stores the set as alternating gap and run lengths, starting with a gap. The code points 65, 66,
// 67, 70 become 65, 3, 2, 1: skip 65, take 3, skip 2, take 1, with `end` at 71.
Coverage Coverage::from_vec(std::vector<uint32_t> codepoints) {
  // A face's own set comes in order without repeats: sorting it again was most of reading a font
  // book, and the run walk below tolerates repeats in what it is given sorted.
  if (!std::is_sorted(codepoints.begin(), codepoints.end())) std::sort(codepoints.begin(), codepoints.end());
  Coverage out;
  size_t i = 0;
  uint32_t next = 0;
  while (i < codepoints.size()) {
    // One run: as far as each code point is the previous one or one past it.
    uint32_t first = codepoints[i];
    uint32_t last = first;
    for (i++; i < codepoints.size() && codepoints[i] - last <= 1; i++) last = codepoints[i];
    out.m_runs.runs.push_back(first - next);
    out.m_runs.runs.push_back(last - first + 1);
    next = last + 1;
  }
  // Widened before adding, so the largest 32-bit value does not wrap to 0.
  out.m_runs.end = codepoints.empty() ? 0 : uint64_t{codepoints.back()} + 1;
  return out;
}

// What a put-off build needs, and where its result goes. The key is fixed at construction, so
// hashing never needs the runs.
struct Coverage::Pending {
  Pending(Bytes data, uint32_t index, u128 key) : data(std::move(data)), index(index), key(key) {}

  Bytes data;
  uint32_t index;
  u128 key;
  uint8_t state = 0;
  Runs runs;

  // Runs through lazy_build_once, which is why it may write to an object passed as const. A face
  // that does not open leaves the runs empty, so such a coverage contains nothing.
  static void build(const void* self) {
    auto* pending = const_cast<Pending*>(static_cast<const Pending*>(self));
    if (hb_face_t* face = sfnt::open_face(pending->data, pending->index)) {
      pending->runs = from_vec(read_codepoints(face)).m_runs;
      hb_face_destroy(face);
    }
    // The runs are all that is read from now on, so the font data need not be held any longer.
    pending->data = Bytes();
  }
};

Coverage Coverage::of_face(hb_face_t* face, Bytes data, uint32_t index) {
  // HarfBuzz collects the code points from the cmap alone, dropping glyphs past the face's count.
  StableHasher h;
  sfnt::Table cmap_table(face, "cmap");
  sfnt::Reader cmap = cmap_table.reader();
  // A missing table hashes as empty bytes.
  h.write(cmap.bytes(0, cmap.size()).value_or(std::span<const uint8_t>()));
  h.write_u32(hb_face_get_glyph_count(face));
  Coverage out;
  out.m_pending = std::make_shared<Pending>(std::move(data), index, h.finish128());
  return out;
}

void Coverage::hash(StableHasher& h) const {
  // The first byte keeps the two forms apart. A pending coverage goes on hashing by its key after
  // it is built, so its hash does not depend on whether anyone has read it.
  h.write_u8(m_pending ? 1 : 0);
  if (m_pending) return h.write_u128(m_pending->key);
  stable_hash(h, std::span<const uint32_t>(m_runs.runs));
}

const Coverage::Runs& Coverage::read() const {
  if (!m_pending) return m_runs;
  // The acquire load makes the finished runs visible to a thread that finds the state built, and
  // spares it the slow path.
  if (__atomic_load_n(&m_pending->state, __ATOMIC_ACQUIRE) != detail::kLazyBuilt) {
    detail::lazy_build_once(m_pending->state, &Pending::build, m_pending.get());
  }
  return m_pending->runs;
}

// Walks the runs adding up lengths; odd entries are the covered ones. For 65, 3, 2, 1, the value
// 66 falls in the run from 65 to 67, while 69 falls in the gap before 70 and fails. Cost grows
// with the number of runs passed.
bool Coverage::contains(uint32_t c) const {
  const Runs& read = this->read();
  const std::vector<uint32_t>& runs = read.runs;
  if (c >= read.end) return false;
  uint64_t start = 0;
  for (size_t i = 0; i < runs.size(); i++) {
    uint64_t end = start + runs[i];
    if (i % 2 == 1 && c >= start && c < end) return true;
    if (c < end) return false;
    start = end;
  }
  return false;
}

// With a repeated tag the last axis wins, the same choice FontVariations::resolve makes.
const FontAxis* FontInfo::axis(std::string_view tag) const {
  const FontAxis* found = nullptr;
  for (const FontAxis& a : axes) {
    if (a.tag.view() == tag) found = &a;
  }
  return found;
}

std::optional<FontInfo> FontInfo::new_(const Bytes& data, uint32_t index) {
  hb_face_t* face = sfnt::open_face(data, index);
  if (!face) return std::nullopt;
  std::optional<FontInfo> info = from_ttf(face, data, index);
  hb_face_destroy(face);
  return info;
}

// Borrows `face`: the caller still has to destroy it, also when this gives none. That happens when
// neither an exception nor name 1 supplies a family.
std::optional<FontInfo> FontInfo::from_ttf(hb_face_t* face, const Bytes& data, uint32_t index) {
  sfnt::Table name_table(face, "name");
  sfnt::Reader name = name_table.reader();
  const FontException* exception = nullptr;
  if (auto postscript = sfnt::find_name(name, 6)) exception = find_font_exception(*postscript);

  FontInfo info;
  if (exception && !exception->family.empty()) {
    info.family = std::string(exception->family);
  } else if (auto family = sfnt::find_name(name, 1)) {
    info.family = typographic_family(*family);
  } else {
    return std::nullopt;
  }

  sfnt::Table os2_table(face, "OS/2");
  sfnt::Reader os2 = os2_table.reader();
  // An exception can only force oblique here; otherwise the tables decide.
  info.variant.style = exception && exception->style == ExceptionStyle::Oblique ? FontStyle::Oblique
                                                                                 : read_style(name, os2_table);
  // Zero in an exception means it leaves the field to the font, for stretch below as well.
  if (exception && exception->weight != 0) {
    info.variant.weight = FontWeight{exception->weight};
  } else {
    uint16_t weight = os2_table.present() ? os2.u16(4) : 400;
    info.variant.weight = FontWeight{std::clamp<uint16_t>(weight, 100, 900)};
  }
  if (exception && exception->stretch != 0) {
    info.variant.stretch = FontStretch{exception->stretch};
  } else {
    info.variant.stretch = FontStretch{os2_table.present() ? stretch_of_width_class(os2.u16(6)) : uint16_t{1000}};
  }

  info.coverage = Coverage::of_face(face, data, index);
  sfnt::Table post(face, "post");
  if (post.reader().u32(12) != 0) info.flags.bits |= FontFlags::kMonospace;
  // The PANOSE bytes start at 32: a 2 there stands for Latin text, and the next byte from 2 to 10
  // for a kind of serif.
  if (os2.size() >= 45 && os2.u8(32) == 2 && os2.u8(33) >= 2 && os2.u8(33) <= 10) info.flags.bits |= FontFlags::kSerif;
  if (sfnt::Table(face, "MATH").present()) info.flags.bits |= FontFlags::kMath;
  if (sfnt::Table(face, "fvar").present()) info.flags.bits |= FontFlags::kVariable;
  info.axes = read_axes(face);
  return info;
}

}  // namespace runel
