/*
 * Turns theme text into styles for source text. Colours and scope selectors are parsed first; the
 * parsed selectors then score a stack of scopes, outermost scope first, and the rule with the
 * highest score decides each part of the style. A selector is a list of alternatives, each with
 * one path and the paths that exclude it, and a score of 0 means no match throughout. The built-in
 * theme goes through the same two parsers as a theme read from a file, so both follow the same
 * rules.
 */
#include "runel/highlight/theme.h"

#include <cmath>

#include "runel/utils/fatal.h"

namespace runel::highlighting {

namespace {

// Gives -1 for any other character. parse_color relies on this to reject bad digits before its
// lambdas compute with the values.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Runs of blanks yield no empty entries, so a path never holds an empty scope. A blank text gives
// an empty vector.
std::vector<std::string> split_path(std::string_view text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of(" \t\n\r", at);
    if (end == std::string_view::npos) end = text.size();
    if (end > at) out.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// The number of dot-separated atoms of `selector` when it equals `scope` or prefixes it at a dot,
// else 0.
size_t prefix_atoms(std::string_view selector, std::string_view scope) {
  if (selector.size() > scope.size() || scope.compare(0, selector.size(), selector) != 0) return 0;
  // The match must end at a dot: `string` matches `string.quoted` but not `strings`.
  if (selector.size() < scope.size() && scope[selector.size()] != '.') return 0;
  size_t atoms = 1;
  for (char c : selector) atoms += c == '.';
  return atoms;
}

}  // namespace

// Surrounding blanks are allowed. The digits are checked before the length, so a text with both
// faults reports the digits.
Result<Rgba, Error> parse_color(std::string_view text) {
  text = trim(text);
  if (text.empty() || text[0] != '#') return Err(Error{"a colour must start with `#`", {}, {}});
  text.remove_prefix(1);
  for (char c : text) {
    if (hex_digit(c) < 0) return Err(Error{"a colour holds hexadecimal digits only", {}, {}});
  }
  auto pair = [&](size_t i) { return static_cast<uint8_t>(hex_digit(text[i]) * 16 + hex_digit(text[i + 1])); };
  // A short digit stands for itself twice: `a` is 10, and 10 * 17 = 170 = 0xaa. The long form of
  // the same value, `aa`, gives 10 * 16 + 10 = 170.
  auto single = [&](size_t i) { return static_cast<uint8_t>(hex_digit(text[i]) * 17); };
  switch (text.size()) {
    case 3:
      return Rgba{single(0), single(1), single(2), 255};
    case 4:
      return Rgba{single(0), single(1), single(2), single(3)};
    case 6:
      return Rgba{pair(0), pair(2), pair(4), 255};
    case 8:
      return Rgba{pair(0), pair(2), pair(4), pair(6)};
    default:
      return Err(Error{"a colour has 3, 4, 6 or 8 hexadecimal digits", {}, {}});
  }
}

// Commas separate alternatives, and within one each ` - ` starts an excluded path. `a b - c - d,
// e` gives two alternatives: path `a b` excluding `c` and `d`, and path `e`. Blank alternatives
// are skipped, so a blank text parses to a selector without alternatives, which scores 0 on every
// stack.
Result<Selector, Error> Selector::parse(std::string_view text) {
  Selector out;
  size_t at = 0;
  // The bound is inclusive, and `at` moves past the comma or past the end, so the loop ends after
  // the last alternative.
  while (at <= text.size()) {
    size_t comma = text.find(',', at);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view alt = trim(text.substr(at, comma - at));
    at = comma + 1;
    if (alt.empty()) continue;
    // Grouping and boolean operators are refused rather than read as parts of scope names, which
    // would silently match nothing.
    if (alt.find_first_of("()|&") != std::string_view::npos) {
      return Err(Error{"unsupported scope selector `" + std::string(alt) + "`", {}, {}});
    }
    Alternative a;
    // The dash needs blanks around it, since scope names may hold dashes themselves, as `to-file`
    // does.
    size_t dash = alt.find(" - ");
    a.path.scopes = split_path(alt.substr(0, dash));
    while (dash != std::string_view::npos) {
      const size_t from = dash + 3;
      dash = alt.find(" - ", from);
      Path excluded{split_path(alt.substr(from, dash == std::string_view::npos ? std::string_view::npos : dash - from))};
      if (!excluded.scopes.empty()) a.excluded.push_back(std::move(excluded));
    }
    if (a.path.scopes.empty()) return Err(Error{"empty scope selector in `" + std::string(text) + "`", {}, {}});
    out.m_alternatives.push_back(std::move(a));
  }
  return out;
}

// An atom at depth `limit` weighs 16 to that power, so a deeper match outweighs up to 15 atoms one
// level above it. For the path `source string` on the stack `source.c`, `string.quoted`, `string`
// adds 1 * 16 and `source` adds 1 * 1, giving 17.
double Selector::path_score(const Path& path, std::span<const std::string> stack) {
  // Right to left, each scope of the path at the deepest place left in the stack.
  double score = 0;
  // `limit` carries over between scopes of the path, so each must match strictly above the one to
  // its right, though levels between them may be skipped.
  size_t limit = stack.size();
  for (size_t k = path.scopes.size(); k-- > 0;) {
    bool found = false;
    while (limit > 0) {
      limit--;
      const size_t atoms = prefix_atoms(path.scopes[k], stack[limit]);
      if (atoms > 0) {
        score += static_cast<double>(atoms) * std::pow(16.0, static_cast<double>(limit));
        found = true;
        break;
      }
    }
    // One scope without a place voids the whole path, whatever was summed so far.
    if (!found) return 0;
  }
  return score;
}

// The best alternative counts, and an exclusion removes only the alternative it belongs to.
// Exclusions are tested only for an alternative that would raise the best score.
double Selector::score(std::span<const std::string> stack) const {
  double best = 0;
  for (const Alternative& a : m_alternatives) {
    const double s = path_score(a.path, stack);
    if (s <= best) continue;
    bool excluded = false;
    for (const Path& e : a.excluded) excluded |= path_score(e, stack) > 0;
    if (!excluded) best = s;
  }
  return best;
}

// Foreground and font style are decided separately, so they may come from different rules. With
// `>=`, the later of two equally scored rules wins, which makes the order of the rules
// significant.
Style Theme::resolve(std::span<const std::string> stack) const {
  Style style;
  style.foreground = default_foreground();
  double fg_best = 0, fs_best = 0;
  for (const ThemeRule& rule : rules) {
    if (!rule.foreground && !rule.font_style) continue;
    const double s = rule.selector.score(stack);
    if (s <= 0) continue;
    if (rule.foreground && s >= fg_best) {
      fg_best = s;
      style.foreground = *rule.foreground;
    }
    if (rule.font_style && s >= fs_best) {
      fs_best = s;
      style.font_style = *rule.font_style;
    }
  }
  return style;
}

// Built on the first call and never destroyed, so references to it stay valid until the process
// ends.
const Theme& default_theme() {
  static const Theme* const theme = [] {
    struct Row {
      const char* selector;
      const char* foreground;
      uint8_t font_style;  // 255: unset
    };
    // Marks a row that leaves the font style alone. It can't be 0, which would be an explicit
    // plain style overriding that of weaker rules.
    constexpr uint8_t kNone = 255;
    // More specific selectors win wherever they stand: `support.macro` scores two atoms against
    // one for `support`. Order matters only between equal scores. `markup.heading.runel` repeats
    // kBold because the winning style replaces the other instead of adding to it.
    static constexpr Row kRows[] = {
        {"comment", "#74747c", kNone},
        {"constant.character.escape", "#1d6c76", kNone},
        {"markup.bold", nullptr, kBold},
        {"markup.italic", nullptr, kItalic},
        {"markup.underline", nullptr, kUnderline},
        {"markup.raw", "#6b6b6f", kNone},
        {"string.other.math.runel", nullptr, kNone},
        {"punctuation.definition.math", "#198810", kNone},
        {"keyword.operator.math, punctuation.math.runel", "#1d6c76", kNone},
        {"markup.heading, entity.name.section", nullptr, kBold},
        {"markup.heading.runel", nullptr, kBold | kUnderline},
        {"punctuation.definition.list", "#8b41b1", kNone},
        {"markup.list.term", nullptr, kBold},
        {"entity.name.label, markup.other.reference", "#1d6c76", kNone},
        {"keyword, constant.language, variable.language", "#d73948", kNone},
        {"storage.type, storage.modifier", "#d73948", kNone},
        {"constant", "#b60157", kNone},
        {"string", "#198810", kNone},
        {"entity.name, variable.function, support", "#4b69c6", kNone},
        {"support.macro", "#16718d", kNone},
        {"meta.annotation", "#301414", kNone},
        {"entity.other, meta.interpolation", "#8b41b1", kNone},
        {"meta.diff.range", "#8b41b1", kNone},
        {"markup.inserted, meta.diff.header.to-file", "#198810", kNone},
        {"markup.deleted, meta.diff.header.from-file", "#d73948", kNone},
        {"meta.mapping.key.json string.quoted.double.json", "#4b69c6", kNone},
        {"meta.mapping.value.json string.quoted.double.json", "#198810", kNone},
    };
    auto* t = new Theme;
    t->name = "Runel Light";
    t->author = "The Runel developers";
    for (const Row& row : kRows) {
      auto selector = Selector::parse(row.selector);
      // The table is part of the program, so a row that doesn't parse is a programming error and
      // not bad input.
      if (selector.is_err()) fatal("the default theme's selector does not parse: " + selector.error().message);
      ThemeRule rule{selector.release_value(), std::nullopt, std::nullopt, std::nullopt};
      if (row.foreground != nullptr) {
        auto color = parse_color(row.foreground);
        if (color.is_err()) fatal("the default theme's colour does not parse: " + color.error().message);
        rule.foreground = color.value();
      }
      if (row.font_style != kNone) rule.font_style = row.font_style;
      t->rules.push_back(std::move(rule));
    }
    return t;
  }();
  return *theme;
}

}  // namespace runel::highlighting
