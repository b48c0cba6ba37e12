// The raw element and its lines: the raw text's values, the preparation of its lines, the
// synthesis that attaches them and the styles raw text gives itself.
#include "runel/library/text/raw.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include "runel/library/engine/engine.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/target.h"
#include "runel/library/gen/foundations/target.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/library/text/font/lowercase.h"
#include "runel/library/text/font_list.h"
#include "runel/library/text/text_elem.h"
#include "runel/memo/cache.h"
#include "text/cluster_walker.h"
#include "text/raw_highlight.h"
#include "runel/syntax/lexer.h"
#include "runel/utils/debug_str.h"
#include "runel/utils/graphemes.h"

namespace runel {

// Holds a raw element's text, splits it into lines ready for highlighting, and attaches the result
// to the element. RawContent is either one string or a list of lines with spans, and get() gives
// both as one string. Arguments become settings through take_raw_settings, which construct stores
// on an element and set turns into styles. Later, synthesize reads the element under its style
// chain, has prepare_raw_lines expand tabs and split, passes the lines to highlight_raw_lines and
// stores the outcome in the element, with a cache in front of both steps.
void RawTextLine::hash(StableHasher& h) const {
  h.write_str(text.view());
  span.hash(h);
}

std::string RawTextLine::debug() const {
  return "(" + debug_str(text.view()) + ", " + std::to_string(span.raw()) + ")";
}

SharedString RawContent::get() const {
  if (m_kind == Kind::Text) return m_text;
  if (m_lines.empty()) return SharedString();
  if (m_lines.size() == 1) return m_lines[0].text;
  // One byte for each break between lines, so "ab" and "c" reserve 1 + 2 + 1 = 4 bytes for
  // "ab\nc". The return for an empty list above keeps this subtraction from wrapping.
  size_t len = m_lines.size() - 1;
  for (const RawTextLine& line : m_lines) len += line.text.size();
  std::string joined;
  joined.reserve(len);
  for (size_t i = 0; i < m_lines.size(); i++) {
    if (i > 0) joined += '\n';
    joined += m_lines[i].text.view();
  }
  return SharedString(joined);
}

void RawContent::hash(StableHasher& h) const {
  h.write_u8(static_cast<uint8_t>(m_kind));
  if (m_kind == Kind::Text) {
    h.write_str(m_text.view());
    return;
  }
  stable_hash(h, m_lines);
}

std::string RawContent::debug() const {
  if (m_kind == Kind::Text) return "Text(" + debug_str(m_text.view()) + ")";
  std::string out = "Lines([";
  for (size_t i = 0; i < m_lines.size(); i++) out += (i > 0 ? ", " : "") + m_lines[i].debug();
  return out + "])";
}

// Spans take no part here. Two line lists compare line by line; any other pairing compares the
// joined text, so the string "a\nb" equals the lines "a" and "b".
bool operator==(const RawContent& a, const RawContent& b) {
  if (a.m_kind == RawContent::Kind::Lines && b.m_kind == RawContent::Kind::Lines) {
    return std::equal(a.m_lines.begin(), a.m_lines.end(), b.m_lines.begin(), b.m_lines.end(),
                      [](const RawTextLine& x, const RawTextLine& y) { return x.text == y.text; });
  }
  return a.get() == b.get();
}

// A value from a script becomes the single-string form, so line spans do not survive a round trip
// through Value: into_value joins the lines first.
HintedResult<RawContent> FromValue<RawContent>::from_value(Value v) {
  Str text = RUNEL_TRY(FromValue<Str>::from_value(std::move(v)));
  return RawContent::text(std::move(text));
}

Value IntoValue<RawContent>::into_value(RawContent content) { return Value(content.get()); }

HintedResult<RawTabSize> FromValue<RawTabSize>::from_value(Value v) {
  uint64_t size = RUNEL_TRY(FromValue<uint64_t>::from_value(std::move(v)));
  // The bound is inclusive, so kMax itself passes. It also limits how far one tab can grow in
  // expand_raw_tabs.
  if (size > RawTabSize::kMax) return Err(HintedString(SharedString("tab size must be at most 256")));
  return RawTabSize{size};
}

std::string RawLines::debug() const {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); i++) out += (i > 0 ? ", " : "") + items[i].debug();
  return out + "]";
}

