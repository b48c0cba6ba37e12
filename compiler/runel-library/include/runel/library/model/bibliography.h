// CslSource: the citation style of a bibliography or citation, either one of the archived styles,
// named by the user, or a style file given as a data source; CslStyle: the style loaded from it.
//
// The archive holds 80 styles in a fixed order; each has a list of names, its canonical name first
// and then its aliases, 93 names in all. A named style is its index in that archive. The `style`
// fields hold both: the source, which is what the field reads back as, and the loaded style.
//
// Copying costs at most one atomic increment; share it across threads freely.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/derived.h"
#include "runel/library/foundations/value.h"
#include "runel/library/loading/data_source.h"
#include "runel/syntax/spanned.h"
#include "runel/utils/hash.h"
#include "runel/utils/shared_string.h"

namespace runel::csl {
struct Style;
}  // namespace runel::csl

namespace runel {

struct Engine;

// One name of an archived style, as listed to users: the name, its documentation line (the
// style's display name for the canonical name, an alias line for the others) and the style's index.
struct CslStyleName {
  std::string_view name;
  std::string docs;
  size_t style;
};

// Every name of every archived style, in archive order; built once.
std::span<const CslStyleName> csl_style_names();

// The number of archived styles.
inline constexpr size_t kCslStyleCount = 80;

// The names of one archived style, canonical name first; empty past the archive.
std::span<const std::string_view> csl_style_aliases(size_t style);

// The archived style that has `name` among its names; exact and case-sensitive.
std::optional<size_t> find_csl_style(std::string_view name);

class CslSource {
 public:
  struct Named {
    size_t style;
    // Set when the user gave a deprecated name of the style.
    std::optional<SharedString> deprecation;

    friend bool operator==(const Named&, const Named&) = default;
  };

  static CslSource named(size_t style, std::optional<SharedString> deprecation = std::nullopt) {
    return CslSource(Named{style, std::move(deprecation)});
  }
  static CslSource data(DataSource source) { return CslSource(std::move(source)); }
  // The built-in style that bibliographies use by default.
  static CslSource ieee();

  // The named style, or null for a data source.
  const Named* as_named() const { return std::get_if<Named>(&m_repr); }
  // The given source, or null for a named style.
  const DataSource* as_data() const { return std::get_if<DataSource>(&m_repr); }

  // The variant's index (named 0, data 1), then the style's index or the value.
  void hash(StableHasher& h) const;
  // "Named(ieee)" with the style's last name, or "Data(...)".
  std::string debug() const;

  friend bool operator==(const CslSource&, const CslSource&) = default;

 private:
  explicit CslSource(Named named) : m_repr(std::move(named)) {}
  explicit CslSource(DataSource source) : m_repr(std::move(source)) {}

  std::variant<Named, DataSource> m_repr;
};

// A loaded independent CSL style: shared, with the 128-bit hash of the bytes it was read from, by
// which two loads compare and hash.
class CslStyle {
 public:
  CslStyle(std::shared_ptr<const csl::Style> style, u128 hash) : m_style(std::move(style)), m_hash(hash) {}

  const csl::Style& get() const { return *m_style; }
  // Whether the style's class is "note", and whether it can lay out a bibliography.
  bool is_note() const;
  bool has_bibliography() const;

  u128 hash128() const { return m_hash; }
  void hash(StableHasher& h) const { h.write_u128(m_hash); }
  std::string debug() const { return "CslStyle(..)"; }
  friend bool operator==(const CslStyle& a, const CslStyle& b) { return a.m_hash == b.m_hash; }

  // Loads the style a source names: an archived one (warning at the span when the name was a
  // deprecated one; each row is read once per process), or the file or bytes read through the
  // engine's world, which must be UTF-8 and an independent CSL style ("failed to load CSL style"
  // and the reader's message at its position otherwise). The same bytes are parsed once.
  static SourceResult<CslStyle> load(Engine& engine, const Spanned<CslSource>& source);
  // The archived style of a row, read once per process.
  static CslStyle archived(size_t style);
  // The default style of bibliographies, built once per process.
  static const CslStyle& ieee();

 private:
  std::shared_ptr<const csl::Style> m_style;
  u128 m_hash;
};

// The `style` field of bibliographies and citations: the source as given, and its style.
using CslStyleSetting = Derived<CslSource, CslStyle>;

// A string without a file extension names an archived style (a deprecated name maps to its
// replacement with a notice; an unknown one fails with "unknown style: " and the name); a path,
// a string with an extension and bytes are a data source. The description lists path, string and
// bytes, then every style name.
template <>
struct Reflect<CslSource> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<CslSource> {
  static HintedResult<CslSource> from_value(Value v);
};
// A named style becomes the last of its names ("ieee", "mla-8"); a data source its value.
template <>
struct IntoValue<CslSource> {
  static Value into_value(CslSource v);
};

}  // namespace runel
