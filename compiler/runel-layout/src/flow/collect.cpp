// Flow collection: realized pairs into child records, paragraphs broken into lines once per flow.
#include <bit>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "flow_parts.h"
#include "rules/not_laid_out.h"
#include "runel/layout/flow_par.h"
#include "runel/layout/inline_layout.h"
#include "runel/layout/layout_keys.h"
#include "runel/library/engine/memoized.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/align.gen.h"
#include "runel/library/gen/layout/columns.gen.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/page.gen.h"
#include "runel/library/gen/layout/place.gen.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/introspection/tag.h"
#include "runel/library/text/text_elem.h"
#include "runel/memo/eviction.h"
#include "runel/parallel/job_records.h"
#include "runel/parallel/parallel.h"
#include "runel/timing/timing.h"

namespace runel::flow {

namespace {

constexpr uint8_t kWeakV = 1;
constexpr uint8_t kFrBlockSpacing = 2;
constexpr uint8_t kBlockSpacing = 3;
constexpr uint8_t kParSpacing = 4;
constexpr uint8_t kLeading = 5;

Diagnostics collect_error(Span span, std::string_view message, std::string_view hint) {
  return Diagnostics{CompilerDiagnostic::error_at_str(span, message).and_hint_str(hint)};
}

// What paragraphs' lines and the spacing around them read from the styles alone.
struct LineLook {
  // The chain's digest for paragraph keys, taken when a paragraph first asks.
  std::optional<u128> chain;
  Abs spacing;
  Abs leading;
  Axes<AxisAlignment> align;
  bool orphan_cost = false;
  bool widow_cost = false;
};

LineLook line_look(StyleChain styles) {
  LineLook look;
  look.spacing = ParElem::get_spacing(styles).resolve(styles);
  look.leading = ParElem::get_leading(styles).resolve(styles);
  look.align = AlignElem::get_alignment(styles).resolve(styles);
  Costs costs = TextElem::get_costs(styles);
  look.orphan_cost = !costs.orphan || !costs.orphan->is_zero();
  look.widow_cost = !costs.widow || !costs.widow->is_zero();
  return look;
}

void push_lines_as(std::vector<FlowChild>& out, FlowArena& arena, std::vector<Frame> lines, const LineLook& look);

// What a block reads of the look: its alignment, and the paragraph spacing when its own is auto.
struct BlockLook {
  Axes<AxisAlignment> align;
  std::optional<Abs> spacing;
};

// The spacing above or below a block; auto takes the paragraph spacing.
void push_block_spacing(std::vector<FlowChild>& out, const Smart<Spacing>& spacing, StyleChain styles,
                        BlockLook& look) {
  if (spacing.is_auto()) {
    if (!look.spacing) look.spacing = ParElem::get_spacing(styles).resolve(styles);
    out.push_back(FlowChild::rel_spacing(Rel<Abs>(Ratio(), *look.spacing), kParSpacing));
    return;
  }
  const Spacing& custom = spacing.custom_value();
  if (custom.is_fr()) {
    out.push_back(FlowChild::fr_spacing(custom.fr(), kFrBlockSpacing));
  } else {
    out.push_back(FlowChild::rel_spacing(custom.rel().resolve(styles), kBlockSpacing));
  }
}

using Taken = std::pair<const Content*, Locator>;

// The paragraphs of a part as one collection made them: their children (spacing, lines, spacing)
// one after the other, where each paragraph's end, and the lines they point to.
struct KeptPart {
  TypedArena<FlowLine> lines;
  std::vector<FlowChild> children;
  std::vector<uint32_t> ends;
  // The region memo's words of the children, with each child's start among them: a part is
  // taken whole on each of an edit's iterations, and its lines word alike every time. Empty
  // when a child is not worded alone.
  std::vector<uint64_t> words;
  std::vector<uint32_t> starts;
};

// Parts of long flows whose paragraphs all held: on an edit the unchanged ones are taken whole
// instead of each paragraph being looked up and validated again.
using KeptPartCache = EngineCache<std::shared_ptr<const KeptPart>>;

KeptPartCache& kept_part_cache() {
  static auto* const cache = new KeptPartCache("flow_part");
  return *cache;
}

class FlowCollector {
 public:
  FlowCollector(Engine& engine, FlowArena& arena, std::span<const RealizedPair> pairs, const Locator& locator,
                Size base, bool expand, const PreparedFlow* prepared)
      : FlowCollector(engine, arena, pairs, locator, base, expand,
                      prepared ? std::span<const PreparedKey>(prepared->keys) : std::span<const PreparedKey>(),
                      prepared ? std::span<const Taken>(prepared->locators) : std::span<const Taken>(),
                      ParSituation::First, pairs.size() == 1) {}

