// The cached layouts of flow children: a repeated input is answered from the child's cache, a
// block alone in its flow is the only one that expands vertically, a broken block continues over
// later regions, and placed elements take their alignment.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "../src/chain_digests.h"
#include "../src/flow/flow_parts.h"
#include "../src/layout_memo.h"
#include "document_fixture.h"
#include "runel/layout/layout_keys.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/place.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/text_item.h"
#include "runel/library/visualize/shape.h"
#include "runel/memo/enabled.h"

namespace runel::flow_children_test {

using test_support::DocumentRun;

Size pt(double w, double h) { return Size(Abs::pt(w), Abs::pt(h)); }

// Every call of the counting bodies, with the regions it was given.
struct Call {
  Size size;
  Axes<bool> expand;
  size_t backlog = 0;
};
std::vector<Call>& calls() {
  static std::vector<Call> all;
  return all;
}

SourceResult<Frame> counting_single(const Content&, Engine&, Locator, StyleChain, LayoutRegion region) {
  calls().push_back(Call{region.size, region.expand, 0});
  return Frame::soft(pt(10, 10));
}

// One frame per region, each 10 pt wide, numbered by a link of that width.
SourceResult<Fragment> counting_multi(const Content&, Engine&, Locator, StyleChain, Regions regions) {
  calls().push_back(Call{regions.size, regions.expand, regions.backlog.size()});
  std::vector<Frame> frames;
  for (size_t i = 0; i <= regions.backlog.size(); i++) {
    Frame frame = Frame::soft(pt(10, 10));
    frame.push(Point(), FrameItem{LinkItem{nullptr, pt(double(i + 1), 1)}});
    frames.push_back(std::move(frame));
  }
  return Fragment(std::move(frames));
}

// Which frame of the counting body this is.
double number_of(const Frame& frame) {
  for (const FrameEntry& entry : frame.items()) {
    if (entry.second.kind() == FrameItem::Kind::Link) return entry.second.as_link()->size.x.to_pt();
    if (const GroupItem* group = entry.second.as_group()) return number_of(group->frame);
  }
  return 0;
}

// A block record as collection makes it, under the run's styles.
class ChildRun {
 public:
  explicit ChildRun(std::string_view path) : m_run(path, "") {}

  flow::FlowBlock& block(BlockBody body, bool alone) {
    m_contents.push_back(pack(BlockElem::with_body(BlockElem{}, std::move(body))));
    return m_arena.blocks.store(flow::FlowBlock{std::nullopt, Locator::root(), &m_contents.back(),
                                                StyleChain(m_styles), Axes<AxisAlignment>(), false, alone, {}});
  }
  Styles& styles() { return m_styles; }
  Engine& engine() { return m_run.engine(); }

