// The generated element code, through the generator's fixture (gen/tests/fixture.toml): a note
// with a positional settable flag, a folding level, a body, an external shorthand, variadic extras
// and a synthesized field; and a marker that only the library makes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "native_call.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/capability_tables.h"
#include "runel/library/foundations/content_field.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/introspection/counter.h"
#include "runel/library/model/numbering.h"
#include "runel/library/gen/fixture.gen.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/foundations/value_hash.h"

namespace runel {

// Appends nothing; the tests ask just whether the capability is present.
void NoteElem::plain_text(const Content&, std::string&) {}
// Capability bodies the fixture's tables point at; each answers something recognisable.
Styles NoteElem::show_set(const Content&, StyleChain) { return Styles::from(NoteElem::set_urgent(true)); }
Content NoteElem::ref_supplement(const Content&) { return TextElem::packed(SharedString("Note")); }
Counter NoteElem::ref_counter(const Content&) { return Counter(CounterKey::str("note")); }
std::optional<Numbering> NoteElem::ref_numbering(const Content&) { return Numbering::pattern(Str("a")); }
bool NoteElem::outline_outlined(const Content&) { return false; }
// Differs from the default of the `level` field, which is 1, so a 4 read through the outline table
// can come from this body and not from the field.
uint64_t NoteElem::outline_level(const Content&) { return 4; }
Content NoteElem::outline_prefix(const Content&, Content numbers) { return numbers; }
// Hands back the note's own body, which lets a test recognise it by the text it packed.
Content NoteElem::outline_body(const Content& elem) { return unpack<NoteElem>(elem).body; }

namespace element_gen_test {

using test_support::expect_one_error;
using test_support::kCall;
using test_support::make_args;
using test_support::named;
using test_support::pos;

using Fixture = test_support::EngineFixture;

Content text(std::string_view t) { return TextElem::packed(SharedString(t)); }

// Calls the constructor through the descriptor, as generic code does, and passes errors on to the
// caller. The fixture and its engine end with this function, while the tests go on using the
// content.
SourceResult<Content> construct(std::vector<test_support::Item> items) {
  Fixture f;
  Args args = make_args(std::move(items));
  return NoteElem::vtable().construct(f.engine, args);
}

// The reference points into the packed element, so the Content has to stay alive as long as it is
// used.
const NoteElem& note_of(const Content& c) { return unpack<NoteElem>(c); }

TEST(GeneratedElement, ConstructTakesEachFieldByItsKind) {
  // Named arguments go by name and positional ones by what a field accepts. The bool is no
  // content, so it ends in `urgent` although it stands second; of the contents, x fills the single
  // `body` and y and z remain for the variadic `extras`, in their order.
  auto full = construct({pos(Value(Content(text("x")))), pos(Value(true)), named("level", Value(int64_t{3})),
                         pos(Value(Content(text("y")))), pos(Value(Content(text("z"))))});
  ASSERT_TRUE(full.is_ok());
  const NoteElem& note = note_of(full.value());
  EXPECT_EQ(note.urgent, true);  // found wherever it stands
  EXPECT_EQ(note.level, 3);
  EXPECT_EQ(note.body, text("x"));
  EXPECT_EQ(note.extras, (std::vector<Content>{text("y"), text("z")}));
  // A synthesized field is no argument; construction leaves it empty.
  EXPECT_FALSE(note.resolved_level.has_value());

  auto body_only = construct({pos(Value(Content(text("x"))))});
  ASSERT_TRUE(body_only.is_ok());
  EXPECT_FALSE(note_of(body_only.value()).urgent.has_value());

  // `urgent` takes the bool, which leaves nothing for the required body. No argument is to blame,
  // so the error sits at the call's span.
  expect_one_error(construct({pos(Value(true))}), "missing argument: body", kCall);

  Fixture f;
  Args none;
  none.set_span(kCall);
  expect_one_error(MarkerElem::vtable().construct(f.engine, none), "cannot be constructed manually", kCall);
}

TEST(GeneratedElement, SetRulesPushOnePropertyPerGivenField) {
  Fixture f;
  auto styles = Element(NoteElem::vtable()).set(f.engine, make_args({named("level", Value(int64_t{2}))}));
  ASSERT_TRUE(styles.is_ok());
  // One argument yields two entries, `level` first and the internal `pinned` after it.
  ASSERT_EQ(styles.value().size(), 2u);
  EXPECT_EQ(styles.value().entries()[0].style().debug(), "Set(note.level: 2)");

  // The internal `pinned` is pushed by every rule, also one without arguments.
  auto bare = Element(NoteElem::vtable()).set(f.engine, Args());
  ASSERT_TRUE(bare.is_ok());
  ASSERT_EQ(bare.value().size(), 1u);
  EXPECT_EQ(bare.value().entries()[0].style().debug(), NoteElem::set_pinned(false).debug());

  // A name that matches no field is an error, so a misspelt set rule does not pass silently.
  auto unknown = Element(NoteElem::vtable()).set(f.engine, make_args({named("colour", Value(true))}));
  ASSERT_TRUE(unknown.is_err());
  EXPECT_EQ(unknown.error()[0].message.view(), "unexpected argument: colour");
}

TEST(GeneratedElement, ChainsResolveInnermostFirstAndFoldingFieldsAddUp) {
  // Both layers set both fields, to tell the two ways of resolving apart: `level` folds by adding
  // up the layers, while for `urgent` the innermost value hides the outer one.
  Styles outer = Styles::from(NoteElem::set_level(2));
  outer.push(NoteElem::set_urgent(true));
  Styles inner = Styles::from(NoteElem::set_level(3));
  inner.push(NoteElem::set_urgent(false));
  StyleChain base(outer);
  StyleChain chain = base.chain(inner);

  EXPECT_EQ(NoteElem::get_level(StyleChain()), 1);
  // 3 from the inner styles, 2 from the outer ones and 1 from the default, which takes part in the
  // fold as well.
  EXPECT_EQ(NoteElem::get_level(chain), 3 + 2 + 1);
  EXPECT_FALSE(NoteElem::get_urgent(chain));
  EXPECT_TRUE(NoteElem::get_urgent(base));

  Content own = construct({pos(Value(Content(text("x")))), named("level", Value(int64_t{10}))}).value();
  const FieldVtable& level = NoteElem::vtable().fields[NoteElem::kLevelField];
  // The three getters differ in their sources. With styles, the element's own 10 is added to the
  // chain's 6; from styles alone the answer is 6; the plain getter ignores the chain and gives 10.
  EXPECT_EQ(level.get_with_styles(own, chain), Value(int64_t{16}));
  EXPECT_EQ(level.get_from_styles(chain), Value(int64_t{6}));
  EXPECT_EQ(level.get(own), Value(int64_t{10}));
}

TEST(GeneratedElement, FieldsFromStylesAreOnlyTheSettableOnes) {
  Styles styles = Styles::from(NoteElem::set_level(4));
  StyleChain chain(styles);
  Element note(NoteElem::vtable());
  // The 4 from the styles plus the default of 1.
  EXPECT_EQ(note.field_from_styles(NoteElem::kLevelField, chain).value(), Value(int64_t{5}));
  // The first three are a required, an external and a synthesized field, none of them settable.
  // The last id, 7, is one past the end, as the seven fields are numbered 0 to 6. Each must come
  // back as an error and not as a value.
  for (uint8_t id : {NoteElem::kBodyField, NoteElem::kGapField, NoteElem::kResolvedLevelField, uint8_t{7}}) {
    auto missing = note.field_from_styles(id, chain);
    ASSERT_TRUE(missing.is_err()) << int(id);
    EXPECT_EQ(missing.error().kind, FieldAccessError::Kind::Unknown);
  }
}

TEST(GeneratedElement, MaterializeWritesUnsetFieldsIntoAPrivateCopy) {
  Content note = construct({pos(Value(Content(text("x")))), pos(Value(true))}).value();
  // A second handle to the same element, kept to show that writing through `note` leaves other
  // holders untouched.
  Content other = note;
  // Taken before the writes, so that a hash remembered from the old contents would show up in the
  // comparison below.
  u128 before = hash128(note);
  Styles styles = Styles::from(NoteElem::set_level(4));
  styles.push(NoteElem::set_urgent(false));
  StyleChain chain(styles);
  // Runs over the whole field table without picking out the settable ones, so materialize has to
  // cope with required, external and synthesized fields too.
  for (const FieldVtable& field : NoteElem::vtable().fields) field.materialize(note, chain);

  EXPECT_FALSE(note.ptr_eq(other));
  // The unset level takes the resolved value, 4 from the styles plus the default 1.
  EXPECT_EQ(note_of(note).level, 5);
  EXPECT_EQ(note_of(note).urgent, true);  // set fields stay as they are
  EXPECT_FALSE(note_of(other).level.has_value());
  EXPECT_NE(hash128(note), before);
  EXPECT_EQ(hash128(other), before);
}

TEST(GeneratedElement, UnsetDiffersFromSetToTheDefault) {
  Content unset = construct({pos(Value(Content(text("x"))))}).value();
  Content set = construct({pos(Value(Content(text("x")))), named("level", Value(int64_t{1}))}).value();
  // Both resolve to 1 without styles taken into account as extra layers, but they part under a
  // folding chain: with set_level(4), an unset level gives 4 + 1 = 5, and an own level of 1 gives
  // 1 + 4 + 1 = 6. Treating them as equal would therefore mix up elements that lay out
  // differently.
  EXPECT_NE(unset, set);
  EXPECT_NE(hash128(unset), hash128(set));
  EXPECT_EQ(unset, construct({pos(Value(Content(text("x"))))}).value());
}

TEST(GeneratedElement, InternalFieldsAreHashedAndPrintedButNotComparedOrNamed) {
  Content made = construct({pos(Value(Content(text("x"))))}).value();
  // Construction itself fills the field with false, though no caller can name it.
  EXPECT_EQ(note_of(made).pinned, std::optional<bool>(false));
  Content moved = made;
  // Reaches past the field table, which has no entry for `pinned`. The static_cast is valid
  // because this content was built as a NoteElem, and the mutable access has to give `moved` a box
  // of its own, or `made` would change with it and the hashes below would agree.
  static_cast<ElemBox<NoteElem>*>(moved.raw_box_mut())->elem.pinned = true;
  EXPECT_EQ(made, moved);
  EXPECT_NE(hash128(made), hash128(moved));
  EXPECT_NE(made.debug(), moved.debug());
  EXPECT_FALSE(Element(NoteElem::vtable()).field_id("pinned").has_value());
  // The seven are urgent, level, body, gap, extras, tone and resolved-level.
  EXPECT_EQ(NoteElem::vtable().fields.size(), 7u);
}

TEST(GeneratedElement, DescriptorAnswersNamesParametersAndCapabilities) {
  Element note(NoteElem::vtable());
  EXPECT_EQ(note.field_id("urgent"), 0);
  EXPECT_EQ(note.field_id("resolved-level"), 6);
  // Every id below 7 belongs to a field; "label" is answered with the fixed id 255 although the
  // note declares no such field.
  EXPECT_EQ(note.field_id("label"), 255);
  EXPECT_FALSE(note.field_id("gap").has_value());
  // Lookup distinguishes case.
  EXPECT_FALSE(note.field_id("Label").has_value());

  const std::vector<NativeParamInfo>& params = note.params();
  std::vector<std::string_view> names;
  for (const NativeParamInfo& param : params) names.push_back(param.name);
  // Parameters keep the declaration order. The external `gap` is among them although it has no
  // field id, and the synthesized `resolved-level` is missing although it has one.
  EXPECT_EQ(names, (std::vector<std::string_view>{"urgent", "level", "body", "gap", "extras", "tone"}));
  const NativeParamInfo& gap = params[3];
  EXPECT_TRUE(gap.named);
  EXPECT_FALSE(gap.required || gap.settable || gap.positional);
  ASSERT_NE(gap.default_, nullptr);
  EXPECT_EQ(gap.default_(), Value(int64_t{0}));
  EXPECT_TRUE(params[4].variadic && params[4].positional);
  // The same object on each call, so the reference held in `params` stays good.
  EXPECT_EQ(&note.params(), &params);

  EXPECT_TRUE(note.can(Capability::Locatable));
  EXPECT_TRUE(note.can(Capability::PlainText));
  EXPECT_FALSE(note.can(Capability::MathOnly));
  EXPECT_FALSE(Element(MarkerElem::vtable()).can(Capability::Locatable));

  Content c = construct({pos(Value(Content(text("x"))))}).value();
  // The tables of function capabilities point at the element's own bodies; Outlinable carries
  // the Refable table first.
  EXPECT_EQ(capability_table<ShowSetImpl>(c)->show_set(c, StyleChain()).size(), 1u);
  // An element without the capability gives a null table, as the CountImpl lookup below shows, so
  // the pointer is checked before use.
  const OutlinableImpl* outline = capability_table<OutlinableImpl>(c);
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->level(c), 4u);
  EXPECT_EQ(outline->body(c), text("x"));
  EXPECT_EQ(outline->refable.counter(c), Counter(CounterKey::str("note")));
  EXPECT_EQ(capability_table<RefableImpl>(c)->numbering(c), std::optional<Numbering>(Numbering::pattern(Str("a"))));
  EXPECT_EQ(capability_table<CountImpl>(c), nullptr);