bool operator==(const RawLines& a, const RawLines& b) {
  // Handles onto the same storage are equal without comparing any content, which spares a walk
  // over the lines after a cache hit.
  return a.items.ptr_eq(b.items) || std::equal(a.items.begin(), a.items.end(), b.items.begin(), b.items.end());
}

Value IntoValue<RawLines>::into_value(RawLines lines) {
  SharedVec<Value> items;
  items.reserve(lines.items.size());
  for (const Content& line : lines.items) items.push(Value(line));
  return Value(Array(std::move(items)));
}

namespace {

// Takes a whole grapheme cluster, not a byte, so "\r\n" counts as one break.
bool is_line_break(std::string_view cluster) {
  return cluster == "\n" || cluster == "\r\n" || cluster == "\r" || cluster == "\v" || cluster == "\f" ||
         cluster == "\u0085" || cluster == "\u2028" || cluster == "\u2029";
}

bool has_tab(std::string_view text) { return std::memchr(text.data(), '\t', text.size()) != nullptr; }

}  // namespace

// Replaces tabs with spaces up to the next tab stop, counting columns in grapheme clusters from
// the last line break. With a tab size of 4, "ab\tc" has the tab at column 2, gets 4 - 2 = 2
// spaces and puts "c" at column 4. A tab already on a stop gets the full 4.
std::string expand_raw_tabs(std::string_view text, size_t tab_size) {
  const auto tabs = static_cast<size_t>(std::count(text.begin(), text.end(), '\t'));
  std::string out;
  // An upper bound: a tab gives at most tab_size spaces in place of its one byte. Ten bytes with
  // two tabs at size 4 reserve 10 + 2 * 3 = 16. Size 0 is split off because tab_size - 1 would
  // wrap.
  out.reserve(text.size() + (tab_size > 0 ? tabs * (tab_size - 1) : 0));
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  // Keeps the remainder below defined for size 0; column % 1 is then 0, so the tab yields 0 spaces
  // and simply vanishes.
  const size_t divisor = tab_size == 0 ? 1 : tab_size;
  size_t column = 0;
  text::ClusterWalker clusters(text);
  size_t next_tab = text.find('\t');
  for (size_t at = 0; at < n;) {
    // Searches again only once the known tab has been passed. npos is never less than at, so a
    // failed search is not repeated.
    if (next_tab < at) next_tab = text.find('\t', at);
    // Past the last tab the columns no longer matter.
    if (next_tab == std::string_view::npos) {
      out += text.substr(at);
      break;
    }
    // A run of plain ASCII is one cluster per byte, but for its last byte when a character that
    // may combine with it follows.
    size_t run = at;
    while (run < n && p[run] >= 0x20 && p[run] < 0x80) run++;
    // Gives the last ASCII byte back to the cluster walker. For "ae" followed by a combining
    // accent, the run takes "a" and the walker takes "e" with its accent as one column. If only
    // one byte was found, the run becomes empty and control falls through to the walker.
    if (run < n && p[run] >= 0x80 && run > at) run--;
    if (run > at) {
      out.append(text, at, run - at);
      column += run - at;
      at = run;
      continue;
    }
    const size_t end = clusters.end_after(at);
    if (p[at] == '\t') {
      const size_t spaces = tab_size - column % divisor;
      out.append(spaces, ' ');
      column += spaces;
    } else {
      out.append(text, at, end - at);
      // Any other cluster counts as one column whatever its byte length or display width. A break
      // resets the column, so tab stops are measured afresh on the next line.
      column = is_line_break(text.substr(at, end - at)) ? 0 : column + 1;
    }
    at = end;
  }
  return out;
}