 private:
  DocumentRun m_run;
  Styles m_styles;
  std::deque<Content> m_contents;
  flow::FlowArena m_arena;
};

TEST(FlowChildren, TheSameBlockInTheSameRegionIsLaidOutOnce) {
  ChildRun run("/children/once.rnl");
  const flow::FlowBlock& block = run.block(BlockBody(BlockSingleCallback{Content::empty(), counting_single}), false);
  calls().clear();
  SingleRegion region{pt(100, 100), Axes<bool>::splat(false)};
  SourceResult<Frame> first = flow::layout_block(run.engine(), block, region);
  SourceResult<Frame> second = flow::layout_block(run.engine(), block, region);
  ASSERT_TRUE(first.is_ok() && second.is_ok());
  EXPECT_EQ(calls().size(), 1u);
  EXPECT_EQ(first.value().size(), second.value().size());
  EXPECT_EQ(first.value().items_hash(), second.value().items_hash());
  // Another region is another input. Going back to the first one misses the child's cell, and the
  // memoised body behind it answers.
  ASSERT_TRUE(flow::layout_block(run.engine(), block, SingleRegion{pt(50, 100), Axes<bool>::splat(false)}).is_ok());
  ASSERT_TRUE(flow::layout_block(run.engine(), block, region).is_ok());
  EXPECT_EQ(calls().size(), 2u);
  memo::set_enabled(false);
  ASSERT_TRUE(flow::layout_block(run.engine(), block, SingleRegion{pt(50, 100), Axes<bool>::splat(false)}).is_ok());
  memo::set_enabled(true);
  EXPECT_EQ(calls().size(), 3u);
}

TEST(FlowChildren, OnlyABlockAloneInItsFlowExpandsVertically) {
  ChildRun run("/children/alone.rnl");
  SingleRegion region{pt(100, 100), Axes<bool>(false, true)};
  std::vector<Abs> backlog = {Abs::pt(100)};
  Regions regions{pt(100, 100), Abs::pt(100), Axes<bool>(false, true), backlog, std::nullopt};
  for (bool alone : {false, true}) {
    SCOPED_TRACE(alone ? "alone" : "not alone");
    const flow::FlowBlock& single = run.block(BlockBody(BlockMultiCallback{Content::empty(), counting_multi}), alone);
    const flow::FlowBlock& broken = run.block(BlockBody(BlockMultiCallback{Content::empty(), counting_multi}), alone);
    calls().clear();
    ASSERT_TRUE(flow::layout_block(run.engine(), single, region).is_ok());
    ASSERT_TRUE(flow::layout_breakable_full(run.engine(), broken, regions).is_ok());
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].expand.y, alone);
    EXPECT_EQ(calls()[1].expand.y, alone);
  }
}

TEST(FlowChildren, ABrokenBlockContinuesOverThreeRegions) {
  ChildRun run("/children/broken.rnl");
  const flow::FlowBlock& block = run.block(BlockBody(BlockMultiCallback{Content::empty(), counting_multi}), false);
  calls().clear();
  std::vector<Abs> heights = {Abs::pt(100), Abs::pt(100)};
  Regions regions{pt(100, 100), Abs::pt(100), Axes<bool>::splat(false), heights, std::nullopt};
  SourceResult<flow::BlockPart> first = flow::layout_breakable_first(run.engine(), block, regions);
  ASSERT_TRUE(first.is_ok());
  EXPECT_EQ(number_of(first.value().frame), 1);
  ASSERT_TRUE(first.value().rest);
  EXPECT_TRUE(first.value().rest->backlog.empty());

  regions.backlog = std::span<const Abs>(heights).subspan(1);
  SourceResult<flow::BlockPart> second =
      flow::continue_broken_block(*first.value().rest, run.engine(), regions);
  ASSERT_TRUE(second.is_ok());
  EXPECT_EQ(number_of(second.value().frame), 2);
  ASSERT_TRUE(second.value().rest);
  EXPECT_EQ(second.value().rest->backlog.size(), 1u);

  regions.backlog = {};
  SourceResult<flow::BlockPart> third = flow::continue_broken_block(*second.value().rest, run.engine(), regions);
  ASSERT_TRUE(third.is_ok());
  EXPECT_EQ(number_of(third.value().frame), 3);
  EXPECT_FALSE(third.value().rest);
  // The continuations reproduce the first regions, so the cache answers them.
  EXPECT_EQ(calls().size(), 1u);
}

TEST(FlowChildren, ABreakableBlockThatFitsHasNoRest) {
  ChildRun run("/children/fits.rnl");
  const flow::FlowBlock& block = run.block(BlockBody(BlockSingleCallback{Content::empty(), counting_single}), false);
  std::vector<Abs> heights = {Abs::pt(100)};
  Regions regions{pt(100, 100), Abs::pt(100), Axes<bool>::splat(false), heights, std::nullopt};
  SourceResult<flow::BlockPart> part = flow::layout_breakable_first(run.engine(), block, regions);
  ASSERT_TRUE(part.is_ok());
  EXPECT_FALSE(part.value().rest);
}

// The x of each text's start in the page, by text.
std::optional<Abs> text_x(const Frame& frame, std::string_view text, Abs origin = Abs::zero()) {
  for (const FrameEntry& entry : frame.items()) {
    if (entry.second.kind() == FrameItem::Kind::Text &&
        entry.second.as_text()->text.str() == text) {
      return origin + entry.first.x;
    }
    if (const GroupItem* group = entry.second.as_group()) {
      if (std::optional<Abs> x = text_x(group->frame, text, origin + entry.first.x)) return x;
    }
  }
  return std::nullopt;
}

