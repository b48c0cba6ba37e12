// Content streams: every drawing is one balanced q ... Q group, so a fill, stroke or opacity never
// leaks into what follows. The page's space is flipped once at its start, so coordinates arrive
// y-down from the top-left corner as the caller gives them.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <mutex>

#include "glyph_text.h"
#include "runel/utils/prefetch.h"
#include "runel/utils/shrink.h"
#include "state.h"

namespace runel::pdf_writer {

namespace {

// The most a number's text takes.
constexpr size_t kNumberMax = 64;

// Writes the number's text at `p`, at most `kNumberMax` bytes, and returns its end.
char* put_number(char* p, float value) {
  if (!std::isfinite(value)) value = 0;
  // A float times 10000 is exact in a double, so rounding it half away from zero by hand gives
  // what std::round would, without the library calls.
  double s = static_cast<double>(value) * 10000.0;
  // Below 1e11 the ten-thousandths fit an integer exactly: its digits are the fixed notation's,
  // without the cost of formatting a double.
  if (std::fabs(s) < 1e15) {
    auto scaled = static_cast<int64_t>(s);
    double rest = s - static_cast<double>(scaled);
    if (rest >= 0.5) scaled++;
    if (rest <= -0.5) scaled--;
    if (scaled == 0) {
      *p++ = '0';
      return p;
    }
    // Written in place, the whole part's length found first, so no copy is needed.
    uint64_t magnitude = scaled < 0 ? static_cast<uint64_t>(-scaled) : static_cast<uint64_t>(scaled);
    if (scaled < 0) *p++ = '-';
    uint64_t fraction = magnitude % 10000, whole = magnitude / 10000;
    size_t length = 1;
    for (uint64_t bound = 10; length < 19 && whole >= bound; bound *= 10) ++length;
    p += length;
    char* q = p;
    do {
      *--q = static_cast<char>('0' + whole % 10);
      whole /= 10;
    } while (whole != 0);
    if (fraction != 0) {
      int digits = 4;
      while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
      }
      *p = '.';
      p += 1 + digits;
      q = p;
      for (int i = 0; i < digits; ++i, fraction /= 10) *--q = static_cast<char>('0' + fraction % 10);
    }
    return p;
  }
  double v = std::round(s) / 10000.0;
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_chars(p, p + kNumberMax, static_cast<int64_t>(v)).ptr;
  char* end = std::to_chars(p, p + kNumberMax, v, std::chars_format::fixed, 4).ptr;
  while (end > p && end[-1] == '0') --end;
  return end;
}

}  // namespace

void write_number(std::string& out, float value) {
  char buf[kNumberMax];
  out.append(buf, static_cast<size_t>(put_number(buf, value) - buf));
}

namespace {

// The numbers, each followed by a space, then the operator: one append for the whole line.
void op(std::string& out, std::initializer_list<float> values, std::string_view name) {
  char buf[8 * (kNumberMax + 1)];
  char* p = buf;
  for (float v : values) {
    if (p + kNumberMax + 1 > buf + sizeof(buf)) {
      out.append(buf, static_cast<size_t>(p - buf));
      p = buf;
    }
    p = put_number(p, v);
    *p++ = ' ';
  }
  if (p + name.size() + 1 > buf + sizeof(buf)) {
    out.append(buf, static_cast<size_t>(p - buf));
    out.append(name);
    out.push_back('\n');
    return;
  }
  std::memcpy(p, name.data(), name.size());
  p += name.size();
  *p++ = '\n';
  out.append(buf, static_cast<size_t>(p - buf));
}

void write_path(std::string& out, const Path& path) {
  const auto& pts = path.points();
  size_t p = 0;
  for (Path::Verb verb : path.verbs()) {
    switch (verb) {
      case Path::Verb::Move: op(out, {pts[p], pts[p + 1]}, "m"); p += 2; break;
      case Path::Verb::Line: op(out, {pts[p], pts[p + 1]}, "l"); p += 2; break;
      case Path::Verb::Cubic:
        op(out, {pts[p], pts[p + 1], pts[p + 2], pts[p + 3], pts[p + 4], pts[p + 5]}, "c");
        p += 6;
        break;
      case Path::Verb::Close: out.append("h\n"); break;
    }
  }
}

}  // namespace

std::string& Surface::out() {
  Document::State& st = *m_document->m_state;
  if (m_pattern) return st.patterns[m_page].content;
  return m_form ? st.forms[m_page].content : st.pages[m_page].content;
}

void Surface::push_transform(const Transform& t) {
  std::string& o = out();
  // Nearly every one is a move, as each text run's: its fixed numbers go as they are.
  if (t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1) {
    static constexpr std::string_view kMove = "q\n1 0 0 1 ";
    char buf[kMove.size() + 2 * kNumberMax + 5];
    char* p = buf;
    std::memcpy(p, kMove.data(), kMove.size());
    p = put_number(p + kMove.size(), t.e);
    *p++ = ' ';
    p = put_number(p, t.f);
    std::memcpy(p, " cm\n", 4);
    o.append(buf, static_cast<size_t>(p + 4 - buf));
  } else {
    o.append("q\n");
    op(o, {t.a, t.b, t.c, t.d, t.e, t.f}, "cm");
  }
  ++m_depth;
  m_document->m_state->validator.nesting(m_depth + 1);
}

void Surface::push_clip_path(const Path& path, FillRule rule) {
  std::string& o = out();
  o.append("q\n");
  write_path(o, path);
  o.append(rule == FillRule::EvenOdd ? "W* n\n" : "W n\n");
  ++m_depth;
  m_document->m_state->validator.nesting(m_depth + 1);
}

void Surface::pop() {
  if (m_depth == 0) return;
  out().append("Q\n");
  --m_depth;
}

void Surface::set_fill(std::optional<Fill> fill, std::optional<PatternId> pattern) {
  m_fill = std::move(fill);
  m_fill_pattern = pattern;
}
void Surface::set_stroke(std::optional<Stroke> stroke, std::optional<PatternId> pattern) {
  m_stroke = std::move(stroke);
  m_stroke_pattern = pattern;
}

namespace {

// The most a process colour's operator line takes.
constexpr size_t kColorMax = 16 + 4 * (kNumberMax + 1);

// Writes a process colour's operators at `p` and returns their end; the document and the page
// being recorded learn which colour spaces are used.
char* put_process_color(char* p, const ProcessColor& c, bool stroke, Document::State& st) {
  using namespace std::string_view_literals;
  size_t n = 1;
  std::string_view space = "/Cg"sv;
  switch (c.space) {
    case ProcessColor::Space::Gray: st.gray = true; break;
    case ProcessColor::Space::Srgb: st.srgb = true, n = 3, space = "/Crgb"sv; break;
    case ProcessColor::Space::Cmyk: st.cmyk = true, n = 4, space = "/Ccmyk"sv; break;
  }
  if (st.recording) {
    st.recording->gray |= c.space == ProcessColor::Space::Gray;
    st.recording->srgb |= c.space == ProcessColor::Space::Srgb;
    st.recording->cmyk |= c.space == ProcessColor::Space::Cmyk;
  }
  std::memcpy(p, space.data(), space.size());
  p += space.size();
  std::memcpy(p, stroke ? " CS " : " cs ", 4);
  p += 4;
  for (size_t i = 0; i < n; ++i) {
    p = put_number(p, static_cast<float>(c.components[i]) / 255.0f);
    *p++ = ' ';
  }
  std::memcpy(p, stroke ? "SCN\n" : "scn\n", 4);
  return p + 4;
}

}  // namespace