  // Debug output names fields in their C++ spelling, writes unset ones as None and includes the
  // internal `pinned`, but leaves out the external `gap`.
  EXPECT_EQ(c.debug(),
            "NoteElem { urgent: None, level: None, body: TextElem { text: \"x\" }, extras: [], tone: None, resolved_level: None, "
            "pinned: Some(false) }");
}

TEST(GeneratedElement, NamedVariantsCastByTheirExactNames) {
  EXPECT_EQ(from_value<NoteTone>(Value::str("old-style")).value(), NoteTone::OldStyle);
  EXPECT_EQ(into_value(NoteTone::OldStyle), Value::str("old-style"));
  EXPECT_EQ(debug_of(NoteTone::OldStyle), "OldStyle");
  // An enum defined in a hand-written header casts the same way.
  EXPECT_EQ(from_value<NoteInk>(Value::str("iron-gall")).value(), NoteInk::IronGall);
  EXPECT_EQ(into_value(NoteInk::IronGall), Value::str("iron-gall"));
  struct Case {
    Value value;
    std::string_view message;
  };
  // Matching neither folds case nor trims spaces. A string with the wrong content gets just the
  // list of choices; a value of another type also gets "found" and its type.
  const Case cases[] = {
      {Value::str("Old-style"), "expected \"plain\" or \"old-style\""},
      {Value::str(" plain"), "expected \"plain\" or \"old-style\""},
      {Value(int64_t{1}), "expected \"plain\" or \"old-style\", found integer"},
  };
  for (const Case& c : cases) {
    auto result = from_value<NoteTone>(c.value);
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error().message().view(), c.message);
  }
  // Smart adds auto as a further choice, which turns the two-item "or" into a comma-separated
  // list.
  auto smart = from_value<Smart<NoteTone>>(Value::str("loud"));
  ASSERT_TRUE(smart.is_err());
  EXPECT_EQ(smart.error().message().view(), "expected \"plain\", \"old-style\", or auto");