TEST(FlowChildren, APlacedElementWithAutoAlignmentIsLaidOutCentred) {
  struct Case {
    const char* place;
    bool centred;
  };
  const Case kCases[] = {
      {"#place(auto, float: true)", true},
      {"#place(top + left)", false},
      {"#place(top)", false},
  };
  int index = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.place);
    DocumentRun run("/children/placed" + std::to_string(index++) + ".rnl",
                    std::string("#set page(width: 300pt, height: 200pt, margin: 0pt)\n") + c.place +
                        "[Short \\ Much longer]");
    SourceResult<PagedDocument> document = run.create();
    ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
    const Frame& page = document.value().pages[0].frame;
    std::optional<Abs> short_x = text_x(page, "Short");
    std::optional<Abs> long_x = text_x(page, "Much longer");
    ASSERT_TRUE(short_x && long_x);
    EXPECT_EQ(*short_x > *long_x + Abs::pt(1), c.centred);
  }
}

// The filled rectangles of a frame and its groups, by height.
void fills(const Frame& frame, std::vector<double>& out) {
  for (const FrameEntry& entry : frame.items()) {
    if (const GroupItem* group = entry.second.as_group()) fills(group->frame, out);
    if (entry.second.kind() != FrameItem::Kind::Shape) continue;
    const Shape& shape = *entry.second.as_shape();
    if (shape.fill && shape.geometry.kind() == Geometry::Kind::Rect) {
      out.push_back(std::get<Size>(shape.geometry.value).y.to_pt());
    }
  }
}

TEST(FlowChildren, ABreakableBlockGoesOnOverThePages) {
  DocumentRun run("/children/pages.rnl",
                  "#set page(height: 100pt, margin: 10pt)\nBefore\n#block(height: 180pt, fill: red)\nAfter");
  SourceResult<PagedDocument> document = run.create();
  ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
  ASSERT_EQ(document.value().pages.size(), 3u);
  std::vector<double> heights;
  for (const auto& page : document.value().pages) {
    std::vector<double> on_page;
    fills(page.frame, on_page);
    ASSERT_EQ(on_page.size(), 1u);
    heights.push_back(on_page[0]);
  }
  // The first page holds the paragraph and the spacing above the block.
  EXPECT_LT(heights[0], 80);
  EXPECT_EQ(heights[1], 80);
  EXPECT_NEAR(heights[0] + heights[1] + heights[2], 180, 0.001);
  EXPECT_TRUE(text_x(document.value().pages[2].frame, "After"));
}

TEST(FlowChildren, ABlockWhoseStartWouldBeEmptyMovesOnWhole) {
  DocumentRun run("/children/empty-start.rnl", "#block(fill: red)[#block(height: 50pt, breakable: false)[x]]");
  std::vector<Abs> backlog = {Abs::pt(100)};
  Styles styles;
  SourceResult<Fragment> fragment =
      flow::layout_fragment(run.engine(), run.content(), Locator::root(), StyleChain(styles),
                            Regions{pt(100, 10), Abs::pt(10), Axes<bool>::splat(false), backlog, std::nullopt});
  ASSERT_TRUE(fragment.is_ok()) << fragment.error()[0].message.str();
  ASSERT_EQ(fragment.value().frames().size(), 2u);
  std::vector<double> first;
  std::vector<double> second;
  fills(fragment.value().frames()[0], first);
  fills(fragment.value().frames()[1], second);
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second, (std::vector<double>{50}));
  // Nothing of the block stays behind, not even its empty first frame.
  for (const FrameEntry& entry : fragment.value().frames()[0].items()) {
    EXPECT_NE(entry.second.kind(), FrameItem::Kind::Group);
  }
}

