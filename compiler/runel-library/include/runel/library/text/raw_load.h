// The grammars and themes that raw text loads from the user's files, the settings that hold them,
// and the languages raw text knows.
//
// RawSyntax and RawTheme are shared handles onto a loaded grammar set and a loaded theme, each with
// the hash of the bytes it was read from, which is what they hash and compare by. Copying takes one
// more reference; what they point at never changes, so any thread may read it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/derived.h"
#include "runel/library/loading/data_source.h"
#include "runel/syntax/spanned.h"
#include "runel/utils/hash.h"

namespace runel {

namespace highlighting {
class SyntaxSet;
struct Theme;
}  // namespace highlighting

struct Engine;

// The grammar set of one user grammar file.
class RawSyntax {
 public:
  RawSyntax(std::shared_ptr<const highlighting::SyntaxSet> set, u128 hash) : m_set(std::move(set)), m_hash(hash) {}

  const highlighting::SyntaxSet& get() const { return *m_set; }
  u128 hash128() const { return m_hash; }
  void hash(StableHasher& h) const { h.write_u128(m_hash); }
  std::string debug() const { return "RawSyntax(..)"; }
  friend bool operator==(const RawSyntax& a, const RawSyntax& b) { return a.m_hash == b.m_hash; }

 private:
  std::shared_ptr<const highlighting::SyntaxSet> m_set;
  u128 m_hash;
};

class RawTheme {
 public:
  RawTheme(std::shared_ptr<const highlighting::Theme> theme, u128 hash) : m_theme(std::move(theme)), m_hash(hash) {}

  const highlighting::Theme& get() const { return *m_theme; }
  u128 hash128() const { return m_hash; }
  void hash(StableHasher& h) const { h.write_u128(m_hash); }
  std::string debug() const { return "RawTheme(..)"; }
  friend bool operator==(const RawTheme& a, const RawTheme& b) { return a.m_hash == b.m_hash; }

 private:
  std::shared_ptr<const highlighting::Theme> m_theme;
  u128 m_hash;
};

// The `syntaxes` setting: the sources written and one grammar set per source, in order. Folding
// puts the outer rule's list first.
using RawSyntaxes = Derived<OneOrMultiple<DataSource>, std::vector<RawSyntax>>;
RawSyntaxes fold_raw_syntaxes(RawSyntaxes inner, RawSyntaxes outer);

// The `theme` setting: auto (the built-in theme), none (no highlighting) or a loaded theme.
using RawThemeSource = Derived<DataSource, RawTheme>;
using RawThemeSetting = Smart<std::optional<RawThemeSource>>;

// Loading reads through the engine's world (paths relative to the file of the span) and parses
// each distinct content once per process, whatever file or call it came from. The first failure is
// returned: the file error at the span, or the parse error inside the file (or, for bytes, with
// its position in the message).
SourceResult<RawSyntaxes> load_raw_syntaxes(const Engine& engine, const Spanned<OneOrMultiple<DataSource>>& sources);
SourceResult<RawThemeSource> load_raw_theme(const Engine& engine, const Spanned<DataSource>& source);

// A language raw text highlights: its name and file extensions.
struct RawLanguage {
  std::string name;
  std::vector<std::string> extensions;
};

}  // namespace runel