  Styles styles = Styles::from(NoteElem::set_tone(NoteTone::OldStyle));
  EXPECT_EQ(NoteElem::get_tone(StyleChain(styles)), NoteTone::OldStyle);
  EXPECT_EQ(NoteElem::get_tone(StyleChain()), NoteTone::Plain);
}

TEST(GeneratedElement, ScopesBindTheirPartsAndLocalNamesAreDeclared) {
  Element marker(MarkerElem::vtable());
  const Binding* note = marker.scope().get("note");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->value().as<Func>().element(), Element(NoteElem::vtable()));
  // Being bound in the marker's scope does not bind the note in its own.
  EXPECT_EQ(Element(NoteElem::vtable()).scope().get("note"), nullptr);
  // A function of the file binds after the element, under its own name.
  const Binding* sum = marker.scope().get("sum");
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->value().as<Func>().name(), "sum");
  ASSERT_NE(MarkerElem::vtable().local_name, nullptr);
  EXPECT_EQ(NoteElem::vtable().local_name, nullptr);
}

TEST(GeneratedElement, PropertyOnlyFieldsLiveInStylesAlone) {
  Fixture f;
  auto styles = Element(MarkerElem::vtable()).set(f.engine, make_args({named("shade", Value(int64_t{3}))}));
  ASSERT_TRUE(styles.is_ok());
  StyleChain chain(styles.value());
  EXPECT_EQ(MarkerElem::get_shade(chain), 3);
  EXPECT_EQ(MarkerElem::get_shade(StyleChain()), 0);

  const FieldVtable& shade = MarkerElem::vtable().fields[MarkerElem::kShadeField];
  // Packed directly, because the marker's constructor refuses calls.
  Content marker = pack(MarkerElem{});
  EXPECT_TRUE(shade.settable);
  // The field is settable, yet the element has no slot for it: it never counts as set and the
  // plain getter finds nothing. A value exists just where a style chain is passed in.
  EXPECT_FALSE(shade.is_set(marker));
  EXPECT_FALSE(shade.get(marker).has_value());
  EXPECT_EQ(shade.get_with_styles(marker, chain), Value(int64_t{3}));
  EXPECT_EQ(Element(MarkerElem::vtable()).field_from_styles(MarkerElem::kShadeField, chain).value(), Value(int64_t{3}));
}

}  // namespace element_gen_test
}  // namespace runel