// A flow of every kind of child: blocks put more words than a part makes room for ahead, placed
// children have no words, and tags of elements with and without a label, a location and spilled
// lifecycle bits, and lines with and without a baseline, take the other paths.
struct MixedFlow {
  explicit MixedFlow(ChildRun& run) {
    for (size_t i = 0; i < 1500; i++) {
      if (i % 97 == 5) {
        flow.push_back(flow::FlowChild::of_placed(&placed));
      } else if (i % 11 == 1) {
        Content elem = Content::sequence({});
        if (i % 3 == 0) elem = std::move(elem).located(Location(u128{i}));
        if (i % 4 == 0) elem = std::move(elem).labelled(Label::from_name("words"));
        if (i % 5 == 0) elem = std::move(elem).guarded(70 + i % 3);
        flow.push_back(flow::FlowChild::of_tag(&tags.emplace_back(Tag::start(std::move(elem)))));
      } else if (i % 11 == 2) {
        flow.push_back(flow::FlowChild::of_tag(&tags.emplace_back(Tag::end(Location(u128{i}), u128{i * 3}))));
      } else if (i % 13 == 3) {
        Frame frame = Frame::soft(Size(Abs::pt(100), Abs::pt(double(i % 17))));
        if (i % 2 == 0) frame.set_baseline(Abs::pt(double(i % 5)));
        lines.push_back(flow::FlowLine{std::move(frame), Axes<AxisAlignment>(AxisAlignment::Start, AxisAlignment::End),
                                       Abs::pt(double(i % 23))});
        flow.push_back(flow::FlowChild::of_line(&lines.back()));
      } else if (i % 7 == 0) {
        flow.push_back(flow::FlowChild::rel_spacing(Rel<Abs>(Ratio(), Abs::pt(double(i))), 0));
      } else {
        const flow::FlowBlock& block =
            run.block(BlockBody(BlockSingleCallback{Content::empty(), counting_single}), false);
        flow.push_back(flow::FlowChild::of_block(&block, i % 3 == 0));
      }
    }
  }

  const flow::FlowPlaced placed{};
  std::deque<Tag> tags;
  std::deque<flow::FlowLine> lines;
  std::vector<flow::FlowChild> flow;
};

// Each child's words in a part, checked against the words made for that child alone: `next` is
// the part's first child in the flow.
void expect_words_of_each_child(const flow::FlowWords::Part& part, std::span<const flow::FlowChild> flow,
                                size_t& next) {
  ChainDigests chains;
  for (size_t k = 0; k < part.starts().size(); k++, next++) {
    const std::span<const uint64_t> all = part.all_words();
    const size_t end = k + 1 < part.starts().size() ? part.starts()[k + 1] : all.size();
    const std::vector<uint64_t> words(all.begin() + part.starts()[k], all.begin() + end);
    const bool unworded = std::binary_search(part.unworded.begin(), part.unworded.end(), next);
    std::optional<std::vector<uint64_t>> alone =
        flow::region_memo::children_words(flow.subspan(next, 1), nullptr, chains);
    EXPECT_EQ(unworded, flow[next].kind == flow::FlowChild::Kind::Placed) << next;
    EXPECT_EQ(unworded, !alone) << next;
    if (alone) {
      EXPECT_EQ(words, std::vector<uint64_t>(alone->begin() + 1, alone->end())) << next;
    } else {
      EXPECT_TRUE(words.empty()) << next;
    }
  }
}

// The region memo compares a flow's words, made in parts on the pool, with words made child after
// child.
TEST(FlowChildren, TheFlowsWordsInPartsAreThoseOfEachChildAlone) {
  ChildRun run("/children/words.rnl");
  MixedFlow mixed(run);
  const std::vector<flow::FlowChild>& flow = mixed.flow;
  std::shared_ptr<const flow::FlowWords> made = flow::region_memo::make_flow_words(flow, nullptr);
  ASSERT_NE(made, nullptr);
  size_t next = 0;
  for (const flow::FlowWords::Part& part : made->parts) {
    ASSERT_EQ(part.first, next);
    expect_words_of_each_child(part, flow, next);
  }
  EXPECT_EQ(next, flow.size());
}