// Lines without tabs come back as they are, with their own spans. Otherwise the content is joined,
// expanded and split again, and the new lines all carry the given span, since the old line spans
// are not carried through the join.
SharedVec<RawTextLine> prepare_raw_lines(const RawContent& content, size_t tab_size, Span span) {
  if (content.kind() == RawContent::Kind::Lines &&
      std::none_of(content.as_lines().begin(), content.as_lines().end(),
                   [](const RawTextLine& line) { return has_tab(line.text.view()); })) {
    return content.as_lines();
  }
  const SharedString text = content.get();
  std::string expanded;
  std::string_view source = text.view();
  const bool tabbed = has_tab(source);
  if (tabbed) {
    expanded = expand_raw_tabs(source, tab_size);
    source = expanded;
  }
  // The parts are views into text or expanded, so both must stay alive and unchanged until the
  // loop below has copied them.
  const std::vector<std::string_view> parts = lexer::split_newlines(source);
  SharedVec<RawTextLine> lines;
  // A text of one line without tabs is the line itself, shared.
  if (parts.size() == 1 && !tabbed) {
    lines.push(RawTextLine{text, span});
    return lines;
  }
  lines.reserve(parts.size());
  for (std::string_view part : parts) lines.push(RawTextLine{SharedString(part), span});
  return lines;
}

namespace {

// Keyed by the element's hash, its span and every style it reads (tab size, language, theme,
// grammar sets, target): an unchanged raw element under unchanged settings gets its lines back
// without preparing or highlighting them.
memo::Cache<RawLines>& lines_cache() {
  // Allocated once and never freed, so the cache stays usable while other statics are being
  // destroyed at exit.
  static auto* cache = new memo::Cache<RawLines>("raw_lines");
  return *cache;
}

const FontList& raw_font() {
  static const FontList* const font = new FontList{{FontFamily::with_coverage("DejaVu Sans Mono", std::nullopt)}};
  return *font;
}

}  // namespace

void RawElem::plain_text(const Content& elem, std::string& out) { out += unpack<RawElem>(elem).text.get().view(); }
void RawLine::plain_text(const Content& elem, std::string& out) { out += unpack<RawLine>(elem).text.view(); }

// Styles that raw text applies to its own content: smaller monospaced text, language set to
// English, no hyphenation. Only block raw text also turns justification off; inline raw text
// leaves the surrounding paragraph's setting alone.
Styles RawElem::show_set(const Content& elem, StyleChain styles) {
  SharedVec<HashedStyle> out;
  out.reserve(7);
  out.emplace(TextElem::set_overhang(false));
  out.emplace(TextElem::set_lang(Lang::english()));
  out.emplace(TextElem::set_hyphenate(Smart<bool>::custom(false)));
  out.emplace(TextElem::set_size(TextSize{Length(Em(0.8))}));
  out.emplace(TextElem::set_font(raw_font()));
  out.emplace(TextElem::set_cjk_latin_spacing(Value::none()));
  if (unpack<RawElem>(elem).block_with(styles)) out.emplace(ParElem::set_justify(false));
  return Styles::from_entries(std::move(out));
}

// Resolves the settings against the style chain, then fetches or computes the lines. Whatever the
// computation reads from styles must also go into the key, or a changed setting would return stale
// lines.
SourceResult<void> RawElem::synthesize(Content& elem, Engine& engine, StyleChain styles) {
  const RawElem& raw = unpack<RawElem>(elem);
  const size_t tab_size = raw.tab_size_with(styles).value;
  const std::optional<Str> lang = raw.lang_with(styles);
  const RawThemeSetting theme = raw.theme_with(styles);
  const RawSyntaxes syntaxes = raw.syntaxes_with(styles);
  const Target target = TargetElem::get_target(styles);
  // The lowercased name goes both into the key and to the highlighter; without a language it is
  // "txt".
  const std::string token = lang ? unicode_lowercase(lang->view()) : std::string("txt");
  StableHasher key;
  key.write_u128(elem.elem_hash());
  // The span is part of the key because prepared lines carry it: the same text elsewhere must not
  // receive lines pointing here.
  elem.span().hash(key);
  key.write_u64(tab_size);
  key.write_str(token);
  theme.hash(key);
  syntaxes.hash(key);
  // The target matters because coloured pieces are built differently for HTML than for other
  // output.
  key.write_u8(static_cast<uint8_t>(target));
  RawLines lines = lines_cache().call(key.finish128(), [&] {
    const SharedVec<RawTextLine> prepared = prepare_raw_lines(raw.text, tab_size, elem.span());
    return highlight_raw_lines(prepared, token, theme, syntaxes, target, engine.routines);
  });
  // Copy on write: other handles onto the box keep the element without its lines.
  unpack_mut<RawElem>(elem).lines = std::move(lines);
  return {};
}

