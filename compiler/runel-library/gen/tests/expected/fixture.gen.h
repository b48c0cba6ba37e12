// Generated from defs/fixture.toml; edit that file.
#pragma once

#include "runel/library/foundations/generated.h"
#include "note_ink.h"
#include "runel/library/foundations/str.h"

namespace runel {

class Counter;
class Numbering;

// How a note reads.
enum class NoteTone : uint8_t { Plain, OldStyle };
std::string_view name_of(NoteTone value);
std::string_view debug_name(NoteTone value);
template <>
struct Reflect<NoteTone> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<NoteTone> {
  static HintedResult<NoteTone> from_value(Value v);
};
template <>
struct IntoValue<NoteTone> {
  static Value into_value(NoteTone value) { return Value::str(name_of(value)); }
};

// NoteInk is defined in note_ink.h.
std::string_view name_of(NoteInk value);
std::string_view debug_name(NoteInk value);
template <>
struct Reflect<NoteInk> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<NoteInk> {
  static HintedResult<NoteInk> from_value(Value v);
};
template <>
struct IntoValue<NoteInk> {
  static Value into_value(NoteInk value) { return Value::str(name_of(value)); }
};

struct NoteElem {
  FieldSlot<bool> urgent;
  FieldSlot<int64_t> level;
  Content body;
  std::vector<Content> extras;
  FieldSlot<NoteTone> tone;
  FieldSlot<int64_t> resolved_level;
  // Stored, but no field of the element function.
  std::optional<bool> pinned;

  static const ContentVtable& vtable();
  static constexpr uint8_t kUrgentField = 0;
  static constexpr uint8_t kLevelField = 1;
  static constexpr uint8_t kBodyField = 2;
  static constexpr uint8_t kGapField = 3;
  static constexpr uint8_t kExtrasField = 4;
  static constexpr uint8_t kToneField = 5;
  static constexpr uint8_t kResolvedLevelField = 6;

  // The value that the styles give each settable field, the default when none does; an
  // instance's own value where it has one; and the property that sets the field.
  static bool get_urgent(StyleChain styles);
  bool urgent_with(StyleChain styles) const;
  static Style set_urgent(bool value);
  static int64_t get_level(StyleChain styles);
  int64_t level_with(StyleChain styles) const;
  static Style set_level(int64_t value);
  static NoteTone get_tone(StyleChain styles);
  NoteTone tone_with(StyleChain styles) const;
  static Style set_tone(NoteTone value);

  // The properties that every set rule pushes for internal fields.
  static Style set_pinned(bool value);

  // Written by hand.
  // ShowSet.
  static Styles show_set(const Content& elem, StyleChain styles);
  // PlainText.
  static void plain_text(const Content& elem, std::string& out);
  // Refable.
  static Content ref_supplement(const Content& elem);
  static Counter ref_counter(const Content& elem);
  static std::optional<Numbering> ref_numbering(const Content& elem);
  // Outlinable.
  static bool outline_outlined(const Content& elem);
  static uint64_t outline_level(const Content& elem);
  static Content outline_prefix(const Content& elem, Content numbers);
  static Content outline_body(const Content& elem);

  void hash(StableHasher& h) const;
  std::string debug() const;
};

struct MarkerElem {
  static const ContentVtable& vtable();
  static constexpr uint8_t kShadeField = 0;

  // The value that the styles give each settable field, the default when none does; an
  // instance's own value where it has one; and the property that sets the field.
  static int64_t get_shade(StyleChain styles);
  static Style set_shade(int64_t value);

  void hash(StableHasher& h) const;
  std::string debug() const;
};

extern const NativeFuncData kFixturePadLeft;
extern const NativeFuncData kFixtureSum;
extern const NativeFuncData kFixtureWindow;
extern const NativeFuncData kFixtureRaw;

namespace fixture {
Str pad_left(Str text, int64_t width, Str fill);
MessageResult<int64_t> sum(Span span, std::vector<int64_t> values);
Str window(Str text, int64_t start, std::optional<int64_t> end, std::optional<Str> mark);
}  // namespace fixture

namespace fixture::detail {
SourceResult<Value> raw(Engine& engine, Context& context, Args& args);
}  // namespace fixture::detail

}  // namespace runel