  // One part of a flow's pairs, collected on its own: the keys and locators from the part's first
  // child on, the situation its first paragraph meets, and whether the whole flow is one child.
  FlowCollector(Engine& engine, FlowArena& arena, std::span<const RealizedPair> pairs, const Locator& locator,
                Size base, bool expand, std::span<const PreparedKey> keys, std::span<const Taken> locators,
                ParSituation situation, bool alone)
      : m_engine(engine),
        m_arena(arena),
        m_pairs(pairs),
        m_locator(locator.split()),
        m_base(base),
        m_expand(expand),
        m_alone(alone),
        m_situation(situation),
        m_keys(keys),
        m_locators(locators) {
    m_out.reserve(pairs.size());
  }

  SourceResult<std::vector<FlowChild>> run(FlowLevel level) {
    if (level == FlowLevel::Inline) {
      RUNEL_TRY(collect_inline());
    } else {
      for (const auto& [content, styles] : m_pairs) {
        // Paragraphs are laid out here, the long part of a flow: a cancelled compile stops between them.
        if (m_engine.route.cancelled()) return Err(Route::cancelled_at(content->span()));
        RUNEL_TRY(collect_one(*content, styles));
        if (m_replay_failed) break;
      }
    }
    if (m_replay && m_replayed != m_replay->ends.size()) m_replay_failed = true;
    return std::move(m_out);
  }

  // Notes where each paragraph's children start and end among those collected.
  void capture_into(std::vector<std::pair<uint32_t, uint32_t>>* runs) { m_capture = runs; }
  // Takes the paragraphs' children from `kept`, in order, instead of laying them out.
  void replay_from(const KeptPart* kept) {
    m_replay = kept;
    m_out.reserve(m_pairs.size() + kept->children.size());
  }
  // Whether the paragraphs met were not those `replay_from`'s record was made of.
  bool replay_failed() const { return m_replay_failed; }
  // The words of the paragraphs taken from the record, where their children went among those
  // collected.
  std::vector<region_memo::KeptWords> take_kept_words() { return std::move(m_kept_words); }

 private:
  SourceResult<void> collect_inline() {
    size_t start = 0;
    while (start < m_pairs.size() && is_tag(*m_pairs[start].first)) start++;
    size_t end = m_pairs.size();
    while (end > start && is_tag(*m_pairs[end - 1].first)) end--;
    std::span<const RealizedPair> inner = m_pairs.subspan(start, end - start);
    StyleChain trunk = StyleChain::trunk_from_pairs(inner).value_or(StyleChain());
    Fragment lines = RUNEL_TRY(layout_inline(m_engine, inner, m_locator, trunk, m_base, m_expand));
    for (size_t i = 0; i < start; i++) push_tag(*m_pairs[i].first);
    push_lines_as(m_out, m_arena, std::move(lines).into_frames(), look(trunk));
    for (size_t i = end; i < m_pairs.size(); i++) push_tag(*m_pairs[i].first);
    return {};
  }

  void push_tag(const Content& content) { m_out.push_back(FlowChild::of_tag(&tag_of(content))); }