namespace {

// The settable arguments, in their order; `syntaxes` and `theme` load what they name at once.
struct RawSettings {
  std::optional<bool> block;
  // The outer optional says whether the argument was given, the inner one whether it names a
  // language. An explicit none therefore still overrides an outer setting.
  std::optional<std::optional<Str>> lang;
  std::optional<HAlignment> align;
  std::optional<RawSyntaxes> syntaxes;
  std::optional<RawThemeSetting> theme;
  std::optional<RawTabSize> tab_size;
};

SourceResult<RawSettings> take_raw_settings(Engine& engine, Args& args) {
  RawSettings out;
  out.block = RUNEL_TRY(args.take_named<bool>("block"));
  out.lang = RUNEL_TRY(args.take_named<std::optional<Str>>("lang"));
  out.align = RUNEL_TRY(args.take_named<HAlignment>("align"));
  // Loading happens here, so an unreadable or malformed grammar fails the call itself, before the
  // theme is looked at.
  if (auto sources = RUNEL_TRY(args.take_named<Spanned<OneOrMultiple<DataSource>>>("syntaxes"))) {
    out.syntaxes = RUNEL_TRY(load_raw_syntaxes(engine, *sources));
  }
  if (auto theme = RUNEL_TRY(args.take_named<Spanned<Smart<std::optional<DataSource>>>>("theme"))) {
    // Three cases stay distinct: auto picks the default theme, none turns highlighting off, and a
    // source is loaded with the argument's span for its errors.
    if (theme->v.is_auto()) {
      out.theme = RawThemeSetting::auto_();
    } else if (!theme->v.custom_value()) {
      out.theme = RawThemeSetting::custom(std::nullopt);
    } else {
      Spanned<DataSource> source(*theme->v.custom_value(), theme->span);
      out.theme = RawThemeSetting::custom(RUNEL_TRY(load_raw_theme(engine, source)));
    }
  }
  out.tab_size = RUNEL_TRY(args.take_named<RawTabSize>("tab-size"));
  return out;
}

}  // namespace

SourceResult<Content> RawElem::construct(Engine& engine, Args& args) {
  RawContent text = RUNEL_TRY(args.expect_positional<RawContent>("text"));
  RawSettings settings = RUNEL_TRY(take_raw_settings(engine, args));
  // Initialised by position, so the order here must match the element's member order.
  return pack(RawElem{std::move(text), std::move(settings.block), std::move(settings.lang), std::move(settings.align),
                      std::move(settings.syntaxes), std::move(settings.theme), std::move(settings.tab_size),
                      std::nullopt});
}

// Pushes only the settings that were given; the others keep the value they have further out in the
// style chain.
SourceResult<Styles> RawElem::set(Engine& engine, Args& args) {
  RawSettings settings = RUNEL_TRY(take_raw_settings(engine, args));
  Styles styles;
  if (settings.block) styles.push(set_block(*settings.block));
  if (settings.lang) styles.push(set_lang(std::move(*settings.lang)));
  if (settings.align) styles.push(set_align(*settings.align));
  if (settings.syntaxes) styles.push(set_syntaxes(std::move(*settings.syntaxes)));
  if (settings.theme) styles.push(set_theme(std::move(*settings.theme)));
  if (settings.tab_size) styles.push(set_tab_size(*settings.tab_size));
  return styles;
}

}  // namespace runel