void Surface::write_color(const Color& color, bool stroke) {
  Document::State& st = *m_document->m_state;
  std::string& o = out();
  if (color.separation) {
    st.unkeepable();
    size_t k = st.separation(color.spot);
    fmt::format_to(std::back_inserter(o), "/Cs{}{}", k, stroke ? " CS " : " cs ");
    write_number(o, static_cast<float>(color.spot.tint) / 255.0f);
    o.append(stroke ? " SCN\n" : " scn\n");
    return;
  }
  char buf[kColorMax];
  o.append(buf, static_cast<size_t>(put_process_color(buf, color.process, stroke, st) - buf));
}

void Surface::write_paint(const Color& color, const std::optional<PatternId>& pattern, bool stroke) {
  if (!pattern) return write_color(color, stroke);
  m_document->m_state->unkeepable();
  fmt::format_to(std::back_inserter(out()), "/Pattern {} /Pt{} {}\n", stroke ? "CS" : "cs", pattern->index,
                 stroke ? "SCN" : "scn");
}

void Surface::fill_shading(const Path& path, FillRule rule, ShadingId shading, const Transform& t, float opacity) {
  if (path.is_empty()) return;
  m_document->m_state->unkeepable();
  std::string& o = out();
  o.append("q\n");
  write_opacity(opacity, 1);
  write_path(o, path);
  o.append(rule == FillRule::EvenOdd ? "W* n\n" : "W n\n");
  op(o, {t.a, t.b, t.c, t.d, t.e, t.f}, "cm");
  fmt::format_to(std::back_inserter(o), "/Sh{} sh\nQ\n", shading.index);
}

void Surface::push_soft_mask(FormId mask, bool luminosity) {
  m_document->m_state->unkeepable();
  std::vector<std::pair<uint32_t, bool>>& masks = m_document->m_state->soft_masks;
  size_t k = 0;
  while (k < masks.size() && masks[k] != std::pair{mask.index, luminosity}) k++;
  if (k == masks.size()) masks.emplace_back(mask.index, luminosity);
  fmt::format_to(std::back_inserter(out()), "q\n/Sm{} gs\n", k);
  ++m_depth;
  m_document->m_state->validator.transparency(m_location);
  m_document->m_state->validator.nesting(m_depth + 1);
}

void Surface::write_opacity(float fill, float stroke) {
  if (fill >= 1 && stroke >= 1) return;
  m_document->m_state->validator.transparency(m_location);
  Document::State& st = *m_document->m_state;
  size_t k = st.opacity(fill, stroke);
  std::string& o = out();
  o.append("/Gs");
  fmt::format_int number(k);
  if (PageEffects* r = m_form ? nullptr : st.recording) {
    std::pair<float, float> pair{fill, stroke};
    size_t at = std::find(r->opacities.begin(), r->opacities.end(), pair) - r->opacities.begin();
    if (at == r->opacities.size()) r->opacities.push_back(pair);
    r->names.push_back(PageEffects::Name{static_cast<uint32_t>(o.size() - st.recording_base),
                                         static_cast<uint8_t>(number.size()), true, static_cast<uint32_t>(at)});
  }
  o.append(number.data(), number.size());
  o.append(" gs\n");
}

namespace {

// Width, caps, joins, miter limit and dashes: glyph outlines are stroked like paths.
void write_line_style(std::string& o, const Stroke& s) {
  op(o, {s.width}, "w");
  fmt::format_to(std::back_inserter(o), "{} J {} j\n", static_cast<int>(s.cap), static_cast<int>(s.join));
  op(o, {s.miter_limit}, "M");
  if (s.dash) {
    o.push_back('[');
    for (size_t i = 0; i < s.dash->array.size(); ++i) {
      if (i) o.push_back(' ');
      write_number(o, s.dash->array[i]);
    }
    o.append("] ");
    op(o, {s.dash->offset}, "d");
  }
}

}  // namespace

void Surface::draw_path(const Path& path) {
  if (path.is_empty() || (!m_fill && !m_stroke)) return;
  std::string& o = out();
  o.append("q\n");
  write_opacity(m_fill ? m_fill->opacity : 1, m_stroke ? m_stroke->opacity : 1);
  if (m_fill) write_paint(m_fill->paint, m_fill_pattern, false);
  if (m_stroke) {
    write_paint(m_stroke->paint, m_stroke_pattern, true);
    write_line_style(o, *m_stroke);
  }
  write_path(o, path);
  bool even_odd = m_fill && m_fill->rule == FillRule::EvenOdd;
  if (m_fill && m_stroke)
    o.append(even_odd ? "B*\n" : "B\n");
  else if (m_fill)
    o.append(even_odd ? "f*\n" : "f\n");
  else
    o.append("S\n");
  o.append("Q\n");
}

namespace {

void append_glyph_run(std::string& o, float x, float y, std::span<const Glyph> glyphs, const Font& font, float size) {
  // Written into a buffer on the stack and appended when it fills: most of the run's text is a
  // few bytes per glyph, and appending each piece to the string checks its room each time.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  static constexpr std::string_view kTm = "1 0 0 -1 ", kTmEnd = " Tm\n[", kTj = "] TJ\n";
  // What one glyph writes at most (a new line's operators and numbers, an adjustment, its code),
  // and the run's end.
  constexpr size_t kPerGlyph = 3 * kNumberMax + 48;
  char buf[8192];
  char* p = buf;
  char* const full = buf + sizeof(buf) - kPerGlyph;
  auto put = [&](std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    p += text.size();
  };
  // Glyphs that need no adjustment between them share one string.
  float pen = x;
  float line_y = NAN;
  float cur = 0;
  bool open = false;
  bool in_string = false;
  for (const Glyph& g : glyphs) {
    if (p > full) {
      o.append(buf, static_cast<size_t>(p - buf));
      p = buf;
    }
    float gx = pen + g.x_offset;
    float gy = y - g.y_offset;
    if (!open || gy != line_y) {
      if (in_string) *p++ = '>';
      in_string = false;
      if (open) put(kTj);
      put(kTm);
      p = put_number(p, gx);
      *p++ = ' ';
      p = put_number(p, gy);
      put(kTmEnd);
      open = true;
      line_y = gy;
      cur = gx;
    }
    float adjust = (cur - gx) * 1000.0f / size;
    if (std::fabs(adjust) > 0.0005f && std::isfinite(adjust)) {
      if (in_string) *p++ = '>';
      in_string = false;
      p = put_number(p, adjust);
    }
    if (!in_string) *p++ = '<';
    in_string = true;
    uint32_t v = g.id;
    p[0] = kDigits[(v >> 12) & 15];
    p[1] = kDigits[(v >> 8) & 15];
    p[2] = kDigits[(v >> 4) & 15];
    p[3] = kDigits[v & 15];
    p += 4;
    cur = gx + font.advance(g.id) * size / 1000.0f;
    pen += g.x_advance;
  }
  if (in_string) *p++ = '>';
  if (open) put(kTj);
  o.append(buf, static_cast<size_t>(p - buf));
}

}  // namespace

std::string encode_glyph_run(float x, float y, std::span<const Glyph> glyphs, const Font& font, float size) {
  std::string out;
  append_glyph_run(out, x, y, glyphs, font, size);
  return out;
}