  SourceResult<void> collect_one(const Content& content, StyleChain styles) {
    if (is_tag(content)) {
      push_tag(content);
    } else if (content.is<VElem>()) {
      const VElem& v = unpack<VElem>(content);
      uint8_t weakness = v.weak_with(styles) ? kWeakV : 0;
      if (v.amount.is_fr()) {
        m_out.push_back(FlowChild::fr_spacing(v.amount.fr(), weakness));
      } else {
        m_out.push_back(FlowChild::rel_spacing(v.amount.rel().resolve(styles), weakness));
      }
    } else if (content.is<ParElem>()) {
      RUNEL_TRY(collect_par(content, styles));
    } else if (content.is<BlockElem>()) {
      collect_block(content, styles);
    } else if (content.is<PlaceElem>()) {
      RUNEL_TRY(collect_placed(content, styles));
    } else if (content.is<FlushElem>()) {
      m_out.push_back(FlowChild::flush());
    } else if (content.is<ColbreakElem>()) {
      m_out.push_back(FlowChild::column_break(unpack<ColbreakElem>(content).weak_with(styles)));
      m_situation = ParSituation::First;
    } else if (content.is<PagebreakElem>()) {
      return Err(collect_error(content.span(), "pagebreaks are not allowed inside of containers",
                               "try using a `#colbreak()` instead"));
    } else {
      rules::warn_dropped(m_engine, content, " was ignored during paged export");
    }
    return {};
  }

  SourceResult<void> collect_par(const Content& content, StyleChain styles) {
    Locator locator = next_locator(content);
    LineLook& resolved = look(styles);
    if (m_replay) {
      replay_par(content);
      return {};
    }
    const size_t start = m_out.size();
    if (!resolved.chain) resolved.chain = chain_digest(styles);
    // The prepared key was made for this flow's engine, which collection lays out with too.
    std::optional<u128> memo_key;
    if (m_next_key < m_keys.size() && m_keys[m_next_key].par == &content) {
      const PreparedKey& prepared = m_keys[m_next_key++];
      if (prepared.situation == m_situation && prepared.chain == *resolved.chain) memo_key = prepared.memo_key;
    }
    Fragment lines = RUNEL_TRY(
        memo_key ? layout_par_at(m_engine, content, locator, styles, *memo_key, m_base, m_expand, m_situation)
                 : layout_par(m_engine, content, locator, styles, *resolved.chain, m_base, m_expand, m_situation));
    Rel<Abs> spacing(Ratio(), resolved.spacing);
    m_out.push_back(FlowChild::rel_spacing(spacing, kParSpacing));
    push_lines_as(m_out, m_arena, std::move(lines).into_frames(), resolved);
    m_out.push_back(FlowChild::rel_spacing(spacing, kParSpacing));
    m_situation = ParSituation::Consecutive;
    if (m_capture) m_capture->emplace_back(static_cast<uint32_t>(start), static_cast<uint32_t>(m_out.size()));
    return {};
  }

  // The kept record was made under this paragraph's prepared key, which its situation must match
  // as in `collect_par`.
  void replay_par(const Content& content) {
    if (m_next_key >= m_keys.size() || m_keys[m_next_key].par != &content ||
        m_keys[m_next_key].situation != m_situation || m_replayed >= m_replay->ends.size()) {
      m_replay_failed = true;
      return;
    }
    m_next_key++;
    const uint32_t begin = m_replayed == 0 ? 0 : m_replay->ends[m_replayed - 1];
    const uint32_t end = m_replay->ends[m_replayed++];
    if (!m_replay->starts.empty() && end > begin) {
      const std::span<const uint32_t> starts = std::span<const uint32_t>(m_replay->starts).subspan(begin, end - begin);
      const size_t stop = end == m_replay->starts.size() ? m_replay->words.size() : m_replay->starts[end];
      m_kept_words.push_back({m_out.size(),
                              std::span<const uint64_t>(m_replay->words).subspan(starts.front(), stop - starts.front()),
                              starts});
    }
    m_out.insert(m_out.end(), m_replay->children.begin() + begin, m_replay->children.begin() + end);
    m_situation = ParSituation::Consecutive;
  }

  void collect_block(const Content& content, StyleChain styles) {
    const BlockElem& elem = unpack<BlockElem>(content);
    Sizing height = elem.height_with(styles);
    // A block mostly stands on a chain of its own: resolving the whole look for it would replace
    // the paragraphs' look, which the paragraph after it would then resolve again.
    BlockLook resolved;
    if (m_look_chain && m_look_chain->same_link(styles)) {
      resolved = BlockLook{m_look.align, m_look.spacing};
    } else {
      resolved.align = AlignElem::get_alignment(styles).resolve(styles);
    }
    FlowBlock& block = m_arena.blocks.store(FlowBlock{
        height.kind() == Sizing::Kind::Fr ? std::optional<Fr>(height.fr()) : std::nullopt,
        next_locator(content), &content, styles, resolved.align, elem.sticky_with(styles), m_alone, {}});
    push_block_spacing(m_out, elem.above_with(styles), styles, resolved);
    m_out.push_back(FlowChild::of_block(&block, elem.breakable_with(styles) && !block.fr));
    push_block_spacing(m_out, elem.below_with(styles), styles, resolved);
    m_situation = ParSituation::Other;
  }

