/*
 * Connects the bibliography and cite elements to the citation processor, which is reached through
 * the `citations` slot. A user's style argument is first cast to a `CslSource`, either a named
 * style or a data source, and then loaded into a `CslStyle` while the arguments are being taken.
 * Bibliography sources are likewise loaded during construction. The slot must be filled before
 * anything here that reads it runs.
 */
#include "runel/library/model/bibliography.h"

#include <utility>
#include <vector>

#include "model/citations.h"
#include "runel/library/engine/engine.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/gen/layout/pad.gen.h"
#include "runel/library/gen/model/bibliography.gen.h"
#include "runel/library/gen/model/cite.gen.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/load_error.h"
#include "runel/library/model/heading.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/translations.h"
#include "runel/utils/debug_str.h"

namespace runel {

// Constant initialization makes the slot ready before any dynamic initializer runs, so filling it
// does not depend on the initialization order of other sources.
constinit PartSlot<CitationEntries> citations("runel-citations");

namespace {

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

// Whether the text, read as a file path, has an extension: its last component holds a dot after
// its first character.
bool has_extension(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  // For example, "styles/my.csl" gives "my.csl" and counts as having an extension, while "ieee"
  // and ".csl" do not. Trailing slashes are already gone, so "my.csl/" is read like "my.csl".
  size_t slash = text.rfind('/');
  std::string_view last = slash == std::string_view::npos ? text : text.substr(slash + 1);
  return last.size() > 1 && last.find('.', 1) != std::string_view::npos;
}

bool is_path(const Value& v) { return v.kind() == ValueKind::Dyn && v.ty() == Type(types::path); }

// What a data source accepts: a path, a string naming a path, or bytes.
HintedResult<CslSource> data_source(Value v) {
  return CslSource::data(RUNEL_TRY(FromValue<DataSource>::from_value(std::move(v))));
}

}  // namespace

// The index is looked up once and kept. The dereference relies on "ieee" being a known style and
// on the slot being filled before the first call.
CslSource CslSource::ieee() {
  static const size_t style = *citations.get().find_style("ieee");
  return CslSource::named(style);
}

void CslSource::hash(StableHasher& h) const {
  h.write_usize(m_repr.index());
  if (const Named* named = as_named()) {
    // Only the style index counts, not the deprecation message: "vancouver" and
    // "nlm-citation-sequence" lead to the same style and hash alike.
    h.write_usize(named->style);
    return;
  }
  as_data()->hash(h);
}

// A named style prints as the last of its aliases, which may not be the name the user wrote.
// `into_value` below picks the same alias.
std::string CslSource::debug() const {
  if (const Named* named = as_named())
    return "Named(" + std::string(citations.get().style_aliases(named->style).back()) + ")";
  return "Data(" + into_value<DataSource>(*as_data()).repr().str() + ")";
}

CastInfo Reflect<CslSource>::input() {
  // Built on the first call and kept, since it adds one entry with its docs for each known style
  // name.
  static const CastInfo info = [] {
    CastInfo out = CastInfo::type(types::path) + CastInfo::type(types::str) + CastInfo::type(types::bytes);
    for (const CslStyleName& name : citations.get().style_names())
      out = std::move(out) + CastInfo::value(Value(Str(name.name)), name.docs);
    return out;
  }();
  return info;
}

// Any string passes, even an unknown style name; that error comes from `from_value`, which does
// the lookup.
bool Reflect<CslSource>::castable(const Value& v) {
  return Reflect<Str>::castable(v) || v.kind() == ValueKind::Bytes || is_path(v);
}

// Non-strings go to the data source cast, and so do strings with an extension, as paths. Any other
// string must be a style name: "ieee" is looked up, "ieee.csl" is a file.
HintedResult<CslSource> FromValue<CslSource>::from_value(Value v) {
  if (!Reflect<Str>::castable(v)) return data_source(std::move(v));
  // `v` is not moved here because the next step may still hand it on as a path.
  Str text = RUNEL_TRY(FromValue<Str>::from_value(v));
  if (has_extension(text.view())) return data_source(std::move(v));
  std::string_view name = text.view();
  std::optional<SharedString> deprecation;
  // With "mla-8", the message names both styles and the lookup goes on with
  // "modern-language-association". The loop stops at the first match, so a replacement is never
  // itself replaced.
  for (const auto& [old_name, replacement] : kDeprecated) {
    if (old_name != name) continue;
    deprecation = SharedString("style `" + debug_str(old_name) + "` has been deprecated in favor of `" +
                               debug_str(replacement) + "`");
    name = replacement;
    break;
  }
  std::optional<size_t> style = citations.get().find_style(name);
  // The error quotes the text as the user gave it, not the replacement name.
  if (!style) return Err(HintedString::new_("unknown style: " + std::string(text.view())));
  return CslSource::named(*style, std::move(deprecation));
}

Value IntoValue<CslSource>::into_value(CslSource v) {
  if (const CslSource::Named* named = v.as_named())
    return Value(Str(citations.get().style_aliases(named->style).back()));
  return runel::into_value<DataSource>(*v.as_data());
}

// Fetches the style once, on the first call, and returns a reference that stays valid afterwards.
const CslStyle& CslStyle::ieee() {
  static const CslStyle style = citations.get().archived_style(*citations.get().find_style("ieee"));
  return style;
}

namespace {

// An empty optional means the argument was not given, which callers must keep apart from a given
// style. The span travels with the source into `load_style`.
SourceResult<std::optional<CslStyleSetting>> take_style(Engine& engine, Args& args) {
  std::optional<Spanned<CslSource>> source = RUNEL_TRY(args.take_named<Spanned<CslSource>>("style"));
  if (!source) return std::optional<CslStyleSetting>();
  CslStyle style = RUNEL_TRY(citations.get().load_style(engine, *source));
  // The source is moved out only now, after loading has read it. The setting keeps both, the
  // source as given and the loaded style.
  return std::optional<CslStyleSetting>(CslStyleSetting{std::move(source->v), std::move(style)});
}

// Has three outcomes: empty when the argument is absent, auto when it was given as auto, and
// otherwise a custom setting. Only the last loads a style.
SourceResult<std::optional<Smart<CslStyleSetting>>> take_smart_style(Engine& engine, Args& args) {
  auto source = RUNEL_TRY(args.take_named<Spanned<Smart<CslSource>>>("style"));
  if (!source) return std::optional<Smart<CslStyleSetting>>();
  if (source->v.is_auto()) return std::optional<Smart<CslStyleSetting>>(Smart<CslStyleSetting>::auto_());
  Spanned<CslSource> given(source->v.custom_value(), source->span);
  CslStyle style = RUNEL_TRY(citations.get().load_style(engine, given));
  return std::optional<Smart<CslStyleSetting>>(
      Smart<CslStyleSetting>::custom(CslStyleSetting{std::move(given.v), std::move(style)}));
}

}  // namespace

// As the generated one, with the style loaded where it is taken.
SourceResult<Styles> BibliographyElem::set(Engine& engine, Args& args) {
  // A property is pushed only if its argument was given, so an absent one leaves the outer styles
  // in force. The first argument that fails ends the call, so the order of taking decides which
  // error is reported.
  Styles styles;
  std::optional<Smart<std::optional<Content>>> title =
      RUNEL_TRY(args.take_named<Smart<std::optional<Content>>>("title"));
  if (title) styles.push(set_title(std::move(*title)));
  std::optional<bool> full = RUNEL_TRY(args.take_named<bool>("full"));
  if (full) styles.push(set_full(std::move(*full)));
  std::optional<CslStyleSetting> style = RUNEL_TRY(take_style(engine, args));
  if (style) styles.push(set_style(std::move(*style)));
  std::optional<Smart<LocatableSelector>> target = RUNEL_TRY(args.take_named<Smart<LocatableSelector>>("target"));
  if (target) styles.push(set_target(std::move(*target)));
  // The layers matter: the outer optional says whether the argument was given, the inner one
  // whether it is none, and the `Smart` tells auto from a string.
  std::optional<std::optional<Smart<Str>>> group = RUNEL_TRY(args.take_named<std::optional<Smart<Str>>>("group"));
  if (group) styles.push(set_group(std::move(*group)));
  return styles;
}

// Absent arguments are stored as empty fields, not as defaults, which keeps "not given" distinct
// from an explicit none or auto.
SourceResult<Content> CiteElem::construct(Engine& engine, Args& args) {
  Label key = RUNEL_TRY(args.expect_positional<Label>("key"));
  std::optional<std::optional<Content>> supplement = RUNEL_TRY(args.take_named<std::optional<Content>>("supplement"));
  std::optional<std::optional<CitationForm>> form = RUNEL_TRY(args.take_named<std::optional<CitationForm>>("form"));
  std::optional<Smart<CslStyleSetting>> style = RUNEL_TRY(take_smart_style(engine, args));
  return pack(CiteElem{std::move(key), std::move(supplement), std::move(form), std::move(style)});
}

// The key has no counterpart here: it is a required positional of the constructor.
SourceResult<Styles> CiteElem::set(Engine& engine, Args& args) {
  Styles styles;
  std::optional<std::optional<Content>> supplement = RUNEL_TRY(args.take_named<std::optional<Content>>("supplement"));
  if (supplement) styles.push(set_supplement(std::move(*supplement)));
  std::optional<std::optional<CitationForm>> form = RUNEL_TRY(args.take_named<std::optional<CitationForm>>("form"));
  if (form) styles.push(set_form(std::move(*form)));
  std::optional<Smart<CslStyleSetting>> style = RUNEL_TRY(take_smart_style(engine, args));
  if (style) styles.push(set_style(std::move(*style)));
  return styles;
}

SourceResult<Content> BibliographyElem::construct(Engine& engine, Args& args) {
  auto sources = RUNEL_TRY(args.expect_positional<Spanned<OneOrMultiple<DataSource>>>("sources"));
  // Loading happens before the named arguments are taken, so a source that fails to load is
  // reported ahead of, say, a bad title.
  BibliographySources loaded = RUNEL_TRY(citations.get().load_bibliography(engine, sources));
  std::optional<Smart<std::optional<Content>>> title =
      RUNEL_TRY(args.take_named<Smart<std::optional<Content>>>("title"));
  std::optional<bool> full = RUNEL_TRY(args.take_named<bool>("full"));
  std::optional<CslStyleSetting> style = RUNEL_TRY(take_style(engine, args));
  std::optional<Smart<LocatableSelector>> target = RUNEL_TRY(args.take_named<Smart<LocatableSelector>>("target"));
  std::optional<std::optional<Smart<Str>>> group = RUNEL_TRY(args.take_named<std::optional<Smart<Str>>>("group"));
  // The language and region are the synthesis's to fill.
  return pack(BibliographyElem{std::move(loaded), std::move(title), std::move(full), std::move(style),
                               std::move(target), std::move(group), std::nullopt, std::nullopt});
}

// Turns heading numbering off and sets a left padding of 1em, whatever the element or styles, as
// both parameters go unused.
Styles BibliographyElem::show_set(const Content&, StyleChain) {
  Styles out;
  out.push(HeadingElem::set_numbering(std::nullopt));
  out.push(PadElem::set_left(Rel<Length>(Length(Em(1.0)))));
  return out;
}

// Fills the two fields that `construct` leaves empty, from the locale in force where the element
// stands.
SourceResult<void> BibliographyElem::synthesize(Content& content, Engine&, StyleChain styles) {
  Locale locale = Locale::get_in(styles);
  BibliographyElem& elem = unpack_mut<BibliographyElem>(content);
  elem.lang = locale.lang;
  elem.region = locale.region;
  return {};
}

// An auto title becomes the localized word for "bibliography", custom content is used as it is,
// and an explicit none yields no heading at all.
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
  // `make` returns an optional because zero is not allowed; with the constant 1 the dereference
  // always has a value.
  heading.depth = *NonZero<uint64_t>::make(1);
  heading.body = std::move(body);
  // The heading takes the bibliography's span, so diagnostics about it point to that element in
  // the source.
  return std::move(pack(std::move(heading))).spanned(elem.span());
}

bool BibliographyElem::has(Engine& engine, Label key, Span span) { return citations.get().has(engine, key, span); }

std::vector<std::pair<std::string, std::optional<std::string>>> BibliographyElem::keys(
    const Introspector& introspector) {
  return citations.get().keys(introspector);
}

}  // namespace runel
