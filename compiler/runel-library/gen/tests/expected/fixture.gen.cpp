// Generated from defs/fixture.toml; edit that file.
#include "runel/library/gen/fixture.gen.h"

#include <optional>
#include <utility>
#include <vector>

#include "runel/library/foundations/capability_tables.h"
#include "runel/library/foundations/element_gen.h"
#include "runel/library/foundations/gen_rows.h"
#include "runel/library/foundations/native.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/foundations/str_options.h"
#include "runel/library/text/translations.h"

namespace runel {

namespace {

// Describes a set of native functions, two elements and two string enums to the runtime through
// static records of names, docs and function pointers. A function call enters a wrapper that takes
// typed values out of the argument record, calls the C++ function and converts its result. An
// element's fields are reached through a table of accessors, and its settings live in style chains
// as properties keyed by the element's record and a field number. Those numbers match the row
// positions in the table, so rows, property numbers and accessors have to change together.
constexpr std::string_view kTestingFixtureFile = "testing/fixture";

// Each row ties an enum value to the name used in markup, the name used in debug output, and its
// docs. Lookups in both directions go through this table, so a new enum value needs a row here.
constexpr StrOption<NoteTone> kNoteToneOptions[] = {
    {NoteTone::Plain, "plain", "Plain", "An ordinary remark."},
    {NoteTone::OldStyle, "old-style", "OldStyle",
     "A remark in the old style.\n"
     "\n"
     "It reads like a letter."},
};

constexpr StrOption<NoteInk> kNoteInkOptions[] = {
    {NoteInk::Black, "black", "Black", "Black ink."},
    {NoteInk::IronGall, "iron-gall", "IronGall", "Ink that browns with age."},
};

// Takes the arguments in declaration order and returns at the first one that fails, so pad_left
// runs only when every argument has converted and the record has been finished.
SourceResult<Value> call_fixture_pad_left(Engine& engine, Context& context, Args& args) {
  (void)engine;
  (void)context;
  Span span = args.span();
  Str text = RUNEL_TRY(args.expect_positional<Str>("text"));
  std::optional<int64_t> width_given = RUNEL_TRY(args.take_named<int64_t>("width"));
  // The default width is written here for the call and again in default_fixture_pad_left_width for
  // the parameter's description. The two must stay equal.
  int64_t width = width_given ? std::move(*width_given) : int64_t(4);
  std::optional<Str> fill_given = RUNEL_TRY(args.take_named<Str>("fill"));
  Str fill = fill_given ? std::move(*fill_given) : Str(" ");
  RUNEL_TRY(finish_native_args(args));
  return native_result(span, fixture::pad_left(std::move(text), std::move(width), std::move(fill)));
}

Value default_fixture_pad_left_width() { return into_value<int64_t>(int64_t(4)); }

Value default_fixture_pad_left_fill() { return into_value<Str>(Str(" ")); }

// Used in place of the plain string description so that "none" is listed as a value with its own
// docs. It only describes: the wrapper still reads fill as an ordinary string.
CastInfo input_fixture_pad_left_fill() {
  return CastInfo::type(types::str) + CastInfo::value(Value::str("none"), "No padding.");
}

// Members that a row leaves out keep their defaults, so a flag that is not named is off. The
// required text has no default function, while the two named parameters have one each.
constexpr NativeParamRow kParams_fixture_pad_left[] = {
    {
        .input = &Reflect<Str>::input,
        .name = "text",
        .docs = "The text to pad.",
        .key = "fixture::pad_left::text",
        .positional = true,
        .required = true,
    },
    {
        .input = &Reflect<int64_t>::input,
        .name = "width",
        .docs = "How wide the result is.",
        .key = "fixture::pad_left::width",
        .default_ = default_fixture_pad_left_width,
        .named = true,
    },
    {
        .input = input_fixture_pad_left_fill,
        .name = "fill",
        .docs = "",
        .key = "fixture::pad_left::fill",
        .default_ = default_fixture_pad_left_fill,
        .named = true,
    },
};
// Joins the rows with the file name that they share. The function's record holds this behind a
// Lazy, so the list need not be built during static initialisation.
std::vector<NativeParamInfo> params_fixture_pad_left() {
  return native_params(kParams_fixture_pad_left, kTestingFixtureFile);
}

SourceResult<Value> call_fixture_sum(Engine& engine, Context& context, Args& args) {
  (void)engine;
  (void)context;
  // The span is used twice here: sum receives it along with the values, unlike pad_left and
  // window, and the result conversion gets it too.
  Span span = args.span();
  // Gathers the positional integers into one vector, so this has to come after any single
  // positional parameter that might be added.
  std::vector<int64_t> values = RUNEL_TRY(args.take_all<int64_t>());
  RUNEL_TRY(finish_native_args(args));
  return native_result(span, fixture::sum(span, std::move(values)));
}

constexpr NativeParamRow kParams_fixture_sum[] = {
    {
        .input = &Reflect<int64_t>::input,
        .name = "values",
        .docs = "The integers.",
        .key = "fixture::sum::values",
        .positional = true,
        .variadic = true,
        .required = true,
    },
};
std::vector<NativeParamInfo> params_fixture_sum() { return native_params(kParams_fixture_sum, kTestingFixtureFile); }

// Spelled out for this function alone; the others point at the output description of their result
// type.
CastInfo returns_fixture_sum() { return CastInfo::type(types::int_); }

SourceResult<Value> call_fixture_window(Engine& engine, Context& context, Args& args) {
  (void)engine;
  (void)context;
  Span span = args.span();
  Str text = RUNEL_TRY(args.expect_positional<Str>("text"));
  // Optional positionals are filled from left to right, so start must be taken before end. With a
  // text and the single number 3, start is 3 and end stays empty.
  std::optional<int64_t> start_given = RUNEL_TRY(args.take_positional<int64_t>());
  int64_t start = start_given ? std::move(*start_given) : int64_t(0);
  // End and mark have no default to fall back on: an absent one reaches window as an empty
  // optional, and window decides what that means. Start, by contrast, is replaced by 0 here.
  std::optional<int64_t> end = RUNEL_TRY(args.take_positional<int64_t>());
  std::optional<Str> mark = RUNEL_TRY(args.take_named<Str>("mark"));
  RUNEL_TRY(finish_native_args(args));
  return native_result(span, fixture::window(std::move(text), std::move(start), std::move(end), std::move(mark)));
}

Value default_fixture_window_start() { return into_value<int64_t>(int64_t(0)); }

// The rows for end and mark are neither required nor given a default, which is how a parameter
// that may be absent is described.
constexpr NativeParamRow kParams_fixture_window[] = {
    {
        .input = &Reflect<Str>::input,
        .name = "text",
        .docs = "",
        .key = "fixture::window::text",
        .positional = true,
        .required = true,
    },
    {
        .input = &Reflect<int64_t>::input,
        .name = "start",
        .docs = "Where the window starts.",
        .key = "fixture::window::start",
        .default_ = default_fixture_window_start,
        .positional = true,
    },
    {
        .input = &Reflect<int64_t>::input,
        .name = "end",
        .docs = "Where the window ends, if not at the end.",
        .key = "fixture::window::end",
        .positional = true,
    },
    {
        .input = &Reflect<Str>::input,
        .name = "mark",
        .docs = "",
        .key = "fixture::window::mark",
        .named = true,
    },
};
std::vector<NativeParamInfo> params_fixture_window() {
  return native_params(kParams_fixture_window, kTestingFixtureFile);
}

// Hands the argument record on unread, together with the engine and context. Nothing is taken or
// finished here, so that is left to the function itself.
SourceResult<Value> call_fixture_raw(Engine& engine, Context& context, Args& args) {
  Span span = args.span();
  return native_result(span, fixture::detail::raw(engine, context, args));
}

// This row serves the description only, since the wrapper does not read self by it.
constexpr NativeParamRow kParams_fixture_raw[] = {
    {
        .input = &Reflect<Value>::input,
        .name = "self",
        .docs = "",
        .key = "Fixture::raw::self_",
        .positional = true,
        .required = true,
    },
};
std::vector<NativeParamInfo> params_fixture_raw() { return native_params(kParams_fixture_raw, kTestingFixtureFile); }

// The content must hold a note. The accessors below rely on being reached through the note's own
// field table.
const NoteElem& note_elem_of(const Content& content) { return unpack<NoteElem>(content); }

// The default is created on first use and never deleted, so references to it stay valid even while
// other statics are destroyed at exit. The other default cells work the same way.
const bool& note_elem_urgent_default_cell() {
  static const bool* const value = new bool(false);
  return *value;
}
Value note_elem_urgent_default() { return into_value<bool>(note_elem_urgent_default_cell()); }
bool note_elem_urgent_is_set(const Content& content) { return note_elem_of(content).urgent.has_value(); }
// Reports only what the element itself stores. An unset field gives nothing here, even where a
// style or the default would supply a value.
std::optional<Value> note_elem_urgent_get(const Content& content) {
  const auto& own = note_elem_of(content).urgent;
  if (!own) return std::nullopt;
  return into_value<bool>(*own);
}
// Looks at the element first, then the styles, then the default, so it has a value to return in
// every case.
std::optional<Value> note_elem_urgent_get_with_styles(const Content& content, StyleChain styles) {
  return into_value<bool>(note_elem_of(content).urgent_with(styles));
}
std::optional<Value> note_elem_urgent_get_from_styles(StyleChain styles) {
  return into_value<bool>(NoteElem::get_urgent(styles));
}
// Writes the value from the styles into the element, so that later reads no longer need the chain.
// A field that is already set is left alone.
void note_elem_urgent_materialize(Content& content, StyleChain styles) {
  if (note_elem_of(content).urgent) return;
  bool value = NoteElem::get_urgent(styles);
  // The cast is valid only for a box that holds a NoteElem, which the check above has already
  // unpacked as one.
  auto& slot = static_cast<ElemBox<NoteElem>*>(content.raw_box_mut())->elem.urgent;
  fill_unset_field<bool, note_elem_urgent_default_cell>(slot, std::move(value));
}
// Compares the stored fields without asking any styles.
bool note_elem_urgent_eq(const Content& a, const Content& b) {
  return note_elem_of(a).urgent == note_elem_of(b).urgent;
}

const int64_t& note_elem_level_default_cell() {
  static const int64_t* const value = new int64_t(1);
  return *value;
}
Value note_elem_level_default() { return into_value<int64_t>(note_elem_level_default_cell()); }
bool note_elem_level_is_set(const Content& content) { return note_elem_of(content).level.has_value(); }
std::optional<Value> note_elem_level_get(const Content& content) {
  const auto& own = note_elem_of(content).level;
  if (!own) return std::nullopt;
  return into_value<int64_t>(*own);
}
// Unlike urgent and tone, an own level does not hide the styles: level_with adds the two together.
std::optional<Value> note_elem_level_get_with_styles(const Content& content, StyleChain styles) {
  return into_value<int64_t>(note_elem_of(content).level_with(styles));
}
std::optional<Value> note_elem_level_get_from_styles(StyleChain styles) {
  return into_value<int64_t>(NoteElem::get_level(styles));
}
// An own level stays as it was given, without the chain's share added. Only an unset one receives
// the folded value.
void note_elem_level_materialize(Content& content, StyleChain styles) {
  if (note_elem_of(content).level) return;
  int64_t value = NoteElem::get_level(styles);
  auto& slot = static_cast<ElemBox<NoteElem>*>(content.raw_box_mut())->elem.level;
  fill_unset_field<int64_t, note_elem_level_default_cell>(slot, std::move(value));
}
bool note_elem_level_eq(const Content& a, const Content& b) { return note_elem_of(a).level == note_elem_of(b).level; }

std::optional<Value> note_elem_body_get(const Content& content) {
  return into_value<Content>(note_elem_of(content).body);
}
// The body cannot be set by a style, so the chain is ignored and the stored value returned.
std::optional<Value> note_elem_body_get_with_styles(const Content& content, StyleChain) {
  return note_elem_body_get(content);
}
bool note_elem_body_eq(const Content& a, const Content& b) { return note_elem_of(a).body == note_elem_of(b).body; }

// No note stores a gap, so this cell serves only the default shown in the field table.
const int64_t& note_elem_gap_default_cell() {
  static const int64_t* const value = new int64_t(0);
  return *value;
}
Value note_elem_gap_default() { return into_value<int64_t>(note_elem_gap_default_cell()); }

// Turns the list of contents into a single value. An empty list is still a value, so the field
// counts as set.
std::optional<Value> note_elem_extras_get(const Content& content) { return values_of(note_elem_of(content).extras); }
std::optional<Value> note_elem_extras_get_with_styles(const Content& content, StyleChain) {
  return note_elem_extras_get(content);
}
bool note_elem_extras_eq(const Content& a, const Content& b) {
  return note_elem_of(a).extras == note_elem_of(b).extras;
}

const NoteTone& note_elem_tone_default_cell() {
  static const NoteTone* const value = new NoteTone(NoteTone::Plain);
  return *value;
}
Value note_elem_tone_default() { return into_value<NoteTone>(note_elem_tone_default_cell()); }
bool note_elem_tone_is_set(const Content& content) { return note_elem_of(content).tone.has_value(); }
std::optional<Value> note_elem_tone_get(const Content& content) {
  const auto& own = note_elem_of(content).tone;
  if (!own) return std::nullopt;
  return into_value<NoteTone>(*own);
}
std::optional<Value> note_elem_tone_get_with_styles(const Content& content, StyleChain styles) {
  return into_value<NoteTone>(note_elem_of(content).tone_with(styles));
}
std::optional<Value> note_elem_tone_get_from_styles(StyleChain styles) {
  return into_value<NoteTone>(NoteElem::get_tone(styles));
}
void note_elem_tone_materialize(Content& content, StyleChain styles) {
  if (note_elem_of(content).tone) return;
  NoteTone value = NoteElem::get_tone(styles);
  auto& slot = static_cast<ElemBox<NoteElem>*>(content.raw_box_mut())->elem.tone;
  fill_unset_field<NoteTone, note_elem_tone_default_cell>(slot, std::move(value));
}
bool note_elem_tone_eq(const Content& a, const Content& b) { return note_elem_of(a).tone == note_elem_of(b).tone; }

// This field is synthesized: the constructor leaves it empty, so it reads as unset until something
// fills it in.
bool note_elem_resolved_level_is_set(const Content& content) {
  return note_elem_of(content).resolved_level.has_value();
}
std::optional<Value> note_elem_resolved_level_get(const Content& content) {
  const auto& own = note_elem_of(content).resolved_level;
  if (!own) return std::nullopt;
  return into_value<int64_t>(*own);
}
// There is no style to fall back on, so an empty field stays empty here too.
std::optional<Value> note_elem_resolved_level_get_with_styles(const Content& content, StyleChain) {
  return note_elem_resolved_level_get(content);
}
bool note_elem_resolved_level_eq(const Content& a, const Content& b) {
  return note_elem_of(a).resolved_level == note_elem_of(b).resolved_level;
}

// The boolean is looked up by type before the body takes its positional, and extras come after the
// body because they take all that is left. For note(true, [a], [b]), urgent is true, the body is
// [a] and extras hold [b].
SourceResult<Content> note_elem_construct(Engine&, Args& args) {
  std::optional<bool> urgent = RUNEL_TRY(args.find_positional<bool>());
  std::optional<int64_t> level = RUNEL_TRY(args.take_named<int64_t>("level"));
  Content body = RUNEL_TRY(args.expect_positional<Content>("body"));
  std::vector<Content> extras = RUNEL_TRY(args.take_all<Content>());
  std::optional<NoteTone> tone = RUNEL_TRY(args.take_named<NoteTone>("tone"));
  // The values must follow the order of the struct's members. The last two are not arguments:
  // resolved_level starts empty and pinned starts false.
  return pack(NoteElem{std::move(urgent), std::move(level), std::move(body), std::move(extras), std::move(tone),
                       std::nullopt, false});
}

// Pushes a style only for a setting that was given, so one that is left out does not hide the
// value from an outer rule. The body and extras are not read, since they cannot be set.
SourceResult<Styles> note_elem_set(Engine&, Args& args) {
  Styles styles;
  std::optional<bool> urgent = RUNEL_TRY(args.find_positional<bool>());
  if (urgent) styles.push(NoteElem::set_urgent(std::move(*urgent)));
  std::optional<int64_t> level = RUNEL_TRY(args.take_named<int64_t>("level"));
  if (level) styles.push(NoteElem::set_level(std::move(*level)));
  std::optional<NoteTone> tone = RUNEL_TRY(args.take_named<NoteTone>("tone"));
  if (tone) styles.push(NoteElem::set_tone(std::move(*tone)));
  // Pushed without a condition, so a set rule writes pinned as false even when it has no
  // arguments.
  styles.push(NoteElem::set_pinned(false));
  return styles;
}

constexpr ShowSetImpl kNoteElemShowSet{&NoteElem::show_set};
constexpr PlainTextImpl kNoteElemPlainText{&NoteElem::plain_text};
constexpr RefableImpl kNoteElemRefable{&NoteElem::ref_supplement, &NoteElem::ref_counter, &NoteElem::ref_numbering};
// Starts with the same three functions as the refable record, so a change to one of them belongs
// in both places.
constexpr OutlinableImpl kNoteElemOutlinable{
    {&NoteElem::ref_supplement, &NoteElem::ref_counter, &NoteElem::ref_numbering},
    &NoteElem::outline_outlined,
    &NoteElem::outline_level,
    &NoteElem::outline_prefix,
    &NoteElem::outline_body};
// Returns an untyped pointer whose real type depends on the id that was asked for, so the caller
// must cast it to the record for that same capability. Null means that notes lack it.
const void* note_elem_capability(u128 type_id) {
  // Locatable has no functions to offer, so a shared marker stands for yes.
  if (type_id == type_id_of(Capability::Locatable)) return &kCapabilityMarker;
  if (type_id == type_id_of(Capability::ShowSet)) return &kNoteElemShowSet;
  if (type_id == type_id_of(Capability::PlainText)) return &kNoteElemPlainText;
  if (type_id == type_id_of(Capability::Refable)) return &kNoteElemRefable;
  if (type_id == type_id_of(Capability::Outlinable)) return &kNoteElemOutlinable;
  return nullptr;
}

// Reads the note's record, which itself refers to this function. The Lazy around it breaks the
// circle by putting the call off until the record exists.
std::vector<NativeParamInfo> note_elem_params() { return element_params(NoteElem::vtable()); }

// The position of a row is the field's number in the style properties: urgent is 0, level 1 and
// tone 5, with body, gap and extras between them. Inserting or moving a row means changing the
// numbers in the getters and setters below. Pinned uses 7, one past the last row, so it can be
// styled but is not listed as a field.
constexpr FieldVtable kNoteElemFields[] = {
    {
        .name = "urgent",
        .docs = "Whether the note is urgent.",
        .source_path = kTestingFixtureFile,
        .qualified_name = "NoteElem::urgent",
        .positional = true,
        .settable = true,
        .input = &Reflect<bool>::input,
        .default_ = note_elem_urgent_default,
        .is_set = note_elem_urgent_is_set,
        .get = note_elem_urgent_get,
        .get_with_styles = note_elem_urgent_get_with_styles,
        .get_from_styles = note_elem_urgent_get_from_styles,
        .materialize = note_elem_urgent_materialize,
        .eq = note_elem_urgent_eq,
    },
    {
        .name = "level",
        .docs = "How deep the note sits; levels add up.",
        .source_path = kTestingFixtureFile,
        .qualified_name = "NoteElem::level",
        .settable = true,
        .input = &Reflect<int64_t>::input,
        .default_ = note_elem_level_default,
        .is_set = note_elem_level_is_set,
        .get = note_elem_level_get,
        .get_with_styles = note_elem_level_get_with_styles,
        .get_from_styles = note_elem_level_get_from_styles,
        .materialize = note_elem_level_materialize,
        .eq = note_elem_level_eq,
    },
    {
        .name = "body",
        .docs = "The note's text.",
        .source_path = kTestingFixtureFile,
        .qualified_name = "NoteElem::body",
        .positional = true,
        .required = true,
        .input = &Reflect<Content>::input,
        .is_set = field_always_set,
        .get = note_elem_body_get,
        .get_with_styles = note_elem_body_get_with_styles,
        .get_from_styles = field_no_style_value,
        .materialize = field_nothing_to_materialize,
        .eq = note_elem_body_eq,
    },
    {
        .name = "gap",
        .docs = "A shorthand that no note stores.",
        .source_path = kTestingFixtureFile,
        .qualified_name = "NoteElem::gap",
        .input = &Reflect<int64_t>::input,
        .default_ = note_elem_gap_default,
        .is_set = field_never_set,
        .get = field_no_value,
        .get_with_styles = field_no_value_with_styles,
        .get_from_styles = field_no_style_value,
        .materialize = field_nothing_to_materialize,
        .eq = field_always_equal,
    },
    {
        .name = "extras",
        .docs = "Further paragraphs.",
        .source_path = kTestingFixtureFile,
        .qualified_name = "NoteElem::extras",
        .positional = true,
        .variadic = true,
        .required = true,
        .input = &Reflect<Content>::input,
        .is_set = field_always_set,
        .get = note_elem_extras_get,
        .get_with_styles = note_elem_extras_get_with_styles,
        .get_from_styles = field_no_style_value,
        .materialize = field_nothing_to_materialize,
        .eq = note_elem_extras_eq,
    },
    {
        .name = "tone",
        .docs = "The note's tone.",
        .source_path = kTestingFixtureFile,
        .qualified_name = "NoteElem::tone",
        .settable = true,
        .input = &Reflect<NoteTone>::input,
        .default_ = note_elem_tone_default,
        .is_set = note_elem_tone_is_set,
        .get = note_elem_tone_get,
        .get_with_styles = note_elem_tone_get_with_styles,
        .get_from_styles = note_elem_tone_get_from_styles,
        .materialize = note_elem_tone_materialize,
        .eq = note_elem_tone_eq,
    },
    {
        .name = "resolved-level",
        .docs = "",
        .source_path = kTestingFixtureFile,
        .qualified_name = "NoteElem::resolved_level",
        .synthesized = true,
        .input = &Reflect<int64_t>::input,
        .is_set = note_elem_resolved_level_is_set,
        .get = note_elem_resolved_level_get,
        .get_with_styles = note_elem_resolved_level_get_with_styles,
        .get_from_styles = field_no_style_value,
        .materialize = field_nothing_to_materialize,
        .eq = note_elem_resolved_level_eq,
    },
};

constexpr std::string_view kNoteElemKeywords[] = {"remark"};

// The address of this record identifies the element in style properties, so there must be just
// one. The drop, clone, hash and debug entries are instantiated for NoteElem and fit only boxes of
// that type.
const ContentVtable kNoteElem{
    .name = "note",
    .title = "Note",
    .docs =
        "A note in the margin.\n"
        "\n"
        "Notes fold their levels.",
    .source_path = kTestingFixtureFile,
    .type_name = "NoteElem",
    .keywords = kNoteElemKeywords,
    .fields = kNoteElemFields,
    .construct = note_elem_construct,
    .set = note_elem_set,
    .capability = note_elem_capability,
    .drop = elem_entries::drop<NoteElem>,
    .clone = elem_entries::clone<NoteElem>,
    .hash = elem_entries::hash<NoteElem>,
    .debug = elem_entries::debug<NoteElem>,
    .params = Lazy<std::vector<NativeParamInfo>>(note_elem_params),
};

const int64_t& marker_elem_shade_default_cell() {
  static const int64_t* const value = new int64_t(0);
  return *value;
}
Value marker_elem_shade_default() { return into_value<int64_t>(marker_elem_shade_default_cell()); }
// The element stores no shade, so the content is ignored and the value comes from the styles or
// the default.
std::optional<Value> marker_elem_shade_get_with_styles(const Content&, StyleChain styles) {
  return into_value<int64_t>(MarkerElem::get_shade(styles));
}
std::optional<Value> marker_elem_shade_get_from_styles(StyleChain styles) {
  return into_value<int64_t>(MarkerElem::get_shade(styles));
}

// Fails whatever the arguments are, without reading them, and puts the error at the call's span.
SourceResult<Content> marker_elem_construct(Engine&, Args& args) {
  return Err(Diagnostics{CompilerDiagnostic::error_at_str(args.span(), "cannot be constructed manually")});
}

SourceResult<Styles> marker_elem_set(Engine&, Args& args) {
  Styles styles;
  std::optional<int64_t> shade = RUNEL_TRY(args.take_named<int64_t>("shade"));
  if (shade) styles.push(MarkerElem::set_shade(std::move(*shade)));
  return styles;
}

std::vector<NativeParamInfo> marker_elem_params() { return element_params(MarkerElem::vtable()); }
// Puts the note element and the sum function under the marker's name. It runs lazily, so it does
// not matter that the sum record is defined further down than the marker's.
Scope marker_elem_scope() {
  Scope scope = Scope::deduplicating();
  define_element(scope, NoteElem::vtable());
  scope.define_func_with_data(kFixtureSum);
  return scope;
}
// Looks the name up by the key "marker" for the given language and optional region.
std::string_view marker_elem_local_name(Lang lang, std::optional<Region> region) {
  return localized_str(lang, region, "marker");
}

// Shade is row 0, the number its getter and setter use. It is never set on an element and has no
// value of its own, yet it gives one as soon as styles are supplied.
constexpr FieldVtable kMarkerElemFields[] = {
    {
        .name = "shade",
        .docs = "How dark markers are drawn; only set rules give it.",
        .source_path = kTestingFixtureFile,
        .qualified_name = "MarkerElem::shade",
        .settable = true,
        .input = &Reflect<int64_t>::input,
        .default_ = marker_elem_shade_default,
        .is_set = field_never_set,
        .get = field_no_value,
        .get_with_styles = marker_elem_shade_get_with_styles,
        .get_from_styles = marker_elem_shade_get_from_styles,
        .materialize = field_nothing_to_materialize,
        .eq = field_always_equal,
    },
};

const ContentVtable kMarkerElem{
    .name = "marker",
    .title = "Marker",
    .docs = "A marker only the library makes.",
    .source_path = kTestingFixtureFile,
    .type_name = "MarkerElem",
    .keywords = {},
    .fields = kMarkerElemFields,
    .construct = marker_elem_construct,
    .set = marker_elem_set,
    .local_name = marker_elem_local_name,
    .drop = elem_entries::drop<MarkerElem>,
    .clone = elem_entries::clone<MarkerElem>,
    .hash = elem_entries::hash<MarkerElem>,
    .debug = elem_entries::debug<MarkerElem>,
    .params = Lazy<std::vector<NativeParamInfo>>(marker_elem_params),
    .scope = Lazy<Scope>(marker_elem_scope),
};

}  // namespace

std::string_view name_of(NoteTone value) { return str_option_of(kNoteToneOptions, value).name; }
std::string_view debug_name(NoteTone value) { return str_option_of(kNoteToneOptions, value).debug; }
CastInfo Reflect<NoteTone>::input() { return str_options_input(kNoteToneOptions); }
// Only asks whether the value matches a row; from_value does the conversion and gives the error
// when none fits.
bool Reflect<NoteTone>::castable(const Value& v) { return find_str_option(kNoteToneOptions, v) != nullptr; }
HintedResult<NoteTone> FromValue<NoteTone>::from_value(Value v) { return str_option_from_value(kNoteToneOptions, v); }

// Pins the numeric values, so reordering the enum's members stops the build here.
static_assert(static_cast<int>(NoteInk::Black) == 0);
static_assert(static_cast<int>(NoteInk::IronGall) == 1);
std::string_view name_of(NoteInk value) { return str_option_of(kNoteInkOptions, value).name; }
std::string_view debug_name(NoteInk value) { return str_option_of(kNoteInkOptions, value).debug; }
CastInfo Reflect<NoteInk>::input() { return str_options_input(kNoteInkOptions); }
bool Reflect<NoteInk>::castable(const Value& v) { return find_str_option(kNoteInkOptions, v) != nullptr; }
HintedResult<NoteInk> FromValue<NoteInk>::from_value(Value v) { return str_option_from_value(kNoteInkOptions, v); }

// The record has internal linkage, so code elsewhere gets at it through this function or through
// the list that append_elements_fixture fills.
const ContentVtable& NoteElem::vtable() { return kNoteElem; }

// A value found in the chain is used as it is, with no folding, and a null result leads to the
// default. The attribute asks the compiler to inline the calls made in this body.
[[gnu::flatten]] bool NoteElem::get_urgent(StyleChain styles) {
  if (const bool* value = styles.find_value<bool>(kNoteElem, 0)) return *value;
  return note_elem_urgent_default_cell();
}
bool NoteElem::urgent_with(StyleChain styles) const { return urgent ? *urgent : get_urgent(styles); }
Style NoteElem::set_urgent(bool value) { return Property(kNoteElem, 0, Block::make(std::move(value))); }

// Levels add up: the values found along the chain are folded by addition instead of one replacing
// another. The fold gets the inner value first, which makes no difference to a sum.
int64_t NoteElem::get_level(StyleChain styles) {
  auto fold = [](auto inner, auto outer) { return std::plus<>()(std::move(inner), std::move(outer)); };
  return styles.get_folded<int64_t>(kNoteElem, 1, note_elem_level_default_cell(), fold);
}
int64_t NoteElem::level_with(StyleChain styles) const {
  int64_t chain = get_level(styles);
  // An own level of 2 on a chain that folds to 3 gives 5. Without an own level the chain's value
  // is used alone.
  return level ? std::plus<>()(int64_t(*level), std::move(chain)) : chain;
}
Style NoteElem::set_level(int64_t value) { return Property(kNoteElem, 1, Block::make(std::move(value))); }

// Number 5, not 2, because body, gap and extras take up rows although they cannot be styled.
[[gnu::flatten]] NoteTone NoteElem::get_tone(StyleChain styles) {
  if (const NoteTone* value = styles.find_value<NoteTone>(kNoteElem, 5)) return *value;
  return note_elem_tone_default_cell();
}
NoteTone NoteElem::tone_with(StyleChain styles) const { return tone ? *tone : get_tone(styles); }
Style NoteElem::set_tone(NoteTone value) { return Property(kNoteElem, 5, Block::make(std::move(value))); }

Style NoteElem::set_pinned(bool value) { return Property(kNoteElem, 7, Block::make(std::move(value))); }

// Takes in all the stored fields, the internal resolved_level and pinned among them, so filling in
// resolved_level changes what is fed to the hash. The order is part of the hash too, so moving a
// line changes the results.
void NoteElem::hash(StableHasher& h) const {
  stable_hash(h, urgent);
  stable_hash(h, level);
  stable_hash(h, body);
  stable_hash(h, extras);
  stable_hash(h, tone);
  stable_hash(h, resolved_level);
  stable_hash(h, pinned);
}

// Lists the fields in the order that hash uses. It prints the C++ names, so resolved_level has an
// underscore here and a hyphen in the field table.
std::string NoteElem::debug() const {
  std::string out = "NoteElem { ";
  out += "urgent: ";
  out += debug_of(urgent);
  out += ", ";
  out += "level: ";
  out += debug_of(level);
  out += ", ";
  out += "body: ";
  out += debug_of(body);
  out += ", ";
  out += "extras: ";
  out += debug_of(extras);
  out += ", ";
  out += "tone: ";
  out += debug_of(tone);
  out += ", ";
  out += "resolved_level: ";
  out += debug_of(resolved_level);
  out += ", ";
  out += "pinned: ";
  out += debug_of(pinned);
  out += " }";
  return out;
}

const ContentVtable& MarkerElem::vtable() { return kMarkerElem; }

// Reads the styles only. There is no counterpart that takes an element into account, because a
// marker has no shade of its own.
[[gnu::flatten]] int64_t MarkerElem::get_shade(StyleChain styles) {
  if (const int64_t* value = styles.find_value<int64_t>(kMarkerElem, 0)) return *value;
  return marker_elem_shade_default_cell();
}
Style MarkerElem::set_shade(int64_t value) { return Property(kMarkerElem, 0, Block::make(std::move(value))); }

// A marker stores nothing, so it adds nothing to the hash. Its shade is a matter of the styles and
// does not show up here.
void MarkerElem::hash(StableHasher& h) const { (void)h; }

std::string MarkerElem::debug() const { return "MarkerElem"; }

// Appends without clearing, so several such functions can fill one list. The pointers lead to
// static records and stay valid after the call.
void append_elements_fixture(std::vector<const ContentVtable*>& out) {
  out.insert(out.end(), {&kNoteElem, &kMarkerElem});
}

constexpr std::string_view kKeywordsFixturePadLeft[] = {"indent", "fill"};

// The name is the one used in markup, with a hyphen, while ident is the C++ path that the
// parameter keys also begin with.
const NativeFuncData kFixturePadLeft{
    .function = call_fixture_pad_left,
    .name = "pad-left",
    .title = "Pad Left",
    .docs =
        "Pads a text on the left.\n"
        "\n"
        "The second paragraph says \"more\".",
    .keywords = kKeywordsFixturePadLeft,
    .file = kTestingFixtureFile,
    .ident = "fixture::pad_left",
    .params = Lazy<std::vector<NativeParamInfo>>(params_fixture_pad_left),
    .returns = Lazy<CastInfo>(&Reflect<Str>::output),
};

const NativeFuncData kFixtureSum{
    .function = call_fixture_sum,
    .name = "sum",
    .title = "Sum",
    .docs = "Adds integers.",
    .keywords = {},
    .file = kTestingFixtureFile,
    .ident = "fixture::sum",
    .params = Lazy<std::vector<NativeParamInfo>>(params_fixture_sum),
    .returns = Lazy<CastInfo>(returns_fixture_sum),
};

const NativeFuncData kFixtureWindow{
    .function = call_fixture_window,
    .name = "window",
    .title = "Window",
    .docs = "Cuts a window out of a text.",
    .keywords = {},
    .file = kTestingFixtureFile,
    .ident = "fixture::window",
    .params = Lazy<std::vector<NativeParamInfo>>(params_fixture_window),
    .returns = Lazy<CastInfo>(&Reflect<Str>::output),
};

// The only function here marked as contextual, and also the only one whose wrapper passes the
// context on. Its result is described as a general value, since the wrapper fixes no narrower
// type.
const NativeFuncData kFixtureRaw{
    .function = call_fixture_raw,
    .name = "raw",
    .title = "Raw",
    .docs = "Reads its argument record itself.",
    .keywords = {},
    .file = kTestingFixtureFile,
    .ident = "Fixture::raw",
    .params = Lazy<std::vector<NativeParamInfo>>(params_fixture_raw),
    .returns = Lazy<CastInfo>(&Reflect<Value>::output),
    .contextual = true,
};

}  // namespace runel