  SourceResult<void> collect_placed(const Content& content, StyleChain styles) {
    const PlaceElem& elem = unpack<PlaceElem>(content);
    Smart<Alignment> alignment = elem.alignment_with(styles);
    FlowPlaced placed{};
    if (alignment.is_auto()) {
      placed.align_x = AxisAlignment::Center;
    } else {
      Axes<AxisAlignment> resolved = alignment.custom_value().resolve(styles);
      placed.align_x = alignment.custom_value().x() ? resolved.x : AxisAlignment::Start;
      placed.align_y = alignment.custom_value().y() ? std::optional(resolved.y) : std::nullopt;
    }
    placed.scope = elem.scope_with(styles);
    placed.float_ = elem.float_with(styles);
    bool vertical_ok = !placed.align_y || (*placed.align_y && **placed.align_y != AxisAlignment::Center);
    constexpr std::string_view kFloatHint = "you can enable floating placement with `place(float: true, ..)`";
    if (placed.float_ && !vertical_ok) {
      return Err(Diagnostics{CompilerDiagnostic::error_at_str(
          content.span(), "vertical floating placement must be `auto`, `top`, or `bottom`")});
    }
    if (!placed.float_ && !placed.align_y) {
      return Err(collect_error(content.span(), "automatic positioning is only available for floating placement",
                               kFloatHint));
    }
    if (!placed.float_ && placed.scope == PlacementScope::Parent) {
      return Err(collect_error(content.span(),
                               "parent-scoped positioning is currently only available for floating placement",
                               kFloatHint));
    }
    placed.locator = next_locator(content);
    placed.clearance = elem.clearance_with(styles).resolve(styles);
    placed.delta = Axes<Rel<Abs>>(elem.dx_with(styles).resolve(styles), elem.dy_with(styles).resolve(styles));
    placed.elem = &content;
    placed.styles = styles;
    m_out.push_back(FlowChild::of_placed(&m_arena.placed.store(std::move(placed))));
    return {};
  }

  // The split's next locator for the child, as preparation took it while its children are these.
  // Past them, the split first takes the places they took.
  Locator next_locator(const Content& content) {
    if (!m_locators.empty()) {
      if (m_taken < m_locators.size() && m_locators[m_taken].first == &content) return m_locators[m_taken++].second;
      for (size_t i = 0; i < m_taken; i++) (void)m_locator.next(m_locators[i].first->span().raw());
      m_locators = {};
    }
    return m_locator.next(content.span().raw());
  }

  // Consecutive children mostly stand on one chain (the same links, so the same answers): what
  // their lines read from it is resolved once for the run of them.
  LineLook& look(StyleChain styles) {
    if (!m_look_chain || !m_look_chain->same_link(styles)) {
      m_look = line_look(styles);
      m_look_chain = styles;
    }
    return m_look;
  }