namespace {

// Whether each piece's glyph stands for no text in the font's map yet, or for the piece's.
bool maps_alike(const FontUse& use, const std::vector<GlyphUse::Piece>& pieces, std::string_view text) {
  for (const GlyphUse::Piece& p : pieces) {
    const std::string* known = use.text_of(p.glyph);
    if (known && std::string_view(*known) != text.substr(p.start, p.end - p.start)) return false;
  }
  return true;
}

}  // namespace

GlyphUse glyph_use(std::span<const Glyph> glyphs, std::string_view text) {
  // Which glyphs this call has met, by stamp: a glyph's entry is current when its stamp is this
  // call's, so nothing is cleared between calls. The lists grow in scratch space and are copied
  // out at their size, since callers keep them for every run they draw.
  struct Seen {
    uint32_t glyph = 0;
    uint32_t piece = 0;
    uint32_t index = 0;
  };
  // Grown to the largest id met, not made for every id at once: a table for all 65,536 ids is
  // 768 KB, written whole in each thread that draws, where text uses a few thousand ids.
  thread_local std::vector<Seen> table;
  thread_local uint32_t last_stamp = 0;
  thread_local std::vector<uint16_t> ids;
  thread_local std::vector<GlyphUse::Piece> pieces;
  std::vector<Seen>& seen = table;
  if (++last_stamp == 0) {
    std::fill(seen.begin(), seen.end(), Seen{});
    last_stamp = 1;
  }
  const uint32_t stamp = last_stamp;
  std::vector<uint16_t>& drawn = ids;
  std::vector<GlyphUse::Piece>& texts = pieces;
  drawn.clear();
  texts.clear();

  // Each glyph stands for what its cluster shows, the cluster's later glyphs for nothing.
  GlyphUse use;
  const Glyph* prev = nullptr;
  for (const Glyph& g : glyphs) {
    // Codes are two bytes: a larger id cannot be drawn.
    if (g.id > 0xFFFF) continue;
    auto id = static_cast<uint16_t>(g.id);
    // New entries carry no stamp, so they read as not met yet.
    if (id >= seen.size())
      seen.resize(std::min<size_t>(0x10000, std::max({size_t{id} + 1, seen.size() * 2, size_t{1024}})));
    Seen& s = seen[id];
    if (s.glyph != stamp) {
      s.glyph = stamp;
      drawn.push_back(id);
    }
    bool first = prev == nullptr || prev->text_start != g.text_start || prev->text_end != g.text_end;
    prev = &g;
    if (!first || g.text_start >= g.text_end || g.text_end > text.size()) continue;
    auto [start, end] = shown_text(text, g.text_start, g.text_end);
    if (s.piece != stamp) {
      s.piece = stamp;
      s.index = static_cast<uint32_t>(texts.size());
      texts.push_back(GlyphUse::Piece{id, start, end});
    } else if (!use.conflict) {
      // Mostly one byte each: compared in place, without a call.
      const GlyphUse::Piece& known = texts[s.index];
      size_t n = known.end - known.start;
      if (n != end - start)
        use.conflict = true;
      else if (n == 1)
        use.conflict = text[known.start] != text[start];
      else
        use.conflict = std::memcmp(text.data() + known.start, text.data() + start, n) != 0;
    }
  }
  use.glyphs.assign(drawn.begin(), drawn.end());
  use.pieces.assign(texts.begin(), texts.end());
  return use;
}

void Surface::draw_glyphs(float x, float y, std::span<const Glyph> glyphs, const FontRef& font, std::string_view text,
                          float size, bool outlined, const std::string* encoded, const GlyphUse* kept) {
  // A run's text is empty exactly when it has no glyphs.
  bool given = encoded && kept;
  if (!font || (given ? encoded->empty() : glyphs.empty())) return;
  Document::State& st = *m_document->m_state;
  size_t k = st.font(font);

  // A glyph that already stands for another text cannot say both in the font's map: the run takes
  // the next font of the face whose map lets every glyph keep its text, and carries its text as
  // ActualText only when the face has no more fonts or a glyph stands for two texts in the run.
  GlyphUse planned;
  if (kept == nullptr) planned = glyph_use(glyphs, text);
  const GlyphUse& run = kept ? *kept : planned;
  PageEffects* r = m_form ? nullptr : st.recording;
  // A recorded run fills the record alone: the replay fills its document's maps and decides.
  bool actual_text = false;
  if (!r) {
    actual_text = run.conflict || !maps_alike(st.fonts[k], run.pieces, text);
    for (size_t n = 1; n < kFontsPerFace && actual_text && !run.conflict; ++n) {
      k = st.variant_of(k);
      actual_text = !maps_alike(st.fonts[k], run.pieces, text);
    }
  }
  FontUse& use = st.fonts[k];
  if (!r) {
    // Drawn here, not replayed: the replays that follow no longer know the fonts' state.
    ++st.effects_changes;
    uint16_t last = run.glyphs.empty() ? 0 : *std::max_element(run.glyphs.begin(), run.glyphs.end());
    if (!run.glyphs.empty() && last >= use.seen.size()) {
      size_t n = std::min<size_t>(0x10000, std::max<size_t>(last + 1, use.seen.size() * 2));
      use.grow(n);
    }
    for (uint16_t g : run.glyphs) {
      uint8_t& seen = use.seen[g];
      if (!(seen & 1)) use.glyphs.insert(g);
      seen |= 1;
    }
    for (const GlyphUse::Piece& p : run.pieces)
      if (!(use.seen[p.glyph] & 2)) use.set_text(p.glyph, text.substr(p.start, p.end - p.start));
  }
  size_t recorded_font = 0;
  if (r) {
    while (recorded_font < r->fonts.size() && r->fonts[recorded_font].font.get() != font.get()) ++recorded_font;
    if (recorded_font == r->fonts.size()) r->fonts.push_back(PageEffects::FontEffect{font, {}, {}});
    PageEffects::FontEffect& effect = r->fonts[recorded_font];
    if (st.recorded_glyphs.size() <= recorded_font) st.recorded_glyphs.resize(recorded_font + 1);
    std::vector<uint64_t>& marks = st.recorded_glyphs[recorded_font];
    if (marks.empty()) marks.resize(0x10000 / 64);
    for (uint16_t g : run.glyphs) {
      uint64_t& word = marks[g >> 6];
      uint64_t bit = uint64_t{1} << (g & 63);
      if (word & bit) continue;
      word |= bit;
      effect.glyphs.push_back(g);
    }
    // A cluster's text is short; a longer one is not kept, so the page is walked again.
    if (r->texts.size() + text.size() > 0xFFFFFFFF) r->keepable = false;
    auto text_start = static_cast<uint32_t>(r->texts.size());
    r->texts.append(text);
    auto begin = static_cast<uint32_t>(r->pieces.size());
    for (const GlyphUse::Piece& p : run.pieces) {
      if (p.end - p.start > 0xFFFF) r->keepable = false;
      r->pieces.push_back(PageEffects::Piece{p.glyph, static_cast<uint16_t>(p.end - p.start), text_start + p.start});
    }
    r->runs.push_back(PageEffects::Run{static_cast<uint32_t>(recorded_font), begin,
                                       static_cast<uint32_t>(r->pieces.size()), text_start,
                                       static_cast<uint32_t>(text.size()), 0, 0, run.conflict, false});
  }
  st.validator.glyphs(glyphs, use, k, text, m_location);
  std::string& o = out();
  if (r) r->runs.back().content_begin = static_cast<uint32_t>(o.size() - st.recording_base);
  if (actual_text) {
    o.append("/Span <</ActualText <");
    for (unsigned char c : utf16be(text)) fmt::format_to(std::back_inserter(o), "{:02X}", c);
    o.append(">>> BDC\n");
  }
  bool stroked = outlined || m_stroke.has_value();
  // Most runs are filled with an opaque process colour: their opening operators are put together
  // in one buffer, the same bytes the general path below writes piece by piece.
  if (!actual_text && !stroked &&
      (!m_fill || (m_fill->opacity >= 1 && !m_fill_pattern && !m_fill->paint.separation))) {
    char buf[8 + kColorMax + 8 + 24 + kNumberMax + 8];
    char* p = buf;
    std::memcpy(p, "q\n", 2);
    p += 2;
    if (m_fill) p = put_process_color(p, m_fill->paint.process, false, st);
    std::memcpy(p, "BT\n/F", 5);
    p += 5;
    fmt::format_int number(k);
    if (r)
      r->names.push_back(PageEffects::Name{static_cast<uint32_t>(o.size() + static_cast<size_t>(p - buf) -
                                                                 st.recording_base),
                                           static_cast<uint8_t>(number.size()), false,
                                           static_cast<uint32_t>(recorded_font)});
    std::memcpy(p, number.data(), number.size());
    p += number.size();
    *p++ = ' ';
    p = put_number(p, size);
    std::memcpy(p, " Tf\n", 4);
    p += 4;
    o.append(buf, static_cast<size_t>(p - buf));
  } else {
    o.append("q\n");
    write_opacity(m_fill ? m_fill->opacity : 1, m_stroke ? m_stroke->opacity : 1);
    if (m_fill) write_paint(m_fill->paint, m_fill_pattern, false);
    if (m_stroke) {
      write_paint(m_stroke->paint, m_stroke_pattern, true);
      write_line_style(o, *m_stroke);
    }
    o.append("BT\n");
    o.append("/F");
    fmt::format_int number(k);
    if (r)
      r->names.push_back(PageEffects::Name{static_cast<uint32_t>(o.size() - st.recording_base),
                                           static_cast<uint8_t>(number.size()), false,
                                           static_cast<uint32_t>(recorded_font)});
    o.append(number.data(), number.size());
    o.push_back(' ');
    op(o, {size}, "Tf");
    if (stroked) o.append(m_fill ? "2 Tr\n" : "1 Tr\n");
  }
  if (encoded)
    o.append(*encoded);
  else
    append_glyph_run(o, x, y, glyphs, *font, size);
  o.append("ET\nQ\n");
  if (r) r->runs.back().content_end = static_cast<uint32_t>(o.size() - st.recording_base);
  if (actual_text) o.append("EMC\n");
}