// A flow's part words its children as they are collected, taking the words of the paragraphs a
// kept record gave it from that record: runs of plain children, each from somewhere inside the
// record's words, beside children worded anew. Every child's words must be its own, where the
// runs start at the part's front, next to each other or at its end.
TEST(FlowChildren, APartsWordsTakenFromKeptRunsAreThoseOfEachChildAlone) {
  ChildRun run("/children/kept_words.rnl");
  MixedFlow mixed(run);
  const std::span<const flow::FlowChild> flow(mixed.flow);
  // The runs: stretches of plain children cut to at most 5, two of each three kept.
  std::vector<std::pair<size_t, size_t>> runs;
  for (size_t i = 0; i < flow.size();) {
    size_t end = i;
    while (end < flow.size() && end - i < 5 && flow::block_of(flow[end]) == nullptr &&
           flow::placed_of(flow[end]) == nullptr)
      end++;
    if (end > i) runs.emplace_back(i, end);
    i = std::max(end, i + 1);
  }
  ASSERT_GT(runs.size(), 20u);
  // One record of all kept runs' words, as a kept part holds them.
  std::vector<flow::FlowChild> record;
  std::vector<std::pair<size_t, size_t>> kept_runs;  // the run, and where it starts in the record
  for (size_t r = 0; r < runs.size(); r++) {
    if (r % 3 == 2) continue;
    kept_runs.emplace_back(r, record.size());
    record.insert(record.end(), flow.begin() + runs[r].first, flow.begin() + runs[r].second);
  }
  std::vector<uint64_t> words;
  std::vector<uint32_t> starts;
  ASSERT_TRUE(flow::region_memo::plain_words(record, words, starts));
  ASSERT_EQ(starts.size(), record.size());
  std::vector<uint64_t> none;
  std::vector<uint32_t> no_starts;
  EXPECT_FALSE(flow::region_memo::plain_words(flow, none, no_starts)) << "blocks and placed children hang off a link";
  for (size_t from : {size_t{0}, runs[2].first, runs[runs.size() / 2].first + 1}) {
    SCOPED_TRACE(from);
    std::vector<flow::region_memo::KeptWords> kept;
    for (const auto& [r, at] : kept_runs) {
      if (runs[r].first < from) continue;
      const size_t count = runs[r].second - runs[r].first;
      const size_t stop = at + count == starts.size() ? words.size() : starts[at + count];
      kept.push_back({runs[r].first - from, std::span<const uint64_t>(words).subspan(starts[at], stop - starts[at]),
                      std::span<const uint32_t>(starts).subspan(at, count)});
    }
    flow::FlowWords::Part part;
    flow::region_memo::word_part(part, flow.subspan(from), nullptr, kept);
    ASSERT_EQ(part.starts().size(), flow.size() - from);
    for (uint32_t& at : part.unworded) at += static_cast<uint32_t>(from);
    size_t next = from;
    expect_words_of_each_child(part, flow, next);
  }
}

// A page flow's preparation takes its children's locators from its last preparation while their
// spans are those it met then. Children a loop repeats share their spans and are told apart by how
// many came before: whether the children change partway, at the front, at the end, or grow or
// shrink, every locator must be the one a fresh split gives the children in order. Placed elements
// take locators and are laid out by none of the preparation.
TEST(FlowChildren, PreparedLocatorsAreThoseOfAFreshSplitAfterTheChildrenChange) {
  ChildRun run("/children/taken.rnl");
  auto placed = [](uint64_t n) { return pack(PlaceElem{}).spanned(Span::from_number(FileId::from_raw(9), n)); };
  flow::FlowConfig config;
  config.level = FlowLevel::Page;
  const Regions regions{pt(100, 100), Abs::pt(100), Axes<bool>::splat(false), {}, std::nullopt};
  const Locator locator(u128{0x7a4e11}, nullptr);
  // How many children, and the one whose span differs from the loop's (none past the end).
  const std::pair<size_t, size_t> cases[] = {{40, 40}, {40, 40}, {40, 25}, {40, 0}, {40, 39}, {30, 30}, {45, 45}};
  for (const auto& [count, changed] : cases) {
    SCOPED_TRACE(testing::Message() << count << " children, changed at " << changed);
    std::vector<Content> contents;
    for (size_t i = 0; i < count; i++) contents.push_back(placed(i == changed ? 7 : 1 + i % 2));
    std::vector<std::pair<const Content*, StyleChain>> pairs;
    for (const Content& content : contents) pairs.emplace_back(&content, StyleChain(run.styles()));
    flow::PreparedFlow prepared = flow::prepare_children(run.engine(), pairs, locator, config, regions);
    ASSERT_EQ(prepared.locators.size(), count);
    SplitLocator fresh = locator.split();
    for (size_t i = 0; i < count; i++) {
      EXPECT_EQ(prepared.locators[i].first, &contents[i]);
      EXPECT_EQ(prepared.locators[i].second.local(), fresh.next(contents[i].span().raw()).local()) << i;
    }
  }
}