  Engine& m_engine;
  FlowArena& m_arena;
  std::span<const RealizedPair> m_pairs;
  SplitLocator m_locator;
  Size m_base;
  bool m_expand;
  bool m_alone;
  ParSituation m_situation;
  std::vector<FlowChild> m_out;
  std::optional<StyleChain> m_look_chain;
  LineLook m_look;
  // The keys preparation made, and the next one a paragraph may take.
  std::span<const PreparedKey> m_keys;
  size_t m_next_key = 0;
  std::span<const Taken> m_locators;
  size_t m_taken = 0;
  std::vector<std::pair<uint32_t, uint32_t>>* m_capture = nullptr;
  const KeptPart* m_replay = nullptr;
  size_t m_replayed = 0;
  bool m_replay_failed = false;
  std::vector<region_memo::KeptWords> m_kept_words;
};

// The digest of the resolution of the link a flow's children hang off.
u128 locator_outer_digest(const Locator& locator) {
  StableHasher h;
  if (const LocatorLink* link = locator.outer()) {
    h.write_u8(1);
    link->resolve().hash(h);
  } else {
    h.write_u8(0);
  }
  return h.finish128();
}

// A kept part's key: its paragraphs' prepared keys (their content, chain, situation, base and
// engine) and the locators of its children, which with the link's resolution are what the
// paragraphs' locators resolve to.
u128 kept_part_key(std::span<const PreparedKey> keys, std::span<const Taken> locators, u128 outer,
                   ParSituation situation, Size base, bool expand, const Engine& engine) {
  StableHasher h;
  h.write_u128(outer);
  h.write_u8(static_cast<uint8_t>(situation));
  h.write_u64(std::bit_cast<uint64_t>(base.x.to_raw()));
  h.write_u64(std::bit_cast<uint64_t>(base.y.to_raw()));
  h.write_u8(expand ? 1 : 0);
  h.write_length_prefix(keys.size());
  for (const PreparedKey& key : keys) h.write_u128(key.memo_key);
  h.write_length_prefix(locators.size());
  for (const auto& [content, at] : locators) h.write_u128(at.local());
  return memoized_key(std::move(h), engine);
}

// A keepable part's children with its paragraphs taken from the record kept under `key`, made now
// when none holds; its effects go to the engine's sink. Nothing when the record failed or does
// not fit the part, which is then collected as it stands.
template <class MakeCollector>
std::optional<SourceResult<std::vector<FlowChild>>> collect_kept(Engine& engine, u128 key, FlowArena& arena,
                                                                 std::vector<region_memo::KeptWords>& words,
                                                                 MakeCollector&& make) {
  Memoized<std::shared_ptr<const KeptPart>> entry = memoized_entry_at<std::shared_ptr<const KeptPart>>(
      kept_part_cache(), key, engine, [&](Engine& tracked) -> SourceResult<std::shared_ptr<const KeptPart>> {
        FlowArena scratch;
        std::vector<std::pair<uint32_t, uint32_t>> runs;
        FlowCollector capture = make(tracked, scratch);
        capture.capture_into(&runs);
        SourceResult<std::vector<FlowChild>> out = capture.run(FlowLevel::Block);
        if (out.is_err()) return Err(out.release_error());
        auto kept = std::make_shared<KeptPart>();
        kept->lines.absorb(std::move(scratch.lines));
        const std::vector<FlowChild>& children = out.value();
        kept->ends.reserve(runs.size());
        for (const auto& [begin, end] : runs) {
          kept->children.insert(kept->children.end(), children.begin() + begin, children.begin() + end);
          kept->ends.push_back(static_cast<uint32_t>(kept->children.size()));
        }
        if (!region_memo::plain_words(kept->children, kept->words, kept->starts)) {
          std::vector<uint64_t>().swap(kept->words);
          std::vector<uint32_t>().swap(kept->starts);
        }
        return std::shared_ptr<const KeptPart>(std::move(kept));
      });
  if (!entry.result.is_ok()) return std::nullopt;
  const std::shared_ptr<const KeptPart>& kept = entry.result.value();
  FlowCollector replay = make(engine, arena);
  replay.replay_from(kept.get());
  SourceResult<std::vector<FlowChild>> out = replay.run(FlowLevel::Block);
  if (out.is_err() || replay.replay_failed()) return std::nullopt;
  entry.effects.apply(engine.sink);
  arena.kept.push_back(kept);
  words = replay.take_kept_words();
  return out;
}

// Where a part of the pairs starts: its first pair, and the key, the locator and the situation
// the pairs before it leave to it.
struct Part {
  size_t begin = 0;
  size_t key = 0;
  size_t taken = 0;
  ParSituation situation = ParSituation::First;
  // Whether its paragraphs may be taken whole from a kept record: it holds no content whose
  // collection has effects or may fail, nor the fresh paragraph, and paragraphs enough.
  bool keepable = false;
  uint32_t pars = 0;
};

// The fewest pairs worth a part of their own: fewer cost more to hand to the pool than they take.
constexpr size_t kPartPairs = 128;

// The parts of a flow that preparation made a locator for every child of, each starting as the
// pairs before it leave it, `count` of them evenly spaced and the paragraph preparation left
// fresh alone in one; nothing when the locators do not cover the pairs, or a page break among
// them is to fail where one collection meets it.
std::vector<Part> plan_parts(std::span<const RealizedPair> pairs, const PreparedFlow& prepared, size_t count) {
  std::vector<Part> parts;
  parts.reserve(count + 2);
  Part at;
  // The kinds it tells apart, looked up once.
  const ContentVtable* const par_kind = &ParElem::vtable();
  const ContentVtable* const block_kind = &BlockElem::vtable();
  const ContentVtable* const place_kind = &PlaceElem::vtable();
  const ContentVtable* const colbreak_kind = &ColbreakElem::vtable();
  const ContentVtable* const pagebreak_kind = &PagebreakElem::vtable();
  const ContentVtable* const v_kind = &VElem::vtable();
  const ContentVtable* const flush_kind = &FlushElem::vtable();
  // The evenly spaced parts planned, and the next one's first pair.
  size_t even = 0;
  size_t next_part = 0;
  bool after_fresh = false;
  // The pairs point into the content's boxes all over memory: each is asked for a few ahead.
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < pairs.size(); i++) {
    if (i + kAhead < pairs.size()) __builtin_prefetch(pairs[i + kAhead].first);
    const bool even_start = i == next_part && even < count;
    if (even_start) {
      even++;
      next_part = even < count ? even * pairs.size() / count : pairs.size();
    }
    // The paragraph to lay out goes in a part of its own: in a part of others, their lookups
    // would wait for it.
    const bool fresh = pairs[i].first == prepared.fresh;
    if ((even_start || fresh || after_fresh) && (parts.empty() || parts.back().begin != i)) {
      at.begin = i;
      parts.push_back(at);
      parts.back().keepable = true;
    }
    after_fresh = fresh;
    const Content& content = *pairs[i].first;
    const ContentVtable* kind = &content.vtable();
    const bool par = kind == par_kind;
    const bool block = kind == block_kind;
    Part& current = parts.back();
    if (par) {
      current.pars++;
      if (fresh || at.key >= prepared.keys.size() || prepared.keys[at.key].par != &content) current.keepable = false;
    } else if (!block && kind != v_kind && kind != flush_kind && kind != colbreak_kind && !is_tag(content)) {
      current.keepable = false;
    }
    if (par || block || kind == place_kind) {
      if (at.taken >= prepared.locators.size() || prepared.locators[at.taken].first != &content) return {};
      at.taken++;
    }
    if (par) {
      if (at.key < prepared.keys.size() && prepared.keys[at.key].par == &content) at.key++;
      at.situation = ParSituation::Consecutive;
    } else if (block) {
      at.situation = ParSituation::Other;
    } else if (kind == colbreak_kind) {
      at.situation = ParSituation::First;
    } else if (kind == pagebreak_kind) {
      return {};
    }
  }
  if (at.taken != prepared.locators.size()) return {};
  for (Part& part : parts) part.keepable = part.keepable && part.pars >= 2;
  return parts;
}

// A long flow's paragraphs are nearly all cache hits once it was laid out before, yet each is looked
// up and validated: the parts are collected on the pool instead of one after the other. Their sinks
// are merged in order up to the first that failed, so the flow's effects and its error are those of
// one collection; the values each part stored join the flow's arena.
std::optional<SourceResult<std::vector<FlowChild>>> collect_in_parts(Engine& engine, FlowArena& arena,
                                                                     std::span<const RealizedPair> pairs,
                                                                     const Locator& locator, Size base, bool expand,
                                                                     PreparedFlow& prepared,
                                                                     std::shared_ptr<FlowWords>* words) {
  const size_t count = part_count(pairs.size(), kPartPairs);
  if (count < 2) return std::nullopt;
  std::vector<Part> parts = plan_parts(pairs, prepared, count);
  if (parts.size() < 2) return std::nullopt;
  const std::span<const PreparedKey> keys(prepared.keys);
  const std::span<const Taken> locators(prepared.locators);
  auto arenas = std::make_unique<FlowArena[]>(parts.size());
  std::vector<std::optional<SourceResult<std::vector<FlowChild>>>> outs(parts.size());
  std::vector<Sink> sinks(parts.size());
  std::deque<JobRecords> records;
  for (size_t p = 0; p < parts.size(); p++) records.emplace_back(engine);
  // Every child's locator hangs off the flow's link: what a kept part's paragraphs read of theirs
  // is their own hash folded into its resolution. A compile with no next one keeps no parts: its
  // iterations find the paragraphs' entries, and the kept records would only add to its peak.
  std::optional<u128> outer;
  if (memo::enabled() && !memo::drops_stale()) outer = locator_outer_digest(locator);
  // Each part words its children while they are at hand on its thread, instead of the flow's
  // first region wording them all in another round on the pool.
  std::unique_ptr<FlowWords::Part[]> worded;
  if (words != nullptr && outer) worded = std::make_unique<FlowWords::Part[]>(parts.size());
  for_each_index(parts.size(), [&](size_t p) {
    const Part& part = parts[p];
    const bool last = p + 1 == parts.size();
    const size_t end = last ? pairs.size() : parts[p + 1].begin;
    ForkedEngine forked(engine, records[p].world(), records[p].introspector());
    const std::span<const RealizedPair> own = pairs.subspan(part.begin, end - part.begin);
    const std::span<const PreparedKey> own_keys = keys.subspan(part.key);
    const std::span<const Taken> own_locators = locators.subspan(part.taken);
    auto collector = [&](Engine& at, FlowArena& into) {
      return FlowCollector(at, into, own, locator, base, expand, own_keys, own_locators, part.situation,
                           pairs.size() == 1);
    };
    if (part.keepable && outer) {
      const size_t key_end = last ? keys.size() : parts[p + 1].key;
      const size_t taken_end = last ? locators.size() : parts[p + 1].taken;
      const u128 key = kept_part_key(keys.subspan(part.key, key_end - part.key),
                                     locators.subspan(part.taken, taken_end - part.taken), *outer, part.situation,
                                     base, expand, forked.engine());
      std::vector<region_memo::KeptWords> kept_words;
      if (auto kept = collect_kept(forked.engine(), key, arenas[p], kept_words, collector)) {
        outs[p].emplace(std::move(*kept));
        sinks[p] = forked.take_sink();
        if (worded && outs[p]->is_ok()) {
          region_memo::word_part(worded[p], outs[p]->value(), locator.outer(), kept_words);
        }
        return;
      }
    }
    outs[p].emplace(collector(forked.engine(), arenas[p]).run(FlowLevel::Block));
    if (worded && outs[p]->is_ok()) region_memo::word_part(worded[p], outs[p]->value(), locator.outer(), {});
    // The parts are joined at a one-shot compile's peak, beside the whole: each gives back the
    // room its growth left first (at 1,000 sections a quarter of its size).
    if (!outer && outs[p]->is_ok()) {
      std::vector<FlowChild>& out = outs[p]->value();
      std::vector<FlowChild>(out.begin(), out.end()).swap(out);
    }
    sinks[p] = forked.take_sink();
  });
  // Past the parts nothing reads the preparation: at 1,000 sections its keys and locators were
  // 0.9 MB of the peak, where the children are joined.
  prepared = PreparedFlow();
  size_t merged = parts.size();
  for (size_t p = 0; p < parts.size(); p++) {
    if (outs[p]->is_err()) {
      merged = p + 1;
      break;
    }
  }
  detail::merge_job_sinks(engine.sink, std::span<Sink>(sinks).first(merged));
  for (size_t p = 0; p < merged; p++) records[p].hand_on();
  if (outs[merged - 1]->is_err()) return SourceResult<std::vector<FlowChild>>(Err(outs[merged - 1]->release_error()));
  size_t total = 0;
  for (const auto& out : outs) total += out->value().size();
  std::vector<FlowChild> children;
  children.reserve(total);
  std::shared_ptr<FlowWords> made;
  if (worded && total <= UINT32_MAX) {
    made = std::make_shared<FlowWords>();
    made->link = locator.outer();
    made->parts.reserve(parts.size());
  }
  for (size_t p = 0; p < parts.size(); p++) {
    const std::vector<FlowChild>& part = outs[p]->value();
    if (made && !part.empty()) {
      FlowWords::Part& own = worded[p];
      // Offsets past 32 bits would not fit the starts: such a flow is worded region by region.
      if (own.word_count > UINT32_MAX) {
        made.reset();
      } else {
        own.first = children.size();
        for (uint32_t& at : own.unworded) at += static_cast<uint32_t>(own.first);
        made->parts.push_back(std::move(own));
      }
    }
    children.insert(children.end(), part.begin(), part.end());
    // Each part goes once copied: at 1,000 sections the parts beside the whole were 2.9 MB of the
    // peak, where a later iteration's collection ends.
    outs[p].reset();
    arena.lines.absorb(std::move(arenas[p].lines));
    arena.blocks.absorb(std::move(arenas[p].blocks));
    arena.placed.absorb(std::move(arenas[p].placed));
    for (auto& kept : arenas[p].kept) arena.kept.push_back(std::move(kept));
  }
  if (words != nullptr) *words = std::move(made);
  return SourceResult<std::vector<FlowChild>>(std::move(children));
}

}  // namespace

