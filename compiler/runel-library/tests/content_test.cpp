/*
 * Exercises content as a handle onto a reference-counted box that holds a header and an element.
 * Copies share the box, and a write through a shared handle copies it first, while a sole holder
 * is changed in place. Equality looks at the kind and the fields, but the hash also covers label,
 * location, lifecycle and span. The header caches the element's hash, so field changes must reset
 * it. Long sequences reuse digests from earlier hashing, so those tests hash in a set order and
 * compare kept boxes with fresh ones.
 */
#include "runel/library/foundations/content.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runel/library/foundations/element.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/value.h"
#include "runel/library/foundations/value_hash.h"
#include "test_elements.h"

namespace runel {
namespace content_test {

using testing::NumElem;
using testing::num;

// Two element kinds without fields.
struct EmptyA {
  static const ContentVtable& vtable();
  // Nothing is written here, so the digests of the two empty kinds can differ only by what the
  // content itself adds about its kind.
  void hash(StableHasher&) const {}
  std::string debug() const { return "EmptyA"; }
};
struct EmptyB {
  static const ContentVtable& vtable();
  void hash(StableHasher&) const {}
  std::string debug() const { return "EmptyB"; }
};
// Defined after the struct because the entries are instantiated for the complete type; entries not
// named here take their default initialisers.
const ContentVtable kEmptyA{.name = "a",
                            .drop = elem_entries::drop<EmptyA>,
                            .clone = elem_entries::clone<EmptyA>,
                            .hash = elem_entries::hash<EmptyA>};
const ContentVtable kEmptyB{.name = "b",
                            .drop = elem_entries::drop<EmptyB>,
                            .clone = elem_entries::clone<EmptyB>,
                            .hash = elem_entries::hash<EmptyB>};
const ContentVtable& EmptyA::vtable() { return kEmptyA; }
const ContentVtable& EmptyB::vtable() { return kEmptyB; }

// Hashes the full record, header data included. `elem_hash` differs from this: it covers the
// element alone and is cached in the box.
u128 key(const Content& c) {
  StableHasher h;
  c.hash(h);
  return h.finish128();
}

const std::vector<Content>& children(const Content& c) { return unpack<SequenceElem>(c).children; }

TEST(Content, IsAThreeWordHandleOverAFreshBox) {
  Content c = num(1);
  EXPECT_FALSE(c.header().location.has_value());
  EXPECT_FALSE(c.header().label.has_value());
  EXPECT_FALSE(c.is_prepared());
  // Zero marks a hash that hasn't been computed yet; `elem_hash` fills it on first use.
  EXPECT_EQ(c.header().hash.load(), 0u);
  EXPECT_EQ(c.header().refs.get(), 1u);
  EXPECT_TRUE(c.span().is_detached());
  EXPECT_TRUE(c.is<NumElem>());
  EXPECT_FALSE(c.is<SequenceElem>());
}

TEST(Content, TheLastReleaseDropsOnce) {
  // The counter is global and shared between tests, so it is reset before the element is built.
  testing::g_num_drops = 0;
  {
    Content first = num(1);
    {
      Content copy = first;
      EXPECT_EQ(first.header().refs.get(), 2u);
    }
    // Leaving the inner scope gives up one of two references; the element must outlive it because
    // `first` still holds the box.
    EXPECT_EQ(testing::g_num_drops, 0);
  }
  EXPECT_EQ(testing::g_num_drops, 1);
}

TEST(Content, WritingASharedBoxCopiesItFirst) {
  Content a = num(1);
  Content b = a;
  Packed<NumElem> view = *Packed<NumElem>::from(b);
  // Lets go of `b`, so `a` and `view` are the two holders left and the write below still meets a
  // shared box.
  b = Content();
  view.get_mut().n = 2;
  EXPECT_EQ(unpack<NumElem>(a).n, 1);
  EXPECT_EQ(view->n, 2);
  EXPECT_FALSE(view.content().ptr_eq(a));
  EXPECT_EQ(view.content().header().refs.get(), 1u);

  // A unique handle changes its own box.
  const ContentHeader* before = a.raw_box();
  // `view` moved to its own copy above, which left `a` as the only holder. Setting the label may
  // therefore write in place, and the box address stays the same.
  a.set_label(Label::from_name("x"));
  EXPECT_EQ(a.raw_box(), before);
}

TEST(Content, EqualityComparesKindAndFieldsOnly) {
  EXPECT_NE(pack(EmptyA{}), pack(EmptyB{}));
  EXPECT_EQ(pack(EmptyA{}), pack(EmptyA{}));
  EXPECT_EQ(num(1), num(1));
  EXPECT_NE(num(1), num(2));

  // Differing only in label, location, lifecycle or span: equal, but hashed apart.
  std::vector<Content> variants = {
      num(1),
      num(1).labelled(Label::from_name("intro")),
      num(1).located(Location(7)),
      num(1).guarded(3),
      num(1).spanned(Span::from_raw(0x0001'0000'0000'0005)),
  };
  // Runs over ordered pairs, so equality is checked in both directions and against itself; hashes
  // are compared only between different variants.
  for (size_t i = 0; i < variants.size(); i++) {
    for (size_t j = 0; j < variants.size(); j++) {
      EXPECT_EQ(variants[i], variants[j]);
      if (i != j) {
        EXPECT_NE(key(variants[i]), key(variants[j])) << i << " vs " << j;
      }
    }
  }
}

// The digest keys take for a content: one for each record the hash tells apart, the same from a
// fresh box of the same record.
TEST(Content, DigestsTellApartWhatTheHashTellsApart) {
  // Called twice so that equal digests can't come from shared boxes. The pairs aim at parts that
  // are easily dropped: 7 and 7 shifted by 64 differ in both halves of the location, and guards 3
  // and 70 lie on either side of 64, alone and together.
  auto variants = [] {
    return std::vector<Content>{
        num(1),
        num(2),
        pack(EmptyA{}),
        pack(EmptyB{}),
        num(1).labelled(Label::from_name("intro")),
        num(1).labelled(Label::from_name("outro")),
        num(1).located(Location(7)),
        num(1).located(Location(static_cast<u128>(7) << 64)),
        num(1).labelled(Label::from_name("intro")).located(Location(7)),
        num(1).guarded(3),
        num(1).guarded(4),
        num(1).guarded(70),
        num(1).guarded(3).guarded(70),
        num(1).spanned(Span::from_raw(0x0001'0000'0000'0005)),
        num(1).spanned(Span::from_raw(0x0001'0000'0000'0006)),
    };
  };
  const std::vector<Content> first = variants();
  const std::vector<Content> again = variants();
  for (size_t i = 0; i < first.size(); i++) {
    EXPECT_EQ(content_digest(first[i]), content_digest(again[i])) << i;
    // Starting at `i + 1` visits each pair once: 15 variants give 105 comparisons.
    for (size_t j = i + 1; j < first.size(); j++) {
      EXPECT_NE(content_digest(first[i]), content_digest(first[j])) << i << " vs " << j;
    }
  }
}

TEST(Content, HashesTheSameThroughEveryHasherAndPrintsItsElement) {
  Content c = num(4).labelled(Label::from_name("x")).guarded(65);
  StableHasher direct;
  c.hash(direct);
  StableHasher inner;
  // `through` only forwards, so the digest is taken from `inner` afterwards.
  DynStableHasher through(inner);
  Value(c).hash(through);
  StableHasher as_value;
  Value(c).hash(as_value);
  // The value form adds its variant word in front; the content's own stream is the same.
  EXPECT_EQ(inner.finish128(), as_value.finish128());
  EXPECT_NE(direct.finish128(), as_value.finish128());

  EXPECT_EQ(Value(num(4)).debug(), "NumElem { n: 4 }");
  EXPECT_EQ(Value(Content::empty()).debug(), "Sequence []");
}

TEST(Content, FieldChangesResetTheCachedHashLabelsKeepIt) {
  Content c = num(1);
  u128 first = c.elem_hash();
  // Asking for the element hash stores it in the header, which the following steps rely on.
  EXPECT_EQ(c.header().hash.load(), first);

  u128 before = key(c);
  c.set_label(Label::from_name("x"));
  // The label isn't part of the element hash, so the cached value stays valid, while the full key
  // has to change.
  EXPECT_EQ(c.header().hash.load(), first);
  EXPECT_NE(key(c), before);

  Packed<NumElem> view = *Packed<NumElem>::from(std::move(c));
  view.get_mut().n = 5;
  // Must be read before `elem_hash` is called again, since that call fills the cache. A hash left
  // in place here would be the one for 1 while the element already holds 5.
  EXPECT_EQ(view.content().header().hash.load(), 0u);
  EXPECT_NE(view.content().elem_hash(), first);
}

TEST(Content, ACopiedBoxKeepsHashAndBitsButNotLaterBits) {
  Content a = num(1).guarded(70);
  u128 hash = a.elem_hash();
  Content b = a;
  b.mark_prepared();  // copies: a is shared
  EXPECT_FALSE(b.ptr_eq(a));
  // The copy holds the same fields, so the hash computed for `a` stays right and needn't be
  // computed again.
  EXPECT_EQ(b.header().hash.load(), hash);
  EXPECT_TRUE(b.is_guarded(70));
  b = std::move(b).guarded(100);
  EXPECT_FALSE(a.is_guarded(100));
  EXPECT_FALSE(a.is_prepared());
  // Guard 70 mustn't make its neighbour 64 look set, even though both lie past the first 64.
  EXPECT_FALSE(a.is_guarded(64));
}

TEST(Content, TheEmptyContentIsOneSharedSequence) {
  Content a = Content::empty();
  Content b = Content::empty();
  EXPECT_TRUE(a.ptr_eq(b));
  EXPECT_TRUE(a.is<SequenceElem>());
  // The empty content is shared, so appending has to move `a` to a box of its own; otherwise every
  // later empty content would hold the number.
  a += num(1);
  EXPECT_EQ(children(a).size(), 1u);
  EXPECT_TRUE(children(Content::empty()).empty());
}

TEST(Content, AMovedFromHandleIsTheEmptyContent) {
  Content a = num(1).spanned(Span::from_raw(0x0001'0000'0000'0005));
  Content b = std::move(a);
  // A move leaves the source on the shared empty content and not on null, so calls on it keep
  // working.
  EXPECT_TRUE(a.ptr_eq(Content::empty()));
  EXPECT_TRUE(a.is<SequenceElem>());
  EXPECT_TRUE(a.span().is_detached());
  EXPECT_TRUE(children(a).empty());
  // The reference is handed over and not added, so the target is the only holder and can write in
  // place.
  EXPECT_EQ(b.header().refs.get(), 1u);

  Content c = num(2);
  // Move assignment gives up the box holding 2 and takes over the one holding 1, again without
  // raising its count.
  c = std::move(b);
  EXPECT_TRUE(b.ptr_eq(Content::empty()));
  EXPECT_EQ(unpack<NumElem>(c).n, 1);
  EXPECT_EQ(c.header().refs.get(), 1u);

  // Writing to a moved-from handle leaves the shared empty content as it was.
  a += num(3);
  b.set_label(Label::from_name("x"));
  EXPECT_EQ(children(a).size(), 1u);
  EXPECT_TRUE(children(Content::empty()).empty());
  EXPECT_FALSE(Content::empty().header().label.has_value());
}

TEST(Content, JoiningFlattensTheTopLevelOnly) {
  Content x = num(1), y = num(2), z = num(3);

  Content xy = x + y;
  ASSERT_TRUE(xy.is<SequenceElem>());
  EXPECT_EQ(children(xy), (std::vector<Content>{x, y}));

  // A uniquely held sequence on the left grows in place.
  const ContentHeader* box = xy.raw_box();
  Content xyz = std::move(xy) + z;
  // The same address shows that the sum extended the box of `xy` and didn't build a new sequence.
  EXPECT_EQ(xyz.raw_box(), box);
  EXPECT_EQ(children(xyz), (std::vector<Content>{x, y, z}));

  // A sequence on the right is copied before it changes.
  Content yz = y + z;
  Content joined = x + yz;
  EXPECT_EQ(children(joined), (std::vector<Content>{x, y, z}));
  EXPECT_EQ(children(yz), (std::vector<Content>{y, z}));

  Content ab = num(4) + num(5);
  Content cd = num(6) + num(7);
  // Both sides are sequences and both are flattened: two children plus two give four, not one list
  // inside another.
  EXPECT_EQ(children(ab + cd).size(), 4u);
  EXPECT_EQ(children(cd).size(), 2u);

  // Nested sequences stay one child.
  Content nested = x + pack(SequenceElem{{y, z}}).spanned(Span::from_raw(0x0001'0000'0000'0009));
  // A span on the right-hand sequence doesn't stop it from being flattened, so this is x, y and z.
  EXPECT_EQ(children(nested).size(), 3u);
  Content inner = pack(SequenceElem{{y, z}});
  Content outer = pack(SequenceElem{{inner}});
  // `outer` has one child, the inner sequence. Adding `x` gives two children, because only the
  // outermost level is opened.
  EXPECT_EQ(children(outer + x).size(), 2u);

  Content twice = num(8);
  // Both operands are the same handle, so the right side must be kept before the left one changes.
  twice += twice;
  EXPECT_EQ(children(twice).size(), 2u);
}

TEST(Content, SequencesFromSeriesAndRepetition) {
  EXPECT_TRUE(Content::sequence({}).ptr_eq(Content::empty()));
  Span at = Span::from_raw(0x0001'0000'0000'0005);
  Content one = num(1).spanned(at);
  Content single = Content::sequence({one});
  // A series of one gives back the content itself, with its box and span, and no sequence around
  // it.
  EXPECT_TRUE(single.ptr_eq(one));
  EXPECT_EQ(single.span(), at);
  EXPECT_TRUE(Content::sequence({num(1), num(2)}).span().is_detached());

  EXPECT_TRUE(one.repeat(0).ptr_eq(Content::empty()));
  EXPECT_TRUE(one.repeat(1).ptr_eq(one));
  Content three = one.repeat(3);
  ASSERT_EQ(children(three).size(), 3u);
  // Repetition stores handles onto one box, so three children cost one element.
  for (const Content& child : children(three)) EXPECT_TRUE(child.ptr_eq(one));
}

// A long sequence takes the digests of runs it shares with sequences hashed before; its hash
// must be the one that fresh boxes of the same values give.
TEST(Content, LongSequencesHashAsTheirValuesWhateverWasHashedBefore) {
  // Values step by 3 and start over after 97 items, so equal stretches occur at several places of
  // the base.
  auto values = [](size_t n, int64_t first) {
    std::vector<int64_t> out;
    for (size_t i = 0; i < n; i++) out.push_back(first + static_cast<int64_t>(i % 97) * 3);
    return out;
  };
  const std::vector<int64_t> base = values(1000, 0);
  struct Case {
    const char* name;
    std::vector<int64_t> numbers;
  };
  std::vector<Case> cases = {
      {"unchanged", base},          {"one changed", base}, {"one inserted", base}, {"one removed", base},
      {"first changed", base},      {"last removed", base}, {"all alike", std::vector<int64_t>(700, 7)},
      {"just long enough", values(256, 5)},
  };
  // The value -1 doesn't occur in the base, so these edits are sure to make a different sequence.
  cases[1].numbers[500] = -1;
  cases[2].numbers.insert(cases[2].numbers.begin() + 500, -1);
  cases[3].numbers.erase(cases[3].numbers.begin() + 500);
  cases[4].numbers[0] = -1;
  cases[5].numbers.pop_back();

  // Handles onto one box per value, kept across the cases as an edit keeps unchanged elements.
  std::vector<Content> kept_boxes;
  for (int64_t n : base) kept_boxes.push_back(num(n));
  // Hashing the base first leaves behind the digests that the cases may take up.
  const u128 base_key = key(Content::sequence(kept_boxes));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Content> warm;
    std::vector<Content> fresh;
    for (size_t i = 0; i < c.numbers.size(); i++) {
      // Kept boxes are used only when the lengths agree: "one changed" reuses all but index 500,
      // while "one inserted" builds every box anew. The bound on `i` comes first because it guards
      // `base[i]`.
      const bool same = i < kept_boxes.size() && c.numbers[i] == base[i] && c.numbers.size() == base.size();
      warm.push_back(same ? kept_boxes[i] : num(c.numbers[i]));
      fresh.push_back(num(c.numbers[i]));
    }
    // The warm sequence is hashed in its own statement, before the fresh one, so it meets what
    // earlier hashing left and not the digests of its own fresh twin.
    const u128 warm_key = key(Content::sequence(warm));
    EXPECT_EQ(warm_key, key(Content::sequence(fresh)));
    if (c.numbers == base) {
      EXPECT_EQ(warm_key, base_key);
    } else {
      EXPECT_NE(warm_key, base_key);
    }
  }
  // One value moved from one place to another is a different sequence.
  std::vector<Content> swapped = kept_boxes;
  // The two places hold 30 and 81 (900 % 97 is 27, times 3), so the swap really changes the order
  // of values.
  std::swap(swapped[10], swapped[900]);
  EXPECT_NE(key(Content::sequence(swapped)), base_key);
}

// An edit keeps the boxes before and after it, which then sit at other places: the runs kept at
// both ends of the sequence hashed before must be cut as fresh boxes of the same values are.
TEST(Content, LongSequencesHashAsTheirValuesAfterEditsKeepingBothEnds) {
  struct Item {
    int64_t value;
    uint64_t span;
  };
  // Values repeat every 31 items but spans don't, which makes each item unique and lets its index
  // be worked out from the span.
  auto at = [](uint64_t i) { return 0x0001'0000'0000'0000ull + i * 7; };
  std::vector<Item> base;
  for (uint64_t i = 0; i < 1500; i++) base.push_back({static_cast<int64_t>(i % 31), at(i)});
  std::vector<Content> boxes;
  for (const Item& item : base) boxes.push_back(num(item.value).spanned(Span::from_raw(item.span)));
  auto boxed = [&](const std::vector<Item>& items) {
    std::vector<Content> out;
    for (const Item& item : items) out.push_back(num(item.value).spanned(Span::from_raw(item.span)));
    return out;
  };
  const std::vector<Item> front(base.begin(), base.begin() + 700);
  const std::vector<Item> back(base.begin() + 700, base.end());
  // Both drops work at the seam between the parts: `drop_front` trims the end of `front`,
  // `drop_back` the start of `back`. With 150 and 150, items 550 to 849 go and 1200 of the 1500
  // remain.
  auto edited = [&](std::vector<Item> middle, size_t drop_front = 0, size_t drop_back = 0) {
    std::vector<Item> out(front.begin(), front.end() - static_cast<ptrdiff_t>(drop_front));
    out.insert(out.end(), middle.begin(), middle.end());
    out.insert(out.end(), back.begin() + static_cast<ptrdiff_t>(drop_back), back.end());
    return out;
  };
  struct Case {
    const char* name;
    std::vector<Item> items;
  };
  const Item other{-5, at(5000)};
  // Changing an end leaves no common start or no common end with the base, the opposite of the
  // edits in the middle.
  std::vector<Item> first_changed = base;
  first_changed[0] = other;
  std::vector<Item> last_changed = base;
  last_changed.back() = other;
  std::vector<Item> appended = base;
  for (uint64_t i = 0; i < 5; i++) appended.push_back({1, at(6000 + i)});
  std::vector<Item> prepended = base;
  prepended.insert(prepended.begin(), other);
  std::vector<Item> two_places = base;
  two_places[40] = other;
  two_places[1400] = {-6, at(5001)};
  const std::vector<Case> cases = {
      {"unchanged", base},
      {"one inserted", edited({other})},
      {"one removed", edited({}, 1)},
      {"one replaced", edited({other}, 0, 1)},
      {"a long run inserted", edited(std::vector<Item>(base.begin() + 100, base.begin() + 300))},
      {"many removed", edited({}, 150, 150)},
      {"first changed", first_changed},
      {"last changed", last_changed},
      {"appended", appended},
      {"prepended", prepended},
      {"cut short", std::vector<Item>(base.begin(), base.begin() + 1000)},
      {"cut at the front", std::vector<Item>(base.begin() + 500, base.end())},
      {"changed in two places", two_places},
      {"back before front", [&] {
         std::vector<Item> out = back;
         out.insert(out.end(), front.begin(), front.end());
         return out;
       }()},
  };
  const u128 base_key = key(Content::sequence(boxes));
  // In the first round each case is hashed right after the base, in the second right after the
  // case before it, so reuse is tried from a near match and from unrelated edits.
  for (bool base_between : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (base_between ? " after the base" : " after the case before"));
      if (base_between) {
        EXPECT_EQ(key(Content::sequence(boxes)), base_key);
      }
      // The kept boxes wherever an item is one of the base's, fresh ones elsewhere.
      std::vector<Content> warm;
      for (const Item& item : c.items) {
        // Undoes the span formula: item 700 lies 4900 above the first, and 4900 / 7 is 700. The
        // added items start at 5000, past the 1500 of the base, and so get fresh boxes.
        const uint64_t i = (item.span - at(0)) / 7;
        const bool kept = i < base.size() && base[i].span == item.span && base[i].value == item.value;
        warm.push_back(kept ? boxes[i] : num(item.value).spanned(Span::from_raw(item.span)));
      }
      const u128 warm_key = key(Content::sequence(warm));
      EXPECT_EQ(warm_key, key(Content::sequence(boxed(c.items))));
      // Hashed again as it is, from what it left.
      EXPECT_EQ(key(Content::sequence(warm)), warm_key);
      // Compares addresses, which works because `c` refers into `cases`; only the first entry is
      // the unchanged base.
      if (&c == &cases.front()) {
        EXPECT_EQ(warm_key, base_key);
      } else {
        EXPECT_NE(warm_key, base_key);
      }
    }
  }
}

TEST(Content, DeepNestingReleasesWithoutRecursion) {
  Content c = num(0);
  // Each round wraps the content once more, giving 100000 levels. Releasing them with one call
  // frame per level could exhaust the stack.
  for (int i = 0; i < 100000; i++) c = pack(SequenceElem{{std::move(c)}});
  testing::g_num_drops = 0;
  c = Content();
  // Only the innermost element is counted, so one drop shows that the release reached the bottom
  // before the assignment returned.
  EXPECT_EQ(testing::g_num_drops, 1);
}

}  // namespace content_test
}  // namespace runel