// The digests of one instance, asked in turns of chains that share their entries or their outer
// link, are each what a fresh instance makes of that chain alone.
TEST(FlowChildren, ChainDigestsAskedInTurnsAreEachChainsOwn) {
  const Styles base = Styles::from(TextElem::set_size(TextSize{Length(Abs::pt(10))}));
  const Styles small = Styles::from(TextElem::set_size(TextSize{Length(Abs::pt(8))}));
  const Styles large = Styles::from(TextElem::set_size(TextSize{Length(Abs::pt(14))}));
  const StyleChain root(base);
  const StyleChain lone(small);
  const StyleChain on_root = root.chain(small);
  const StyleChain other = root.chain(large);
  const StyleChain deeper = on_root.chain(large);
  // `lone` and `on_root` share their entries and differ in the outer link only.
  const std::vector<const StyleChain*> turns = {&on_root, &lone,   &on_root, &other, &deeper, &root,
                                                &deeper,  &on_root, &other,   &lone,  &lone,   &root};
  ChainDigests chains;
  RecentChainDigests recent;
  std::vector<u128> seen;
  for (const StyleChain* chain : turns) {
    const u128 digest = chains.of(*chain);
    ChainDigests fresh;
    EXPECT_EQ(digest, fresh.of(*chain));
    EXPECT_EQ(digest, chain_digest(*chain));
    EXPECT_EQ(digest, recent.of(*chain));
    seen.push_back(digest);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()) - seen.begin(), 5);
}

// More links than the recent digests keep, asked in turns that push the first ones out and bring
// them back, each on a link of its own over the same chain or over one another: each digest is
// the chain's own.
TEST(FlowChildren, RecentChainDigestsPastTheirKeptLinksAreEachChainsOwn) {
  const Styles base = Styles::from(TextElem::set_size(TextSize{Length(Abs::pt(10))}));
  const StyleChain root(base);
  std::vector<Styles> own;
  for (int i = 0; i < 12; i++) own.push_back(Styles::from(TextElem::set_size(TextSize{Length(Abs::pt(i + 11))})));
  std::vector<StyleChain> over_root;
  over_root.reserve(own.size());
  for (const Styles& styles : own) over_root.push_back(root.chain(styles));
  std::vector<StyleChain> over_each;
  over_each.reserve(own.size());
  for (size_t i = 0; i < own.size(); i++) over_each.push_back(over_root[i].chain(own[(i + 1) % own.size()]));
  RecentChainDigests recent;
  std::vector<u128> seen;
  for (int round = 0; round < 2; round++) {
    for (size_t i = 0; i < own.size(); i++) {
      const std::vector<const StyleChain*> turn = {&over_root[i], &root, &over_each[i], &over_root[(i + 5) % own.size()]};
      for (const StyleChain* chain : turn) {
        const u128 digest = recent.of(*chain);
        EXPECT_EQ(digest, chain_digest(*chain)) << round << " " << i;
        seen.push_back(digest);
      }
    }
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()) - seen.begin(), 1 + 2 * static_cast<std::ptrdiff_t>(own.size()));
}

