#include "runel/library/model/bibliography.h"

#include <array>
#include <utility>
#include <vector>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/gen/layout/pad.gen.h"
#include "runel/library/gen/model/bibliography.gen.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/model/bibliography_keys.h"
#include "runel/library/model/heading.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/translations.h"
#include "runel/utils/debug_str.h"

namespace runel {

namespace {

// One style of the archive: its names, canonical name first, and its display name where we have
// one of our own; the others are displayed as their canonical name in title case.
struct ArchivedStyle {
  std::array<std::string_view, 4> names;  // unused ones are empty
  std::string_view display;

  constexpr size_t count() const {
    size_t n = 0;
    while (n < names.size() && !names[n].empty()) n++;
    return n;
  }
};

constexpr ArchivedStyle kArchive[] = {
    {{"alphanumeric"}, ""},
    {{"american-anthropological-association"}, ""},
    {{"american-chemical-society"}, ""},
    {{"american-geophysical-union"}, ""},
    {{"american-institute-of-aeronautics-and-astronautics"}, ""},
    {{"american-institute-of-physics"}, ""},
    {{"american-medical-association"}, ""},
    {{"american-meteorological-society"}, ""},
    {{"american-physics-society"}, ""},
    {{"american-physiological-society"}, ""},
    {{"american-political-science-association"}, ""},
    {{"american-psychological-association", "apa"}, "APA Style 7th edition"},
    {{"american-society-for-microbiology"}, ""},
    {{"american-society-of-civil-engineers"}, ""},
    {{"american-society-of-mechanical-engineers"}, ""},
    {{"american-sociological-association"}, ""},
    {{"angewandte-chemie"}, ""},
    {{"annual-reviews"}, ""},
    {{"annual-reviews-author-date"}, ""},
    {{"associacao-brasileira-de-normas-tecnicas"}, ""},
    {{"association-for-computing-machinery"}, ""},
    {{"biomed-central"}, ""},
    {{"bristol-university-press"}, ""},
    {{"british-medical-journal", "bmj"}, ""},
    {{"cell"}, ""},
    {{"chicago-author-date"}, ""},
    {{"chicago-notes", "chicago-fullnotes"}, ""},
    {{"chicago-shortened-notes"}, ""},
    {{"copernicus"}, ""},
    {{"cse-citation-sequence-brackets-8th-edition", "council-of-science-editors"}, ""},
    {{"cse-name-year", "council-of-science-editors-author-date"}, ""},
    {{"current-opinion"}, ""},
    {{"deutsche-gesellschaft-für-psychologie"}, ""},
    {{"deutsche-sprache"}, ""},
    {{"elsevier-harvard"}, ""},
    {{"elsevier-vancouver"}, ""},
    {{"elsevier-with-titles"}, ""},
    {{"frontiers"}, ""},
    {{"future-medicine"}, ""},
    {{"future-science"}, ""},
    {{"gb-7714-2005-numeric"}, ""},
    {{"gb-7714-2015-author-date"}, ""},
    {{"gb-7714-2015-note"}, ""},
    {{"gb-7714-2015-numeric"}, ""},
    {{"gost-r-705-2008-numeric"}, ""},
    {{"harvard-cite-them-right"}, ""},
    {{"institute-of-electrical-and-electronics-engineers", "ieee"}, "IEEE Reference Guide version 11.29.2023"},
    {{"institute-of-physics-numeric"}, ""},
    {{"iso-690-author-date"}, ""},
    {{"iso-690-numeric"}, ""},
    {{"karger"}, ""},
    {{"mary-ann-liebert-vancouver"}, ""},
    {{"modern-humanities-research-association-notes", "modern-humanities-research-association"}, ""},
    {{"modern-language-association", "mla", "modern-language-association-8", "mla-8"}, ""},
    {{"multidisciplinary-digital-publishing-institute"}, ""},
    {{"nature"}, ""},
    {{"nlm-citation-sequence", "vancouver"}, ""},
    {{"nlm-citation-sequence-superscript", "vancouver-superscript"}, ""},
    {{"pensoft"}, ""},
    {{"public-library-of-science", "plos"}, ""},
    {{"royal-society-of-chemistry"}, ""},
    {{"sage-vancouver"}, ""},
    {{"sist02"}, ""},
    {{"spie"}, ""},
    {{"springer-basic"}, ""},
    {{"springer-basic-author-date"}, ""},
    {{"springer-fachzeitschriften-medizin-psychologie"}, ""},
    {{"springer-humanities-author-date"}, ""},
    {{"springer-lecture-notes-in-computer-science"}, ""},
    {{"springer-mathphys"}, ""},
    {{"springer-socpsych-author-date"}, ""},
    {{"springer-vancouver"}, ""},
    {{"taylor-and-francis-chicago-author-date"}, ""},
    {{"taylor-and-francis-national-library-of-medicine"}, ""},
    {{"the-institution-of-engineering-and-technology"}, ""},
    {{"the-lancet"}, ""},
    {{"thieme"}, ""},
    {{"trends"}, ""},
    {{"turabian-author-date"}, ""},
    {{"turabian-fullnote-8"}, ""},
};
static_assert(std::size(kArchive) == kCslStyleCount);
static_assert([] {
  size_t names = 0;
  for (const ArchivedStyle& style : kArchive) names += style.count();
  return names;
}() == 93);

// Names that were renamed: the given name, then the one it now stands for.
constexpr std::pair<std::string_view, std::string_view> kDeprecated[] = {
    {"mla-8", "modern-language-association"},
    {"modern-language-association-8", "modern-language-association"},
    {"vancouver", "nlm-citation-sequence"},
    {"vancouver-superscript", "nlm-citation-sequence-superscript"},
    {"chicago-fullnotes", "chicago-notes"},
    {"council-of-science-editors", "cse-citation-sequence-brackets-8th-edition"},
    {"council-of-science-editors-author-date", "cse-name-year"},
    {"modern-humanities-research-association", "modern-humanities-research-association-notes"},
};

// "american-chemical-society" -> "American Chemical Society".
std::string title_case(std::string_view name) {
  std::string out;
  bool word_start = true;
  for (char c : name) {
    if (c == '-') {
      out += ' ';
      word_start = true;
      continue;
    }
    out += word_start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    word_start = false;
  }
  return out;
}

// Whether the text, read as a file path, has an extension: its last component holds a dot after
// its first character.
bool has_extension(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  size_t slash = text.rfind('/');
  std::string_view last = slash == std::string_view::npos ? text : text.substr(slash + 1);
  return last.size() > 1 && last.find('.', 1) != std::string_view::npos;
}

bool is_path(const Value& v) { return v.kind() == ValueKind::Dyn && v.ty() == Type(types::path); }

// What a data source accepts: a path, a string naming a path, or bytes.
HintedResult<CslSource> data_source(Value v) {
  if (is_path(v) || v.kind() == ValueKind::Bytes) return CslSource::data(std::move(v));
  if (Reflect<Str>::castable(v)) return CslSource::data(Value(RUNEL_TRY(FromValue<Str>::from_value(std::move(v)))));
  CastInfo expected = CastInfo::type(types::path) + CastInfo::type(types::str) + CastInfo::type(types::bytes);
  return Err(expected.error(v));
}

}  // namespace

std::span<const CslStyleName> csl_style_names() {
  static const std::vector<CslStyleName> names = [] {
    std::vector<CslStyleName> out;
    for (size_t style = 0; style < kCslStyleCount; style++) {
      const ArchivedStyle& entry = kArchive[style];
      std::string_view canonical = entry.names[0];
      out.push_back({canonical, entry.display.empty() ? title_case(canonical) : std::string(entry.display), style});
      for (size_t i = 1; i < entry.count(); i++) {
        out.push_back({entry.names[i], "A short alias of `" + std::string(canonical) + "`", style});
      }
    }
    return out;
  }();
  return names;
}

std::span<const std::string_view> csl_style_aliases(size_t style) {
  if (style >= kCslStyleCount) return {};
  return std::span<const std::string_view>(kArchive[style].names.data(), kArchive[style].count());
}

std::optional<size_t> find_csl_style(std::string_view name) {
  for (size_t style = 0; style < kCslStyleCount; style++) {
    for (std::string_view alias : csl_style_aliases(style)) {
      if (alias == name) return style;
    }
  }
  return std::nullopt;
}

CslSource CslSource::ieee() {
  static const size_t style = *find_csl_style("ieee");
  return CslSource::named(style);
}

void CslSource::hash(StableHasher& h) const {
  h.write_usize(m_repr.index());
  if (const Named* named = as_named()) {
    h.write_usize(named->style);
    return;
  }
  as_data()->hash(h);
}

std::string CslSource::debug() const {
  if (const Named* named = as_named()) return "Named(" + std::string(csl_style_aliases(named->style).back()) + ")";
  return "Data(" + as_data()->debug() + ")";
}

CastInfo Reflect<CslSource>::input() {
  static const CastInfo info = [] {
    CastInfo out = CastInfo::type(types::path) + CastInfo::type(types::str) + CastInfo::type(types::bytes);
    for (const CslStyleName& name : csl_style_names()) out = std::move(out) + CastInfo::value(Value(Str(name.name)), name.docs);
    return out;
  }();
  return info;
}

bool Reflect<CslSource>::castable(const Value& v) {
  return Reflect<Str>::castable(v) || v.kind() == ValueKind::Bytes || is_path(v);
}

HintedResult<CslSource> FromValue<CslSource>::from_value(Value v) {
  if (!Reflect<Str>::castable(v)) return data_source(std::move(v));
  Str text = RUNEL_TRY(FromValue<Str>::from_value(v));
  if (has_extension(text.view())) return data_source(std::move(v));
  std::string_view name = text.view();
  std::optional<SharedString> deprecation;
  for (const auto& [old_name, replacement] : kDeprecated) {
    if (old_name != name) continue;
    deprecation = SharedString("style `" + debug_str(old_name) + "` has been deprecated in favor of `" +
                               debug_str(replacement) + "`");
    name = replacement;
    break;
  }
  std::optional<size_t> style = find_csl_style(name);
  if (!style) return Err(HintedString::new_("unknown style: " + std::string(text.view())));
  return CslSource::named(*style, std::move(deprecation));
}

Value IntoValue<CslSource>::into_value(CslSource v) {
  if (const CslSource::Named* named = v.as_named()) return Value(Str(csl_style_aliases(named->style).back()));
  return *v.as_data();
}

SourceResult<Content> BibliographyElem::construct(Engine& engine, Args& args) {
  auto sources = RUNEL_TRY(args.expect_positional<Spanned<OneOrMultiple<DataSource>>>("sources"));
  BibliographySources loaded = RUNEL_TRY(load_bibliography(engine, sources));
  std::optional<Smart<std::optional<Content>>> title =
      RUNEL_TRY(args.take_named<Smart<std::optional<Content>>>("title"));
  std::optional<bool> full = RUNEL_TRY(args.take_named<bool>("full"));
  std::optional<CslSource> style = RUNEL_TRY(args.take_named<CslSource>("style"));
  std::optional<Smart<LocatableSelector>> target = RUNEL_TRY(args.take_named<Smart<LocatableSelector>>("target"));
  std::optional<std::optional<Smart<Str>>> group = RUNEL_TRY(args.take_named<std::optional<Smart<Str>>>("group"));
  // The language and region are the synthesis's to fill.
  return pack(BibliographyElem{std::move(loaded), std::move(title), std::move(full), std::move(style),
                               std::move(target), std::move(group), std::nullopt, std::nullopt});
}

Styles BibliographyElem::show_set(const Content&, StyleChain) {
  Styles out;
  out.push(HeadingElem::set_numbering(std::nullopt));
  out.push(PadElem::set_left(Rel<Length>(Length(Em(1.0)))));
  return out;
}

SourceResult<void> BibliographyElem::synthesize(Content& content, Engine&, StyleChain styles) {
  Locale locale = Locale::get_in(styles);
  BibliographyElem& elem = unpack_mut<BibliographyElem>(content);
  elem.lang = locale.lang;
  elem.region = locale.region;
  return {};
}

std::optional<Content> BibliographyElem::realize_title(const Content& elem, StyleChain styles) {
  Smart<std::optional<Content>> title = unpack<BibliographyElem>(elem).title_with(styles);
  Content body;
  if (title.is_auto()) {
    Locale locale = Locale::get_in(styles);
    body = TextElem::packed(SharedString(localized_str(locale.lang, locale.region, "bibliography")));
  } else if (title.custom_value()) {
    body = *title.custom_value();
  } else {
    return std::nullopt;
  }
  HeadingElem heading;
  heading.depth = *NonZero<uint64_t>::make(1);
  heading.body = std::move(body);
  return std::move(pack(std::move(heading))).spanned(elem.span());
}

bool BibliographyElem::has(Engine& engine, Label key, Span span) { return bibliography_has(engine, key, span); }

std::vector<std::pair<std::string, std::optional<std::string>>> BibliographyElem::keys(
    const Introspector& introspector) {
  return bibliography_keys(introspector);
}

}  // namespace runel
