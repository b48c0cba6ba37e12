// Text runs and regular-expression show rules: the merged text of a run of textual elements is
// searched for the leftmost match of any regex rule in force, the elements are cut at the match's
// edges and the rule's output takes the matched part's place.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "runel/library/foundations/context.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/recipe.h"
#include "runel/library/gen/foundations/symbol.gen.h"
#include "runel/library/gen/text/linebreak.gen.h"
#include "runel/library/gen/text/smartquote.gen.h"
#include "runel/library/gen/text/space.gen.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/introspection/tag.h"
#include "runel/library/text/regex.h"
#include "runel/utils/bitset.h"
#include "runel/utils/fatal.h"
#include "spaces.h"
#include "state.h"

namespace runel::realization {

namespace {

struct TextRuleMatch {
  StyleChain chain;
  const Recipe* recipe;
  size_t offset;
  std::string text;
  RecipeIndex index;
};

bool is_double_quote(const Content& content, StyleChain styles) {
  return unpack<SmartQuoteElem>(content).double_with(styles);
}

[[noreturn]] void non_textual(const Content& content) {
  fatal("tried to find regex match in a non-textual element: " + std::string(content.elem().name()));
}

// The piece of text an element adds to the merged text of its run.
std::string_view textual_piece(const Content& content, StyleChain styles) {
  if (is_tag(content)) return {};
  if (content.is<LinebreakElem>()) return "\n";
  if (content.is<SpaceElem>()) return " ";
  if (content.is<TextElem>()) return unpack<TextElem>(content).text.view();
  if (content.is<SmartQuoteElem>()) return is_double_quote(content, styles) ? "\"" : "'";
  non_textual(content);
}

bool is_textual(const Content& content) {
  return is_tag(content) || content.is<LinebreakElem>() || content.is<SpaceElem>() || content.is<TextElem>() ||
         content.is<SmartQuoteElem>();
}

bool has_regex_rule(StyleChain styles) {
  bool found = false;
  styles.walk_recipes([&](const HashedStyle& entry) {
    const Recipe* recipe = entry.style().recipe();
    found = recipe && recipe->selector() && recipe->selector()->as<Regex>();
    return found;
  });
  return found;
}

// Whether any chain of the run holds a regex rule; most runs have none, and then nothing needs
// merging. Neighbouring pairs mostly share their chain, which is asked once.
bool run_has_regex_rule(std::span<const RealizedPair> pairs) {
  const StyleChain* last = nullptr;
  bool found = false;
  for (const RealizedPair& pair : pairs) {
    if (!is_textual(*pair.first)) non_textual(*pair.first);
    if (found || (last && pair.second.same_link(*last))) continue;
    last = &pair.second;
    found = has_regex_rule(pair.second);
  }
  return found;
}

// The element's length in the merged text.
size_t element_length(const Content& content) {
  if (is_tag(content)) return 0;
  if (content.is<TextElem>()) return unpack<TextElem>(content).text.view().size();
  if (content.is<SymbolElem>()) return unpack<SymbolElem>(content).text.view().size();
  return 1;
}

// A copy of a text or symbol element holding only the bytes [from, to) of its text.
Content slice(const Content& content, size_t from, size_t to) {
  if (std::optional<Packed<TextElem>> text = Packed<TextElem>::from(content)) {
    std::string_view whole = text->get().text.view();
    text->get_mut().text = SharedString(whole.substr(from, to - from));
    return std::move(*text).into_content();
  }
  if (std::optional<Packed<SymbolElem>> symbol = Packed<SymbolElem>::from(content)) {
    std::string_view whole = symbol->get().text.view();
    symbol->get_mut().text = SharedString(whole.substr(from, to - from));
    return std::move(*symbol).into_content();
  }
  fatal("can only slice text and symbols");
}

std::optional<TextRuleMatch> search_regex_rules(std::string_view text, StyleChain styles) {
  if (!styles.has_recipes()) return std::nullopt;
  const size_t total = styles.count_recipes();

  SmallBitSet revoked;
  std::optional<TextRuleMatch> best;
  size_t r = 0;
  styles.walk([&](const HashedStyle& entry) {
    if (const Revocation* revocation = entry.style().revocation()) {
      revoked.insert(revocation->index);
      return false;
    }
    const Recipe* recipe = entry.style().recipe();
    if (!recipe) return false;
    size_t seen = r++;
    if (!recipe->selector()) return false;
    const Regex* regex = recipe->selector()->as<Regex>();
    if (!regex) return false;
    std::optional<RegexMatch> found = regex->find_at(text, 0);
    if (!found || found->start() == found->end()) return false;
    // Ties go to the inner rule, which was seen first.
    if (best && found->start() >= best->offset) return false;
    RecipeIndex index = total - seen;
    if (revoked.contains(index)) return false;
    best = TextRuleMatch{styles, recipe, found->start(), std::string(text.substr(found->start(), found->end() - found->start())),
                         index};
    return false;
  });
  return best;
}

// Whether the first pair that is neither a tag nor a space is a line break.
bool linebreak_follows(std::span<const RealizedPair> pairs) {
  for (const RealizedPair& pair : pairs) {
    if (is_tag(*pair.first) || pair.first->is<SpaceElem>()) continue;
    return pair.first->is<LinebreakElem>();
  }
  return false;
}

// Merges the pieces while tracking spaces as collapsing would remove them, so that the pairs are
// only rewritten when a rule matches.
std::optional<TextRuleMatch> search_text_run(std::span<const RealizedPair> pairs) {
  if (!run_has_regex_rule(pairs)) return std::nullopt;
  enum class SpaceState { Dropping, Keeping, Pending };
  std::string buffer;
  size_t base = 0;
  std::optional<StyleChain> current;
  SpaceState spaces = SpaceState::Dropping;
  for (size_t i = 0; i < pairs.size(); i++) {
    const Content& content = *pairs[i].first;
    StyleChain chain = pairs[i].second;
    if (is_tag(content)) continue;
    bool linebreak = content.is<LinebreakElem>();
    // The kept space goes; a flush below has already taken it out when it ended a segment.
    if (linebreak && spaces == SpaceState::Pending && !buffer.empty()) buffer.pop_back();
    if (current && !chain.same_link(*current) && !buffer.empty()) {
      // A kept space that a line break further on removes must not reach the search of its
      // segment: it is gone before the line break's segment is searched.
      if (spaces == SpaceState::Pending && linebreak_follows(pairs.subspan(i))) {
        buffer.pop_back();
        spaces = SpaceState::Dropping;
      }
      if (!buffer.empty()) {
        if (std::optional<TextRuleMatch> found = search_regex_rules(buffer, *current)) {
          found->offset += base;
          return found;
        }
      }
      base += buffer.size();
      buffer.clear();
    }
    current = chain;
    if (content.is<SpaceElem>()) {
      if (spaces == SpaceState::Keeping) {
        buffer += ' ';
        spaces = SpaceState::Pending;
      }
    } else if (linebreak) {
      buffer += '\n';
      spaces = SpaceState::Dropping;
    } else {
      buffer += textual_piece(content, chain);
      spaces = SpaceState::Keeping;
    }
  }
  if (current && !buffer.empty()) {
    if (std::optional<TextRuleMatch> found = search_regex_rules(buffer, *current)) {
      found->offset += base;
      return found;
    }
  }
  return std::nullopt;
}

SourceResult<void> apply_regex_match(RealizeState& state, std::span<const RealizedPair> pairs, const TextRuleMatch& match) {
  Content piece = TextElem::packed(SharedString(match.text));
  Context context(std::nullopt, match.chain);
  Content output = RUNEL_TRY(match.recipe->apply(*state.engine, context, std::move(piece)));

  // The output can never be matched by the same rule again; other rules still apply to it.
  const Styles& revocation = state.arenas.styles.store(Styles::from(Revocation{match.index}));
  const StyleChain& base = *state.arenas.bump.copy(match.chain);
  StyleChain output_chain = base.chain(revocation);
  const Content& stored_output = arena_store(state, std::move(output));

  const size_t m0 = match.offset;
  const size_t m1 = match.offset + match.text.size();
  bool visited = false;
  size_t cursor = 0;
  for (const RealizedPair& pair : pairs) {
    const Content& content = *pair.first;
    if (is_tag(content)) {
      RUNEL_TRY(realize_content(state, content, pair.second));
      continue;
    }
    const size_t e0 = cursor;
    const size_t e1 = cursor + element_length(content);
    if (e0 < m0) {
      if (e1 <= m0) {
        RUNEL_TRY(realize_content(state, content, pair.second));
      } else {
        RUNEL_TRY(realize_content(state, arena_store(state, slice(content, 0, m0 - e0)), pair.second));
      }
    }
    if (m0 < e1 && !visited) {
      RUNEL_TRY(realize_content(state, stored_output, output_chain));
      visited = true;
    }
    if (e1 > m1) {
      if (e0 >= m1) {
        RUNEL_TRY(realize_content(state, content, pair.second));
      } else {
        RUNEL_TRY(realize_content(state, arena_store(state, slice(content, m1 - e0, e1 - e0)), pair.second));
      }
    }
    cursor = e1;
  }
  if (!visited) RUNEL_TRY(realize_content(state, stored_output, output_chain));
  return {};
}

// Moves the sink's pairs from `start` on into a bump buffer.
std::span<RealizedPair> take_pairs(RealizeState& state, size_t start) {
  std::span<RealizedPair> pairs =
      state.arenas.bump.copy_span<RealizedPair>(std::span<const RealizedPair>(state.sink).subspan(start));
  state.sink.resize(start);
  return pairs;
}

}  // namespace

SourceResult<void> finish_text_run(RealizeState& state, size_t start) {
  std::span<const RealizedPair> run = std::span<const RealizedPair>(state.sink).subspan(start);
  if (std::optional<TextRuleMatch> match = search_text_run(run)) {
    prune_spaces(state.sink, start);
    std::span<RealizedPair> pairs = take_pairs(state, start);
    RUNEL_TRY(apply_regex_match(state, pairs, *match));
    state.arenas.bump.release_span(pairs);
    return {};
  }

  auto must_close = [&] {
    return state.is_open() && (state.innermost().rule != &kParagraphRule || state.innermost().interrupted);
  };
  // Mostly the run stands in an open paragraph or in no group, and its pairs stay where they are.
  if (must_close()) {
    std::span<RealizedPair> pairs = take_pairs(state, start);
    for (size_t closings = 0; must_close();) {
      RUNEL_TRY(close_innermost_group(state));
      if (++closings >= kMaxGroupClosings) return Err(grouping_depth_exceeded(Span::detached()));
    }
    start = state.sink.size();
    state.sink.insert(state.sink.end(), pairs.begin(), pairs.end());
    state.arenas.bump.release_span(pairs);
  }
  // The text begins a paragraph, or stays part of the one around it, without being realized again.
  if (!state.is_open() && state.rules_include(kParagraphRule)) {
    state.groups[state.open++] = OpenGroup{start, &kParagraphRule, false, false};
  }
  return {};
}

SourceResult<bool> apply_regex_to_single(RealizeState& state, const Content& content, StyleChain styles) {
  std::string_view text =
      content.is<TextElem>() ? unpack<TextElem>(content).text.view() : unpack<SymbolElem>(content).text.view();
  std::optional<TextRuleMatch> match = search_regex_rules(text, styles);
  if (!match) return false;
  RealizedPair pair{&content, styles};
  RUNEL_TRY(apply_regex_match(state, std::span<const RealizedPair>(&pair, 1), *match));
  return true;
}

}  // namespace runel::realization