// A chain deeper than the links `chain_digest` keeps on the stack: the same digest as the
// instance's, and one link less or one entry changed deep down is another digest.
TEST(FlowChildren, DeepChainsDigestLinkByLink) {
  std::vector<Styles> entries;
  for (int i = 0; i < 40; i++) entries.push_back(Styles::from(TextElem::set_size(TextSize{Length(Abs::pt(i + 1))})));
  auto build = [&](size_t depth, std::vector<StyleChain>& links) {
    links.reserve(depth);
    links.emplace_back(entries[0]);
    for (size_t i = 1; i < depth; i++) links.push_back(links.back().chain(entries[i]));
  };
  std::vector<StyleChain> deep;
  build(entries.size(), deep);
  std::vector<StyleChain> shorter;
  build(entries.size() - 1, shorter);
  ChainDigests chains;
  const u128 digest = chain_digest(deep.back());
  EXPECT_EQ(digest, chains.of(deep.back()));
  EXPECT_NE(digest, chain_digest(shorter.back()));
  entries[2] = Styles::from(TextElem::set_size(TextSize{Length(Abs::pt(99))}));
  std::vector<StyleChain> changed;
  build(entries.size(), changed);
  EXPECT_NE(digest, chain_digest(changed.back()));
}

// Block keys fold their inputs: each input changed alone (the content, the chain, either side of
// the region, either expansion, the regions past the first) is another key, and equal inputs give
// the same one. The full key tells its block key from the engine's part, also when the two swap.
TEST(FlowChildren, BlockKeysTellApartEachOfTheirInputs) {
  const Content block = BlockElem::packed(TextElem::packed(Str("a")));
  const Content other = BlockElem::packed(TextElem::packed(Str("b")));
  const Content copy = BlockElem::packed(TextElem::packed(Str("a")));
  const u128 chain = chain_digest(StyleChain());
  const u128 other_chain = u128{1} << 64 | 7;
  const Size region = pt(100, 200);
  const Axes<bool> expand(true, false);
  const std::vector<u128> unbreakable = {
      block_key(block, chain, region, expand),
      block_key(other, chain, region, expand),
      block_key(block, other_chain, region, expand),
      block_key(block, chain, pt(101, 200), expand),
      block_key(block, chain, pt(100, 201), expand),
      block_key(block, chain, pt(200, 100), expand),
      block_key(block, chain, region, Axes<bool>(false, false)),
      block_key(block, chain, region, Axes<bool>(true, true)),
      block_key(block, chain, region, Axes<bool>(false, true)),
  };
  const u128 past_first = u128{3} << 64 | 9;
  const std::vector<u128> breakable = {
      breakable_block_key(block, chain, past_first),
      breakable_block_key(other, chain, past_first),
      breakable_block_key(block, other_chain, past_first),
      breakable_block_key(block, chain, past_first + 1),
      breakable_block_key(block, past_first, chain),
  };
  for (const std::vector<u128>* keys : {&unbreakable, &breakable}) {
    for (size_t i = 0; i < keys->size(); i++) {
      for (size_t j = i + 1; j < keys->size(); j++) EXPECT_NE((*keys)[i], (*keys)[j]) << i << " " << j;
    }
  }
  EXPECT_EQ(block_key(copy, chain, region, expand), unbreakable[0]);
  EXPECT_EQ(block_key(block, StyleChain(), region, expand), unbreakable[0]);
  EXPECT_EQ(breakable_block_key(copy, chain, past_first), breakable[0]);
  const u128 key = unbreakable[0];
  const u128 engine = breakable[0];
  const std::vector<u128> full = {layout_memo_key_over(key, engine), layout_memo_key_over(engine, key),
                                  layout_memo_key_over(key + 1, engine), layout_memo_key_over(key, engine + 1),
                                  layout_memo_key_over(key, 0), layout_memo_key_over(0, engine)};
  for (size_t i = 0; i < full.size(); i++) {
    for (size_t j = i + 1; j < full.size(); j++) EXPECT_NE(full[i], full[j]) << i << " " << j;
  }
}

}  // namespace runel::flow_children_test
