// HtmlTag and HtmlAttr: the validated names of HTML elements and attributes, each interned once as
// a PicoStr so that comparing and hashing look at its 64-bit id only. A name keeps the text it was
// interned from: no case folding.
//
// `intern` checks a name a document gives and fails with a message; `constant` is for names the
// program itself writes and ends the process on a bad one, which is a defect of the program.
#pragma once

#include <string>
#include <string_view>

#include "runel/library/foundations/cast.h"
#include "runel/utils/pico.h"

namespace runel {

class StableHasher;

class HtmlTag {
 public:
  // The tag-name and custom-element-name rules of HTML.
  static MessageResult<HtmlTag> intern(std::string_view text);
  // Letters, digits and hyphens only; the custom-element rules are not applied.
  static HtmlTag constant(std::string_view text);
  static constexpr HtmlTag from_pico(PicoStr name) { return HtmlTag(name); }

  PicoStr pico() const { return m_name; }
  uint64_t id() const { return m_name.raw(); }
  ResolvedPicoStr resolve() const { return m_name.resolve(); }

  // "<div>".
  std::string debug() const;
  void hash(StableHasher& h) const;
  friend bool operator==(HtmlTag, HtmlTag) = default;

 private:
  constexpr explicit HtmlTag(PicoStr name) : m_name(name) {}
  PicoStr m_name;
};

class HtmlAttr {
 public:
  // The attribute-name rule of HTML: anything but controls, space, `"`, `'`, `/`, `=`, `>` and
  // noncharacters.
  static MessageResult<HtmlAttr> intern(std::string_view text);
  // Printable ASCII only, without `"`, `'`, `/`, `=` and `>`.
  static HtmlAttr constant(std::string_view text);
  static constexpr HtmlAttr from_pico(PicoStr name) { return HtmlAttr(name); }

  PicoStr pico() const { return m_name; }
  uint64_t id() const { return m_name.raw(); }
  ResolvedPicoStr resolve() const { return m_name.resolve(); }

  // The bare name.
  std::string debug() const;
  void hash(StableHasher& h) const;
  friend bool operator==(HtmlAttr, HtmlAttr) = default;

 private:
  constexpr explicit HtmlAttr(PicoStr name) : m_name(name) {}
  PicoStr m_name;
};

// From a string or a symbol's text, interned with `HtmlTag::intern`; reads back as its text.
template <>
struct Reflect<HtmlTag> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<HtmlTag> {
  static HintedResult<HtmlTag> from_value(Value v);
};
template <>
struct IntoValue<HtmlTag> {
  static Value into_value(HtmlTag tag);
};

}  // namespace runel