namespace {

void write_literal(std::string& out, std::string_view text) {
  out.push_back('(');
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back(')');
}

// A text string: as it is when plain ASCII, else UTF-16BE in hex.
void write_text_string(std::string& out, std::string_view text) {
  bool ascii = std::all_of(text.begin(), text.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b >= 0x20 && b < 0x7F;
  });
  if (ascii) return write_literal(out, text);
  out.push_back('<');
  for (unsigned char c : utf16be(text)) fmt::format_to(std::back_inserter(out), "{:02X}", c);
  out.push_back('>');
}

}  // namespace

void Surface::draw_image(const ImageRef& image, float width, float height) {
  if (!image || !(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return;
  m_document->m_state->unkeepable();
  size_t k = m_document->m_state->image(image);
  m_document->m_state->validator.image(*image, m_location);
  std::string& o = out();
  // The image fills the unit square upwards; the page's space points down.
  o.append("q\n");
  op(o, {width, 0, 0, -height, 0, height}, "cm");
  o.append("/Im");
  o.append(fmt::format_int(k).c_str());
  o.append(" Do\nQ\n");
}

void Surface::draw_form(FormId form, float opacity) {
  if (form.index >= m_document->m_state->forms.size() || !(opacity > 0)) return;
  m_document->m_state->unkeepable();
  if (m_document->m_state->forms[form.index].group) m_document->m_state->validator.transparency(m_location);
  std::string& o = out();
  o.append("q\n");
  write_opacity(opacity, opacity);
  o.append("/Fm");
  o.append(fmt::format_int(form.index).c_str());
  o.append(" Do\nQ\n");
}

void Surface::draw_pdf_page(const EmbeddedPdfRef& pdf, uint64_t page, const std::array<double, 4>& visible,
                            uint32_t rotation, float width, float height) {
  if (!pdf || !(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return;
  m_document->m_state->unkeepable();
  size_t k = m_document->m_state->pdf_page(pdf, page, visible, rotation, m_location);
  m_document->m_state->validator.pdf_page(m_location);
  // An empty visible area shows nothing, but the page is still checked when the file is written.
  if (!(visible[2] > visible[0]) || !(visible[3] > visible[1])) return;
  std::string& o = out();
  // The form's matrix maps the page onto the unit square, upwards, as an image fills it.
  o.append("q\n");
  op(o, {width, 0, 0, -height, 0, height}, "cm");
  o.append("/Pd");
  o.append(fmt::format_int(k).c_str());
  o.append(" Do\nQ\n");
}

ContentId Surface::start_span(const std::optional<std::string>& lang, const std::optional<std::string>& alt) {
  if (m_form) return ContentId{};
  PageRecord& page = m_document->m_state->pages[m_page];
  ContentId id{static_cast<uint32_t>(m_page), page.mcids++};
  std::string& o = page.content;
  // Once per tagged run, and most carry only their number: that case is put together here and
  // appended once.
  using namespace std::string_view_literals;
  fmt::format_int mcid(id.mcid);
  if (!lang && !alt) {
    char marker[48];
    constexpr std::string_view head = "/Span <</MCID "sv, tail = ">> BDC\n"sv;
    char* w = std::copy(head.begin(), head.end(), marker);
    w = std::copy(mcid.data(), mcid.data() + mcid.size(), w);
    w = std::copy(tail.begin(), tail.end(), w);
    o.append(marker, static_cast<size_t>(w - marker));
    ++m_marked;
    return id;
  }
  o.append("/Span <</MCID "sv);
  o.append(mcid.data(), mcid.size());
  if (lang) {
    o.append(" /Lang "sv);
    write_literal(o, *lang);
  }
  if (alt) {
    o.append(" /Alt "sv);
    write_text_string(o, *alt);
  }
  o.append(">> BDC\n"sv);
  ++m_marked;
  return id;
}

void Surface::start_artifact(uint8_t type, const std::optional<std::array<float, 4>>& box) {
  if (m_form) return;
  std::string& o = out();
  bool v2 = m_document->m_settings.version >= 4;
  m_document->m_state->validator.artifact(type, m_location);
  o.append("/Artifact <<");
  switch (type) {
    case 0: o.append("/Type /Pagination /Subtype /Header"); break;
    case 1: o.append("/Type /Pagination /Subtype /Footer"); break;
    case 2: o.append("/Type /Pagination /Subtype /Watermark"); break;
    case 3: o.append(v2 ? "/Type /Pagination /Subtype /PageNum" : "/Type /Pagination"); break;
    case 4: o.append(v2 ? "/Type /Pagination /Subtype /LineNum" : "/Type /Pagination"); break;
    case 5: o.append(v2 ? "/Type /Pagination /Subtype /Redaction" : "/Type /Pagination"); break;
    case 6: o.append(v2 ? "/Type /Pagination /Subtype /Bates" : "/Type /Pagination"); break;
    case 7: o.append("/Type /Pagination"); break;
    case 8: o.append("/Type /Layout"); break;
    case 9: o.append("/Type /Page"); break;
    case 10: o.append("/Type /Background"); break;
    default: break;
  }
  if (box) {
    // The box in the page's own space, y up.
    float height = m_document->m_state->pages[m_page].settings.height;
    const auto& b = *box;
    o.append(" /BBox [");
    for (float v : {b[0], height - b[3], b[2], height - b[1]}) {
      write_number(o, v);
      o.push_back(' ');
    }
    o.back() = ']';
  }
  o.append(">> BDC\n");
  ++m_marked;
}

void Surface::end_tagged() {
  if (m_marked == 0) return;
  --m_marked;
  out().append("EMC\n", 4);
}

Surface::Marked Surface::marked() const {
  uint32_t mcids = m_form ? 0 : m_document->m_state->pages[m_page].mcids;
  return Marked{mcids, static_cast<uint32_t>(m_marked)};
}

void Surface::write_marked(std::string_view ops, Marked after) {
  out().append(ops);
  if (!m_form) m_document->m_state->pages[m_page].mcids = after.mcids;
  m_marked = after.open;
}

namespace {

// Each glyph's first piece on the page, and each run's ActualText as the page's own first texts
// decide it, which holds in any document that knew no other text for the glyphs.
void summarise_page_firsts(PageEffects& effects) {
  effects.firsts_complete = false;
  effects.restates = false;
  // Per font and glyph id up to the font's largest, the glyph's first piece.
  std::vector<std::vector<uint32_t>> first(effects.fonts.size());
  for (size_t f = 0; f < effects.fonts.size(); ++f) {
    const std::vector<uint16_t>& glyphs = effects.fonts[f].glyphs;
    effects.fonts[f].firsts.clear();
    first[f].assign(glyphs.empty() ? 0 : size_t{glyphs.back()} + 1, UINT32_MAX);
  }
  for (PageEffects::Run& r : effects.runs) {
    if (r.font >= effects.fonts.size()) return;
    PageEffects::FontEffect& font = effects.fonts[r.font];
    std::vector<uint32_t>& firsts = first[r.font];
    bool actual = r.conflict;
    for (uint32_t i = r.begin; i < r.end; ++i) {
      const PageEffects::Piece& p = effects.pieces[i];
      // A replay marks glyphs up to the largest drawn.
      if (p.glyph >= firsts.size()) return;
      uint32_t& slot = firsts[p.glyph];
      if (slot == UINT32_MAX) {
        slot = i;
        font.firsts.push_back(p);
      } else if (!actual) {
        const PageEffects::Piece& q = effects.pieces[slot];
        actual = p.size != q.size || effects.texts.compare(p.start, p.size, effects.texts, q.start, q.size) != 0;
      }
    }
    r.actual_text = actual;
    effects.restates = effects.restates || (actual && !r.conflict);
  }
  effects.firsts_complete = true;
}

}  // namespace

void Surface::record(PageEffects* effects) {
  Document::State& st = *m_document->m_state;
  if (PageEffects* done = st.recording) {
    for (size_t k = 0; k < done->fonts.size(); ++k) {
      std::vector<uint16_t>& glyphs = done->fonts[k].glyphs;
      if (k < st.recorded_glyphs.size() && !st.recorded_glyphs[k].empty())
        for (uint16_t g : glyphs) st.recorded_glyphs[k][g >> 6] = 0;
      std::sort(glyphs.begin(), glyphs.end());
      glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
    }
    summarise_page_firsts(*done);
  }
  st.recording = m_form ? nullptr : effects;
  st.recording_base = st.recording ? out().size() : 0;
  // Validating profiles report where they fail, which a kept page could not say again.
  if (effects && (m_form || st.validator.active())) effects->keepable = false;
}

std::string_view Surface::content() const { return const_cast<Surface*>(this)->out(); }

bool Surface::validates() const { return m_document->m_state->validator.active(); }

// What replaying a recording did to the fonts and opacities of a document in one state, and what
// it found there: a replay that finds an equal state makes the same changes and finds the same.
struct ReplayMerge {
  std::array<uint64_t, 2> before{}, after{};
  // One change, in the order made. `font` is the page's font for `Font`, an opacity's place in the
  // page's list for `Opacity`, else the document's font; `start` is a size for `Grow`, and with
  // `glyph` and `size` a text of the page's for `Text`.
  struct Change {
    enum class Kind : uint8_t { Font, Variant, Grow, Glyph, Text, Opacity };
    Kind kind = Kind::Font;
    uint16_t glyph = 0;
    uint16_t size = 0;
    uint32_t font = 0;
    uint32_t start = 0;
  };
  std::vector<Change> changes;
  std::vector<uint32_t> fonts, opacities, run_fonts;
  std::vector<uint8_t> actual;
  bool page_decides = false;
  // The hash of the numbers these give, which the memo's content is kept by.
  std::array<uint64_t, 2> numbers{};
};

class ReplayMemo {
 public:
  std::mutex mutex;
  // Hashes of the numbers, of what the steps wrote and of where the pieces went.
  std::array<std::array<uint64_t, 2>, 3> key{};
  std::shared_ptr<const std::string> content;
  // The content's own hash.
  std::array<uint64_t, 2> hash{};
  // The last merges, latest first: an edit that adds a glyph and one that takes it away again
  // leave the pages after it in two states.
  std::array<std::shared_ptr<const ReplayMerge>, 2> merges;
};

std::shared_ptr<ReplayMemo> new_replay_memo() { return std::make_shared<ReplayMemo>(); }

namespace {

// A glyph's text is a character or two: compared in place, without a call to memcmp.
bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

template <typename T>
std::string_view bytes_of(const std::vector<T>& v) {
  return std::string_view(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}

// A state no replay has seen: the fonts or opacities changed otherwise since the last replay.
std::array<uint64_t, 2> unseen_state(const std::array<uint64_t, 2>& key) {
  static std::atomic<uint64_t> last{0};
  uint64_t words[3] = {key[0], key[1], last.fetch_add(1, std::memory_order_relaxed) + 1};
  return serial::fold_hash(std::string_view(reinterpret_cast<const char*>(words), sizeof(words)));
}

// The state that `changes` make of the one `key` names, named by what they do, not by the page
// that made them: another recording that makes the same changes leaves the same state. A font is
// named by its address, which its page's record keeps taken.
std::array<uint64_t, 2> changed_state(const std::array<uint64_t, 2>& key, const PageEffects& effects,
                                      const std::vector<ReplayMerge::Change>& changes) {
  using Kind = ReplayMerge::Change::Kind;
  std::string bytes(reinterpret_cast<const char*>(key.data()), sizeof(key));
  auto put = [&](const auto& value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof(value)); };
  for (const ReplayMerge::Change& c : changes) {
    bytes.push_back(static_cast<char>(c.kind));
    switch (c.kind) {
      case Kind::Font: put(reinterpret_cast<uintptr_t>(effects.fonts[c.font].font.get())); break;
      case Kind::Opacity: put(effects.opacities[c.font]); break;
      case Kind::Text:
        put(c.font), put(c.glyph), put(c.size);
        bytes.append(effects.text_of({c.glyph, c.size, c.start}));
        break;
      default: put(c.font), put(c.glyph), put(c.start); break;
    }
  }
  return serial::fold_hash(bytes);
}

// Room in the font for the glyph ids up to `last`, as drawing makes it.
void make_room(FontUse& use, uint16_t last, size_t font, std::vector<ReplayMerge::Change>* log) {
  if (last < use.seen.size()) return;
  size_t n = std::min<size_t>(0x10000, std::max<size_t>(last + 1, use.seen.size() * 2));
  use.grow(n);
  if (log) log->push_back({ReplayMerge::Change::Kind::Grow, 0, 0, static_cast<uint32_t>(font), static_cast<uint32_t>(n)});
}

void add_glyphs(FontUse& use, const std::vector<uint16_t>& glyphs, size_t font,
                std::vector<ReplayMerge::Change>* log) {
  for (uint16_t g : glyphs) {
    if (use.seen[g] & 1) continue;
    use.glyphs.insert(g);
    use.seen[g] |= 1;
    if (log) log->push_back({ReplayMerge::Change::Kind::Glyph, g, 0, static_cast<uint32_t>(font), 0});
  }
}

void add_text(FontUse& use, const PageEffects& effects, const PageEffects::Piece& p, size_t font,
              std::vector<ReplayMerge::Change>* log) {
  use.set_text(p.glyph, effects.text_of(p));
  if (log) log->push_back({ReplayMerge::Change::Kind::Text, p.glyph, p.size, static_cast<uint32_t>(font), p.start});
}

}  // namespace

PageReplay::PageReplay(Surface& surface, const PageEffects& effects, std::string_view content, ReplayMemo* memo,
                       size_t steps)
    : m_surface(surface), m_effects(effects), m_content(content), m_memo(memo) {
  Document::State& st = *surface.m_document->m_state;
  m_base = surface.out().size();
  m_steps = steps;
  if (memo) m_pieces.reserve(steps + 1);
  st.gray |= effects.gray;
  st.srgb |= effects.srgb;
  st.cmyk |= effects.cmyk;
  std::shared_ptr<const ReplayMerge> known;
  if (memo) {
    // Changed otherwise since the last replay: a state no replay has seen.
    if (st.effects_changes != st.effects_at) st.effects_key = unseen_state(st.effects_key);
    std::lock_guard lock(memo->mutex);
    for (size_t k = 0; k < memo->merges.size() && !known; ++k)
      if (memo->merges[k] && memo->merges[k]->before == st.effects_key) {
        known = memo->merges[k];
        if (k != 0) std::swap(memo->merges[0], memo->merges[k]);
      }
  }
  if (known) {
    using Kind = ReplayMerge::Change::Kind;
    for (const ReplayMerge::Change& c : known->changes) {
      switch (c.kind) {
        case Kind::Font: st.font(effects.fonts[c.font].font); break;
        case Kind::Variant: st.variant_of(c.font); break;
        case Kind::Grow: st.fonts[c.font].grow(c.start); break;
        case Kind::Glyph: {
          FontUse& use = st.fonts[c.font];
          use.glyphs.insert(c.glyph);
          use.seen[c.glyph] |= 1;
          break;
        }
        case Kind::Text: st.fonts[c.font].set_text(c.glyph, effects.text_of({c.glyph, c.size, c.start})); break;
        case Kind::Opacity: st.opacity(effects.opacities[c.font].first, effects.opacities[c.font].second); break;
      }
    }
    m_fonts = known->fonts;
    m_opacities = known->opacities;
    m_actual = known->actual;
    m_run_fonts = known->run_fonts;
    m_page_decides = known->page_decides;
    m_numbers = known->numbers;
    st.effects_key = known->after;
    st.effects_at = st.effects_changes;
    return;
  }
  std::shared_ptr<ReplayMerge> made;
  if (memo) {
    made = std::make_shared<ReplayMerge>();
    made->before = st.effects_key;
  }
  std::vector<ReplayMerge::Change>* log = made ? &made->changes : nullptr;
  m_fonts.reserve(effects.fonts.size());
  for (size_t f = 0; f < effects.fonts.size(); ++f) {
    const PageEffects::FontEffect& effect = effects.fonts[f];
    size_t before = st.fonts.size();
    m_fonts.push_back(static_cast<uint32_t>(st.font(effect.font)));
    if (log && st.fonts.size() != before)
      log->push_back({ReplayMerge::Change::Kind::Font, 0, 0, static_cast<uint32_t>(f), 0});
    FontUse& use = st.fonts[m_fonts.back()];
    make_room(use, effect.glyphs.empty() ? 0 : effect.glyphs.back(), m_fonts.back(), log);
    add_glyphs(use, effect.glyphs, m_fonts.back(), log);
  }
  // Every font is in the document's list now; a face's further fonts, made below, move it after
  // these are read.
  std::vector<FontUse*> uses;
  for (uint32_t k : m_fonts) uses.push_back(&st.fonts[k]);
  // Where the document knows no other text for any glyph than the page's first, the page alone
  // decides each run's ActualText, as its summary says, and each glyph keeps its first text.
  bool page_decides = effects.firsts_complete && !effects.restates;
  // Glyphs whose text the document learns from this page: past the first pages, mostly none.
  size_t unknown = 0;
  for (size_t f = 0; f < effects.fonts.size() && page_decides; ++f)
    for (const PageEffects::Piece& p : effects.fonts[f].firsts) {
      const std::string* text = uses[f]->text_of(p.glyph);
      if (!text) {
        ++unknown;
      } else if (!same_text(*text, effects.text_of(p))) {
        page_decides = false;
        break;
      }
    }
  if (page_decides) {
    for (size_t f = 0; f < effects.fonts.size() && unknown > 0; ++f)
      for (const PageEffects::Piece& p : effects.fonts[f].firsts) {
        FontUse& use = *uses[f];
        if (use.seen[p.glyph] & 2) continue;
        add_text(use, effects, p, m_fonts[f], log);
      }
    m_page_decides = true;
  } else {
    // Run by run, as drawing them does: a glyph keeps the first text it stood for, a run whose
    // glyph stood for another text before takes the next font of its face that lets it keep its
    // own, and gets ActualText when the face has no more.
    m_actual.reserve(effects.runs.size());
    // The further fonts given the page's glyphs of a font, as (page font, document font).
    std::vector<std::pair<uint32_t, uint32_t>> given;
    for (size_t run = 0; run < effects.runs.size(); ++run) {
      const PageEffects::Run& r = effects.runs[run];
      size_t f = m_fonts[r.font];
      auto alike = [&](const FontUse& use) {
        for (uint32_t p = r.begin; p < r.end; ++p) {
          const std::string* known_text = use.text_of(effects.pieces[p].glyph);
          if (known_text && !same_text(*known_text, effects.text_of(effects.pieces[p]))) return false;
        }
        return true;
      };
      if (!r.conflict)
        for (size_t n = 1; n < kFontsPerFace && !alike(st.fonts[f]); ++n) {
          size_t before = st.fonts.size();
          size_t next = st.variant_of(f);
          if (log && st.fonts.size() != before)
            log->push_back({ReplayMerge::Change::Kind::Variant, 0, 0, static_cast<uint32_t>(f), 0});
          f = next;
        }
      if (f != m_fonts[r.font]) {
        if (m_run_fonts.empty()) m_run_fonts.assign(effects.runs.size(), UINT32_MAX);
        m_run_fonts[run] = static_cast<uint32_t>(f);
        // The run's own glyphs are not recorded apart from its pieces: the further font takes all
        // the page drew in the face, so that none it draws is missing from its subset.
        std::pair<uint32_t, uint32_t> pair{r.font, static_cast<uint32_t>(f)};
        if (std::find(given.begin(), given.end(), pair) == given.end()) {
          given.push_back(pair);
          FontUse& further = st.fonts[f];
          const std::vector<uint16_t>& page_glyphs = effects.fonts[r.font].glyphs;
          if (!page_glyphs.empty()) make_room(further, page_glyphs.back(), f, log);
          add_glyphs(further, page_glyphs, f, log);
        }
      }
      FontUse& use = st.fonts[f];
      bool actual = r.conflict;
      for (uint32_t i = r.begin; i < r.end; ++i) {
        const PageEffects::Piece& p = effects.pieces[i];
        std::string_view piece = effects.text_of(p);
        if (!(use.seen[p.glyph] & 2)) {
          add_text(use, effects, p, f, log);
        } else if (!actual) {
          actual = std::string_view(use.texts[use.text_at[p.glyph]]) != piece;
        }
      }
      m_actual.push_back(actual);
    }
  }
  m_opacities.reserve(effects.opacities.size());
  for (size_t i = 0; i < effects.opacities.size(); ++i) {
    size_t before = st.opacities.size();
    m_opacities.push_back(static_cast<uint32_t>(st.opacity(effects.opacities[i].first, effects.opacities[i].second)));
    if (log && st.opacities.size() != before)
      log->push_back({ReplayMerge::Change::Kind::Opacity, 0, 0, static_cast<uint32_t>(i), 0});
  }
  if (!made) return;
  // The recording's content is the memo's own: this document's numbers, the runs' ActualText,
  // what the steps wrote and where the pieces go between them decide the page's content.
  std::string numbers(bytes_of(m_fonts));
  numbers.append(bytes_of(m_opacities));
  // A page that decides its runs' ActualText always decides them alike: one byte says so.
  if (m_page_decides) {
    numbers.push_back('d');
  } else {
    numbers.push_back('r');
    numbers.append(bytes_of(m_actual));
    numbers.append(bytes_of(m_run_fonts));
  }
  m_numbers = serial::fold_hash(numbers);
  // A replay that changes nothing leaves the state as it found it.
  made->after = made->changes.empty() ? made->before : changed_state(made->before, effects, made->changes);
  made->fonts = m_fonts;
  made->opacities = m_opacities;
  made->actual = m_actual;
  made->run_fonts = m_run_fonts;
  made->page_decides = m_page_decides;
  made->numbers = m_numbers;
  shrink_exact(made->changes);
  st.effects_key = made->after;
  st.effects_at = st.effects_changes;
  std::lock_guard lock(memo->mutex);
  memo->merges[1] = std::move(memo->merges[0]);
  memo->merges[0] = std::move(made);
}

void PageReplay::prefetch(const PageEffects& effects, const ReplayMemo* memo) {
  if (memo) {
    prefetch_lines(memo, sizeof(ReplayMemo));
    return;
  }
  for (const PageEffects::FontEffect& f : effects.fonts) {
    prefetch_lines(f.glyphs.data(), f.glyphs.size() * sizeof(uint16_t));
    prefetch_lines(f.firsts.data(), f.firsts.size() * sizeof(PageEffects::Piece));
  }
  // The firsts' texts, spread over the page's text.
  if (effects.firsts_complete) prefetch_lines(effects.texts.data(), effects.texts.size());
}

void PageReplay::assemble_later(std::shared_ptr<const void> owner) {
  if (m_surface.m_form || m_surface.m_pattern) return;
  m_later = true;
  m_owner = std::move(owner);
  if (!m_memo) m_pieces.reserve(m_steps + 1);
}

void PageReplay::draw_to(size_t end) {
  std::string& o = m_surface.out();
  if (m_memo || m_later) {
    m_pieces.push_back({end, o.size() - m_base});
    return;
  }
  draw_into(o, end);
}

void PageReplay::draw_all(std::string_view written, std::vector<std::pair<uint64_t, uint64_t>> pieces,
                          const StepsKey* key) {
  std::string& o = m_surface.out();
  if (m_memo || m_later) {
    o.append(written);
    m_pieces = std::move(pieces);
    if (key) m_known = *key;
    return;
  }
  size_t at = 0;
  for (const auto& [end, before] : pieces) {
    o.append(written.substr(at, before - at));
    at = before;
    draw_into(o, end);
  }
  o.append(written.substr(at));
}

void PageReplay::draw_all(std::string_view written, MakePieces pieces, const void* context, const StepsKey* key) {
  if (!m_memo && !m_later) {
    std::vector<std::pair<uint64_t, uint64_t>> made;
    pieces(context, made);
    return draw_all(written, std::move(made), key);
  }
  m_written = written;
  m_make_pieces = pieces;
  m_pieces_context = context;
  if (key) m_known = *key;
}

std::string_view PageReplay::steps_written() const {
  return m_surface.content().substr(std::min(m_base, m_surface.content().size()));
}

namespace {

// Where putting a recording's content together stands: the next byte, name and run.
struct ReplayCursor {
  size_t at = 0, name = 0, run = 0;
  bool in_run = false;
};

// What a recording's content is put together with: this document's numbers of its fonts and
// opacities, and which runs get ActualText.
struct ReplayNumbers {
  const PageEffects& effects;
  std::string_view content;
  const std::vector<uint32_t>& fonts;
  const std::vector<uint32_t>& opacities;
  const std::vector<uint8_t>& actual_runs;
  bool page_decides;
  // Per run, the document's further font it is drawn in (UINT32_MAX: its own); empty for none.
  const std::vector<uint32_t>& run_fonts;

  bool actual(size_t run) const { return page_decides ? effects.runs[run].actual_text : actual_runs[run] != 0; }
  uint32_t font_of(size_t run) const { return run < run_fonts.size() ? run_fonts[run] : UINT32_MAX; }
  // Whether the run changes its content: ActualText around it, or another font in it.
  bool changes(size_t run) const { return actual(run) || font_of(run) != UINT32_MAX; }
};

// Draws the content from where the cursor stands up to `end`.
void draw_pieces(const ReplayNumbers& n, ReplayCursor& c, std::string& o, size_t end) {
  end = std::min(end, n.content.size());
  const std::vector<PageEffects::Name>& names = n.effects.names;
  const std::vector<PageEffects::Run>& runs = n.effects.runs;
  for (;;) {
    // A run without ActualText adds nothing at its ends: one that closes within the piece is
    // passed over without a stop.
    while (c.run < runs.size() && !n.changes(c.run) && runs[c.run].content_end <= end) {
      ++c.run;
      c.in_run = false;
    }
    // The next place the content changes: a run's start or end, or a name's number. A run that
    // starts where the piece ends starts in the next piece, after the caller's step.
    size_t next = end;
    enum { None, Start, End, Number } what = None;
    if (c.run < runs.size()) {
      size_t at = c.in_run ? runs[c.run].content_end : runs[c.run].content_begin;
      if (c.in_run ? at <= next : at < next) next = at, what = c.in_run ? End : Start;
    }
    if (c.name < names.size() && names[c.name].at < next) next = names[c.name].at, what = Number;
    if (next > c.at) o.append(n.content.substr(c.at, next - c.at));
    c.at = std::max(c.at, next);
    switch (what) {
      case None: return;
      case Start:
        if (n.actual(c.run)) {
          const PageEffects::Run& r = runs[c.run];
          o.append("/Span <</ActualText <");
          for (unsigned char ch : utf16be(std::string_view(n.effects.texts).substr(r.text_start, r.text_size)))
            fmt::format_to(std::back_inserter(o), "{:02X}", ch);
          o.append(">>> BDC\n");
        }
        c.in_run = true;
        break;
      case End:
        if (n.actual(c.run)) o.append("EMC\n");
        c.in_run = false;
        ++c.run;
        break;
      case Number: {
        const PageEffects::Name& name = names[c.name++];
        const std::vector<uint32_t>& numbers = name.opacity ? n.opacities : n.fonts;
        uint32_t further = !name.opacity && c.in_run ? n.font_of(c.run) : UINT32_MAX;
        fmt::format_int number(further != UINT32_MAX ? further : name.index < numbers.size() ? numbers[name.index] : 0);
        o.append(number.data(), number.size());
        c.at += name.digits;
        break;
      }
    }
  }
}

// The recording's content with the steps' operators between its pieces.
std::string assemble(const ReplayNumbers& n, std::string_view written,
                     const std::vector<std::pair<uint64_t, uint64_t>>& pieces) {
  std::string assembled;
  assembled.reserve(written.size() + n.content.size());
  ReplayCursor cursor;
  size_t at = 0;
  for (const auto& [end, before] : pieces) {
    assembled.append(written.substr(at, before - at));
    at = before;
    draw_pieces(n, cursor, assembled, end);
  }
  assembled.append(written.substr(at));
  return assembled;
}

// The assembled content as its page holds it, hashed, and kept in the memo under `key` when there
// is one.
std::shared_ptr<const std::string> keep_assembled(std::string assembled, ReplayMemo* memo,
                                                  const std::array<std::array<uint64_t, 2>, 3>& key,
                                                  std::array<uint64_t, 2>& hash) {
  hash = serial::fold_hash(assembled);
  auto made = std::make_shared<const std::string>(std::move(assembled));
  if (memo) {
    std::lock_guard lock(memo->mutex);
    memo->key = key;
    memo->content = made;
    memo->hash = hash;
  }
  return made;
}

}  // namespace

// A replay's pieces put off until the page is compressed, with all that puts them together.
class PendingStretch {
 public:
  std::once_flag once;
  std::shared_ptr<const void> owner;
  const PageEffects* effects = nullptr;
  std::string_view content;
  std::vector<uint32_t> fonts, opacities;
  std::vector<uint8_t> actual;
  bool page_decides = false;
  std::vector<uint32_t> run_fonts;
  std::string written;
  std::vector<std::pair<uint64_t, uint64_t>> pieces;
  // The memo that takes the content, under `key`; the owner keeps it alive.
  ReplayMemo* memo = nullptr;
  std::array<std::array<uint64_t, 2>, 3> key{};
  std::shared_ptr<const std::string> made;
  std::array<uint64_t, 2> hash{};
};

KnownStretch settled(const KnownStretch& known) {
  if (!known.pending) return known;
  PendingStretch& p = *known.pending;
  std::call_once(p.once, [&p] {
    ReplayNumbers numbers{*p.effects, p.content, p.fonts, p.opacities, p.actual, p.page_decides, p.run_fonts};
    p.made = keep_assembled(assemble(numbers, p.written, p.pieces), p.memo, p.key, p.hash);
    // What the content was made from is read no more.
    p.memo = nullptr;
    p.effects = nullptr;
    p.content = {};
    std::exchange(p.fonts, {});
    std::exchange(p.opacities, {});
    std::exchange(p.actual, {});
    std::exchange(p.run_fonts, {});
    std::exchange(p.written, {});
    std::exchange(p.pieces, {});
    p.owner.reset();
  });
  KnownStretch out = known;
  out.end = out.begin + p.made->size();
  out.hash = p.hash;
  out.held = p.made;
  out.pending.reset();
  return out;
}

void PageReplay::draw_into(std::string& o, size_t end) {
  ReplayNumbers numbers{m_effects, m_content, m_fonts, m_opacities, m_actual, m_page_decides, m_run_fonts};
  ReplayCursor cursor{m_at, m_name, m_run, m_in_run};
  draw_pieces(numbers, cursor, o, end);
  m_at = cursor.at;
  m_name = cursor.name;
  m_run = cursor.run;
  m_in_run = cursor.in_run;
}

void PageReplay::finish() {
  if (!m_memo && !m_later) return;
  std::string& o = m_surface.out();
  std::string_view written = m_written ? *m_written : std::string_view(o).substr(m_base);
  auto make_pieces = [&] {
    if (!m_make_pieces) return;
    m_make_pieces(m_pieces_context, m_pieces);
    m_make_pieces = nullptr;
  };
  std::array<std::array<uint64_t, 2>, 3> key{};
  std::shared_ptr<const std::string> content;
  std::array<uint64_t, 2> hash{};
  if (m_memo) {
    // This document's numbers, what the steps wrote and where the pieces go decide the content.
    if (!m_known) {
      make_pieces();
      m_known = StepsKey{serial::fold_hash(written), serial::fold_hash(bytes_of(m_pieces))};
    }
    m_steps_key = *m_known;
    key = {m_numbers, m_steps_key[0], m_steps_key[1]};
    std::lock_guard lock(m_memo->mutex);
    if (m_memo->content && m_memo->key == key) content = m_memo->content, hash = m_memo->hash;
  }
  std::shared_ptr<PendingStretch> pending;
  if (!content && m_later) {
    make_pieces();
    pending = std::make_shared<PendingStretch>();
    pending->owner = std::move(m_owner);
    pending->effects = &m_effects;
    pending->content = m_content;
    pending->fonts = std::move(m_fonts);
    pending->opacities = std::move(m_opacities);
    pending->actual = std::move(m_actual);
    pending->page_decides = m_page_decides;
    pending->run_fonts = std::move(m_run_fonts);
    pending->written = std::string(written);
    pending->pieces = std::move(m_pieces);
    pending->memo = m_memo;
    pending->key = key;
  } else if (!content) {
    make_pieces();
    ReplayNumbers numbers{m_effects, m_content, m_fonts, m_opacities, m_actual, m_page_decides, m_run_fonts};
    content = keep_assembled(assemble(numbers, written, m_pieces), m_memo, key, hash);
  }
  m_at = m_content.size();
  m_name = m_effects.names.size();
  m_run = m_effects.runs.size();
  m_in_run = false;
  o.resize(m_base);
  // The page's compressed bytes are found by this hash, not by hashing the content again; most
  // are found, so the page only refers to the content, megabytes a document, instead of copying it.
  if (pending) {
    m_surface.m_document->m_state->pages[m_surface.m_page].known = {m_base, m_base, {}, nullptr, std::move(pending)};
  } else if (!m_surface.m_form && !m_surface.m_pattern) {
    PageRecord& page = m_surface.m_document->m_state->pages[m_surface.m_page];
    page.known = {m_base, m_base + content->size(), hash, content, nullptr};
  } else {
    o.append(*content);
  }
  m_pieces.clear();
  m_written.reset();
  m_make_pieces = nullptr;
  m_memo = nullptr;
  m_later = false;
  m_owner.reset();
}

void Surface::finish() {
  while (m_depth > 0) pop();
  while (m_marked > 0) end_tagged();
}

}  // namespace runel::pdf_writer