SourceResult<std::vector<FlowChild>> collect_children(Engine& engine, FlowArena& arena,
                                                      std::span<const RealizedPair> pairs, const Locator& locator,
                                                      Size base, bool expand, FlowLevel level, PreparedFlow* prepared,
                                                      std::shared_ptr<FlowWords>* words) {
  TimingScope timing("collect");
  if (words != nullptr) words->reset();
  if (prepared != nullptr && level != FlowLevel::Inline) {
    if (auto parted = collect_in_parts(engine, arena, pairs, locator, base, expand, *prepared, words)) {
      return std::move(*parted);
    }
  }
  SourceResult<std::vector<FlowChild>> children =
      FlowCollector(engine, arena, pairs, locator, base, expand, prepared).run(level);
  if (prepared != nullptr) *prepared = PreparedFlow();
  return children;
}

void push_lines(std::vector<FlowChild>& out, FlowArena& arena, std::vector<Frame> lines, StyleChain styles,
                Abs leading) {
  LineLook look = line_look(styles);
  look.leading = leading;
  push_lines_as(out, arena, std::move(lines), look);
}

namespace {

void push_lines_as(std::vector<FlowChild>& out, FlowArena& arena, std::vector<Frame> lines, const LineLook& look) {
  const Axes<AxisAlignment> align = look.align;
  const Abs leading = look.leading;
  const bool orphan_cost = look.orphan_cost;
  const bool widow_cost = look.widow_cost;
  size_t n = lines.size();
  bool prevent_orphans = orphan_cost && n >= 2 && !lines[1].is_empty();
  bool prevent_widows = widow_cost && n >= 2 && !lines[n - 2].is_empty();
  bool prevent_all = n == 3 && prevent_orphans && prevent_widows;
  auto height = [&](size_t i) { return i < n ? lines[i].height() : Abs::zero(); };
  Abs front_1 = height(0);
  Abs front_2 = height(1);
  Abs back_2 = n >= 2 ? height(n - 2) : Abs::zero();
  Abs back_1 = n >= 1 ? height(n - 1) : Abs::zero();
  for (size_t i = 0; i < n; i++) {
    if (i > 0) out.push_back(FlowChild::rel_spacing(Rel<Abs>(Ratio(), leading), kLeading));
    Abs need = lines[i].height();
    if (prevent_all && i == 0) {
      need = front_1 + leading + front_2 + leading + back_1;
    } else if (prevent_orphans && i == 0) {
      need = front_1 + leading + front_2;
    } else if (prevent_widows && i >= 2 && i + 2 == n) {
      need = back_2 + leading + back_1;
    }
    out.push_back(FlowChild::of_line(&arena.lines.store(FlowLine{std::move(lines[i]), align, need})));
  }
}

}  // namespace

Abs relative_of(Rel<Abs> rel, Abs whole) {
  double part = rel.rel.get() * whole.to_raw();
  return std::isfinite(part) ? Abs::raw(part) + rel.abs : rel.abs;
}

}  // namespace runel::flow
