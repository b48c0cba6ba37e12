/*
 * Pins down how style entries are stored, hashed, looked up and attached to content. A list keeps
 * its outermost entry first, so the last matching entry wins a read, and changing a list that has
 * another holder copies it first. Chains link lists by borrowing them, which is why the tests keep
 * lists and extended chains in named locals. Lookups and folds go from the innermost entry
 * outward, while maps, suffixes and roots come out outermost first. The later tests attach styles
 * and recipes to content and merge partly set strokes, again with the inner value ahead of the
 * outer one.
 */
#include "runel/library/foundations/styles.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/fold.h"
#include "runel/library/foundations/native_func.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/recipe.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/foundations/value_debug.h"
#include "runel/library/introspection/tag.h"
#include "runel/library/visualize/stroke.h"
#include "native_call.h"
#include "test_elements.h"

namespace runel {
namespace styles_test {

using testing::num;

// Descriptors that properties name; nothing is ever packed from them.
const FieldVtable kHeadingFields[] = {{.name = "level"}, {.name = "body"}};
// A property identifies its element by the address of this descriptor, so the descriptors are
// namespace constants that outlive every style made from them.
const ContentVtable kHeading{.name = "heading", .fields = kHeadingFields};
const FieldVtable kListFields[] = {{.name = "level"}};
// Its level field has id 0, just as in kHeading. A lookup that compared field ids alone would mix
// the two elements up, and several tests rely on that to catch it.
const ContentVtable kList{.name = "list", .fields = kListFields};

// A stored value that counts how often it is hashed.
struct Counted {
  int64_t v = 0;
  // Shared by all instances, so hashing any copy counts. The test that reads it sets it to zero
  // first.
  static inline int hashes = 0;
  void hash(StableHasher& h) const {
    hashes++;
    h.write_i64(v);
  }
  std::string debug() const { return "Counted(" + std::to_string(v) + ")"; }
};

// Writes field 0, which is level in both descriptors.
Style level(const ContentVtable& element, int64_t value, Span span = Span::detached()) {
  return Property(element, 0, Block::make(value), span);
}

// Taking a Style makes a bare Property convert first, so every compared hash is that of a whole
// style.
u128 key(const Style& style) { return hash128(style); }

// Keeps the stored order, so in the expected lists the outermost entry stands first and the one
// that wins a read stands last.
std::vector<std::string> debug_of_entries(const Styles& styles) {
  std::vector<std::string> out;
  for (const HashedStyle& entry : styles.entries()) out.push_back(entry.style().debug());
  return out;
}

TEST(Block, TypeIdentityDecidesHashAndReads) {
  Block signed_five = Block::make(int64_t{5});
  Block unsigned_five = Block::make(uint64_t{5});
  // Both blocks hold 5, so only the stored type can set the hashes apart.
  EXPECT_NE(hash128(signed_five), hash128(unsigned_five));
  EXPECT_EQ(hash128(signed_five), hash128(signed_five.clone()));
  EXPECT_EQ(*signed_five.downcast<int64_t>(), 5);
  // Asking for another type gives null; the value is not converted, even though 5 would fit.
  EXPECT_EQ(signed_five.downcast<uint64_t>(), nullptr);
  EXPECT_EQ(Block::make(std::optional<bool>()).debug(), "None");
  EXPECT_EQ(Block::make(std::optional<bool>(true)).debug(), "Some(true)");
}

TEST(Style, DebugTextsNameElementAndField) {
  EXPECT_EQ(level(kHeading, 2).debug(), "Set(heading.level: 2)");
  // The label has a reserved id outside the element's field table, yet it still prints by name.
  EXPECT_EQ(Style(Property(kHeading, ContentVtable::kLabelField, Block::make(int64_t{1}))).debug(),
            "Set(heading.label: 1)");
  // kHeading declares only fields 0 and 1, so id 7 has no name to print and appears as internal.
  EXPECT_EQ(Style(Property(kHeading, 7, Block::make(true))).debug(), "Set(heading.internal: true)");
  EXPECT_EQ(Style(Revocation{3}).debug(), "RecipeIndex(3)");
  // Without a selector the text holds just the transformation; with one, the selector is printed
  // in front of it.
  EXPECT_EQ(Style(Recipe(std::nullopt, Transformation(Styles::from(level(kHeading, 1))), Span::detached())).debug(),
            "Show(Styles [Set(heading.level: 1)])");
}

TEST(Style, HashCoversEveryPartOfAProperty) {
  Property base(kHeading, 0, Block::make(int64_t{1}));
  Property liftable = base;
  liftable.liftable = true;
  Property outside = base;
  outside.outside = true;
  Property spanned = base;
  spanned.span = Span::from_raw(12345);
  // Each entry differs from the base in one part: a flag, the span, the element, the value or the
  // field. Comparing all 21 pairs of the 7 styles also shows that no two of these changes lead to
  // the same hash.
  std::vector<Style> styles = {base, liftable, outside, spanned, level(kList, 1), level(kHeading, 2),
                               Property(kHeading, 1, Block::make(int64_t{1}))};
  for (size_t i = 0; i < styles.size(); i++) {
    for (size_t j = i + 1; j < styles.size(); j++) EXPECT_NE(key(styles[i]), key(styles[j])) << i << " " << j;
  }
  // A separately built but equal property has the same hash, so the hash depends on the block's
  // content and not on where it is stored.
  EXPECT_EQ(key(base), key(Style(Property(kHeading, 0, Block::make(int64_t{1})))));
}

TEST(Styles, ApplyPutsOuterEntriesFirst) {
  Styles list = Styles::from(level(kHeading, 2));
  list.apply(Styles());
  EXPECT_EQ(debug_of_entries(list), std::vector<std::string>{"Set(heading.level: 2)"});

  Styles outer = Styles::from(level(kList, 1));
  Styles empty;
  empty.apply(outer);
  // Applying onto an empty list takes over the outer list's storage instead of copying its
  // entries.
  EXPECT_TRUE(empty.ptr_eq(outer));

  Styles shared_outer = outer;
  // Shares its storage with outer and shared_outer until the push below, which must leave both of
  // them at one entry.
  Styles pushed = outer;
  pushed.push(level(kHeading, 3));
  EXPECT_EQ(outer.size(), 1u);  // the push copied the shared buffer first
  EXPECT_EQ(pushed.size(), 2u);
  // The argument counts as the outer list, so its entry lands before the heading entry that was
  // already there.
  list.apply(outer);
  EXPECT_EQ(debug_of_entries(list), (std::vector<std::string>{"Set(list.level: 1)", "Set(heading.level: 2)"}));
  EXPECT_EQ(shared_outer.size(), 1u);

  Styles one;
  // Each call inserts at the front, so the entries end up in reverse order of the calls: 9, 0, 1.
  one.apply_one(level(kHeading, 1));
  one.apply_one(level(kHeading, 0));
  one.apply_one(level(kList, 9));
  EXPECT_EQ(debug_of_entries(one), (std::vector<std::string>{"Set(list.level: 9)", "Set(heading.level: 0)",
                                                             "Set(heading.level: 1)"}));
}

TEST(Styles, FlagAndSpanChangesCopyASharedList) {
  // An empty list has no entries to mark, so all three calls return without allocating a list of
  // their own.
  EXPECT_TRUE(Styles().outside().ptr_eq(Styles()));
  EXPECT_TRUE(Styles().liftable().ptr_eq(Styles()));
  EXPECT_TRUE(Styles().spanned(Span::from_raw(1)).ptr_eq(Styles()));

  Span rule = Span::from_raw(777);
  Span show = Span::from_raw(888);
  Styles list = Styles::from(level(kHeading, 1, Span::from_raw(5)));
  // Goes to index 0 and moves the property to index 1, which the index reads below depend on.
  list.apply_one(Recipe(std::nullopt, Transformation(num(1)), show));
  // A second holder of the same storage. Without it, a change made in place could go unnoticed.
  Styles kept = list;
  u128 before = hash128(list);
  Styles changed = Styles(list).spanned(rule).liftable().outside();

  const Property& property = *changed.entries()[1].style().property();
  // The rule's span replaces the 5 the property was made with, whereas the recipe below keeps its
  // own 888. The outside mark reaches both kinds of entry.
  EXPECT_EQ(property.span, rule);
  EXPECT_TRUE(property.liftable);
  EXPECT_TRUE(property.outside);
  const Recipe& recipe = *changed.entries()[0].style().recipe();
  EXPECT_EQ(recipe.span(), show);
  EXPECT_TRUE(recipe.outside());
  // The other holder keeps its entries and their hashes.
  EXPECT_FALSE(kept.entries()[1].style().property()->outside);
  EXPECT_FALSE(kept.entries()[0].style().recipe()->outside());
  // Comparing with the hash taken before the change shows that the shared entries were not altered
  // through the other list.
  EXPECT_EQ(hash128(kept), before);
  EXPECT_NE(hash128(changed), before);
}

TEST(Styles, EntriesHashOnceAndListsHashThroughThem) {
  Counted::hashes = 0;
  Styles list = Styles::from(Property(kHeading, 0, Block::make(Counted{1})));
  list.apply_one(Property(kHeading, 1, Block::make(Counted{2})));
  Recipe recipe(std::nullopt, Transformation(list), Span::detached());
  u128 first = hash128(recipe);
  EXPECT_EQ(hash128(recipe), first);
  // Wrapping the list in a value leads to the same stored entry hashes, so no Counted is hashed
  // again here.
  EXPECT_EQ(hash128(Value(list)), hash128(Value(list)));
  // One hash for each of the two values. Four hashes were requested above, two of the recipe and
  // two of the list, so walking the values each time would have given 8.
  EXPECT_EQ(Counted::hashes, 2);
}

TEST(Recipe, RecipesDifferingOnlyInSpanHashApart) {
  Recipe a(std::nullopt, Transformation(num(1)), Span::from_raw(10));
  Recipe b(std::nullopt, Transformation(num(1)), Span::from_raw(11));
  EXPECT_NE(hash128(a), hash128(b));
  // With equal spans the hashes agree, so the difference above comes from the span alone.
  EXPECT_EQ(hash128(a), hash128(Recipe(std::nullopt, Transformation(num(1)), Span::from_raw(10))));
}

// A new link points at the chain it extends and borrows the list: neither may be a temporary.
template <class C, class S>
concept Chainable = requires(C&& chain, S&& list) { std::forward<C>(chain).chain(std::forward<S>(list)); };
static_assert(Chainable<const StyleChain&, const Styles&>);
static_assert(!Chainable<StyleChain, const Styles&>);
// A const temporary would still bind to a const reference, so it has to be refused separately from
// the plain temporary above.
static_assert(!Chainable<const StyleChain, const Styles&>);
static_assert(!Chainable<StyleChain&, Styles>);
static_assert(std::is_constructible_v<StyleChain, const Styles&>);
// Starting a chain follows the same rule as extending one: the list must outlive the chain.
static_assert(!std::is_constructible_v<StyleChain, Styles>);

TEST(StyleChain, FindsTheInnermostPropertyOfTheField) {
  StyleChain empty;
  EXPECT_EQ(empty.find(kHeading, 0), nullptr);
  // The root link counts even when it holds nothing, so the depth starts at 1.
  EXPECT_EQ(empty.depth(), 1u);

  Styles outer = Styles::from(level(kHeading, 1));
  outer.apply_one(level(kHeading, 0));  // earlier in the list: loses
  Styles inner = Styles::from(level(kList, 5));
  inner.apply_one(Property(kHeading, 1, Block::make(int64_t{6})));

  StyleChain base(outer);
  // The outer list is [0, 1], and the read takes the last match, 1.
  EXPECT_EQ(*base.find_value<int64_t>(kHeading, 0), 1);
  StyleChain chain = base.chain(inner);
  EXPECT_EQ(chain.depth(), 2u);
  // The inner list names another element with id 0 and another field of this one: both ignored.
  EXPECT_EQ(*chain.find_value<int64_t>(kHeading, 0), 1);
  EXPECT_EQ(*chain.find_value<int64_t>(kList, 0), 5);
  EXPECT_EQ(*chain.find_value<int64_t>(kHeading, 1), 6);

  Styles innermost = Styles::from(level(kHeading, 3));
  StyleChain deeper = chain.chain(innermost);
  // The new link is searched first, so its 3 hides both heading levels of the outermost list.
  EXPECT_EQ(*deeper.find_value<int64_t>(kHeading, 0), 3);
  const Styles none;
  // An empty list adds no link, so the depth stays at 2.
  EXPECT_EQ(chain.chain(none).depth(), 2u);
}

TEST(StyleChain, FoldsInnermostFirstThenOntoTheDefault) {
  Styles outer = Styles::from(level(kHeading, 1));
  outer.apply(Styles::from(level(kHeading, 2)));  // outer list: [2, 1], so 1 is inner
  Styles inner = Styles::from(level(kHeading, 3));
  StyleChain base(outer);
  StyleChain chain = base.chain(inner);
  // Appends the outer value as a decimal digit, so the result spells out the order of the folds:
  // 3, then 31, 312 and 3120. A symmetric function would hide a wrong order.
  auto record = [](int64_t inner_value, int64_t outer_value) { return inner_value * 10 + outer_value; };
  // fold(fold(fold(3, 1), 2), default 0)
  EXPECT_EQ(chain.get_folded<int64_t>(kHeading, 0, 0, record), ((3 * 10 + 1) * 10 + 2) * 10);
  // With no entry to fold, the default comes back as it is; passing it through the fold function
  // would have changed it.
  EXPECT_EQ(StyleChain().get_folded<int64_t>(kHeading, 0, 42, record), 42);
}

// More fields than a link's filter has bits, spread over four links: every read still finds the
// innermost value, reads of fields set nowhere find nothing, and recipes are found past links
// without any.
TEST(StyleChain, ReadsAgreeWithAFullWalkWhateverTheFilterHolds) {
  constexpr int kLinks = 4;
  constexpr int kFields = 96;
  std::vector<Styles> lists(kLinks);
  for (int f = 0; f < kFields; f++) {
    // Fields divisible by 3 are set nowhere; the others in one or two links.
    if (f % 3 == 0) continue;
    // Field 5 goes into list 1 as 51 and again into list 2 as -5, so the inner -5 wins. Field 35
    // goes into list 3 as 353 and into list 0 as -35, so there the positive value wins. Both
    // directions are needed to show that position decides.
    lists[f % kLinks].push(Property(kHeading, static_cast<uint8_t>(f), Block::make(int64_t{f * 10 + f % kLinks})));
    if (f % 5 == 0) lists[(f + 1) % kLinks].push(Property(kHeading, static_cast<uint8_t>(f), Block::make(int64_t{-f})));
  }
  // Only the outermost list has a recipe, so the inner links have to report one that is not their
  // own.
  lists[0].push(Style(Recipe(Selector::elem(kList, std::nullopt), Transformation(num(9)), Span::detached())));
  StyleChain outermost(lists[0]);
  EXPECT_TRUE(outermost.has_recipes());
  StyleChain l1 = outermost.chain(lists[1]);
  StyleChain l2 = l1.chain(lists[2]);
  StyleChain chain = l2.chain(lists[3]);
  for (int f = 0; f < kFields; f++) {
    SCOPED_TRACE(f);
    const int64_t* expected = nullptr;
    // The plain walk serves as the reference for the lookup. It runs from the innermost entry
    // outward and stops when the callback returns true, so the first match is the winning one.
    chain.walk([&](const HashedStyle& entry) {
      const Property* p = entry.style().property();
      if (!p || p->element != &kHeading || p->field != f) return false;
      expected = p->value.downcast<int64_t>();
      return true;
    });
    const int64_t* found = chain.find_value<int64_t>(kHeading, static_cast<uint8_t>(f));
    // Compares addresses, not numbers: both must point at the same stored value, or both be null
    // for a field that is set nowhere.
    EXPECT_EQ(found, expected);
    // The same field ids under another element must find nothing, although many of them are set
    // for kHeading.
    EXPECT_EQ(chain.find(kList, static_cast<uint8_t>(f)), nullptr);
    // Addition ignores order, so this checks that each occurrence is folded exactly once. Field 5
    // gives 51 - 5 = 46.
    int64_t folded = chain.get_folded<int64_t>(kHeading, static_cast<uint8_t>(f), 0, [](int64_t a, int64_t b) { return a + b; });
    int64_t summed = 0;
    chain.walk([&](const HashedStyle& entry) {
      const Property* p = entry.style().property();
      if (p && p->element == &kHeading && p->field == f) summed += *p->value.downcast<int64_t>();
      // Never stops the walk, so the sum includes outer entries that an inner one hides.
      return false;
    });
    EXPECT_EQ(folded, summed);
  }
  EXPECT_TRUE(chain.has_recipes());
  EXPECT_EQ(chain.count_recipes(), 1u);
  // This list on its own has no recipe, so the positive answer for the whole chain came from a
  // link further out.
  EXPECT_FALSE(StyleChain(lists[3]).has_recipes());
}

TEST(StyleChain, MapsAndSuffixesReadOutermostFirst) {
  Styles a = Styles::from(level(kHeading, 1));
  a.apply(Styles::from(level(kList, 0)));  // [a1 = list 0, a2 = heading 1]
  Styles b = Styles::from(level(kHeading, 2));
  StyleChain outer(a);
  StyleChain chain = outer.chain(b);
  // The outer link's entries come first, then the inner link's, each in list order, so a read of
  // the flat list gives the same winner as a read of the chain.
  EXPECT_EQ(debug_of_entries(chain.to_map()),
            (std::vector<std::string>{"Set(list.level: 0)", "Set(heading.level: 1)", "Set(heading.level: 2)"}));
  // The argument is the number of outermost links to leave out. Skipping 1 of 2 leaves the inner
  // list, and a number at or beyond the depth leaves nothing.
  EXPECT_EQ(debug_of_entries(chain.suffix(1)), std::vector<std::string>{"Set(heading.level: 2)"});
  EXPECT_TRUE(chain.suffix(2).empty());
  EXPECT_TRUE(chain.suffix(5).empty());
}

using Pairs = std::vector<std::pair<const Content*, StyleChain>>;

TEST(StyleChain, TrunksAreTheLinksEveryChainEndsWith) {
  // Tags take no part in finding the trunk, whatever chain they carry.
  Content tag = pack(TagElem{});
  Content a = num(1);
  Content b = num(2);
  Styles outer_list = Styles::from(level(kHeading, 1));
  Styles left_list = Styles::from(level(kHeading, 2));
  Styles right_list = Styles::from(level(kHeading, 3));
  Styles other_list = Styles::from(level(kList, 4));
  StyleChain outer(outer_list);
  StyleChain left = outer.chain(left_list);
  StyleChain right = outer.chain(right_list);
  StyleChain other(other_list);

  EXPECT_FALSE(StyleChain::trunk_from_pairs(Pairs{}).has_value());
  // A single tag counts as no content, so the answer is the same as for an empty list of pairs.
  EXPECT_FALSE(StyleChain::trunk_from_pairs(Pairs{{&tag, left}}).has_value());
  // The tag's chain shares no link with left, yet the result is still all of left.
  EXPECT_TRUE(StyleChain::trunk_from_pairs(Pairs{{&a, left}, {&tag, other}})->same_link(left));
  EXPECT_TRUE(StyleChain::trunk_from_pairs(Pairs{{&a, left}, {&b, right}})->same_link(outer));
  // Here one chain is the tail of the other. This pair and the next swap the order to show that
  // the shorter chain is the trunk either way.
  EXPECT_TRUE(StyleChain::trunk_from_pairs(Pairs{{&a, left}, {&b, outer}})->same_link(outer));
  EXPECT_TRUE(StyleChain::trunk_from_pairs(Pairs{{&a, outer}, {&b, left}})->same_link(outer));
  // Once left and other turn out to share nothing, the right chain that follows cannot bring outer
  // back. The answer is an empty chain, not a missing one, because there was content to look at.
  std::optional<StyleChain> none_shared = StyleChain::trunk_from_pairs(Pairs{{&a, left}, {&b, other}, {&a, right}});
  ASSERT_TRUE(none_shared.has_value());
  EXPECT_TRUE(none_shared->head().empty());
  EXPECT_EQ(none_shared->tail(), nullptr);
}

TEST(Styles, TheRootKeepsOutsideEntriesAndLiftsOnlyLiftableAdditions) {
  Styles initial_list = Styles::from(level(kHeading, 1));
  initial_list.push(Recipe(std::nullopt, Transformation(num(1)), Span::detached()));
  // Neither expected root below contains this revocation.
  initial_list.push(Revocation{1});
  // Marks the entries present at this point, so it has to run before the list entry is pushed.
  initial_list = std::move(initial_list).outside();
  initial_list.push(level(kList, 9));  // not from outside: never lifted
  StyleChain initial(initial_list);
  Content tag = pack(TagElem{});

  // Only tags: the initial chain alone, liftable or not.
  EXPECT_EQ(debug_of_entries(Styles::root(Pairs{{&tag, initial}}, initial)),
            (std::vector<std::string>{"Set(heading.level: 1)", "Show(NumElem { n: 1 })"}));

  Styles added = Styles::from(level(kHeading, 2));
  added.push(level(kHeading, 3));
  added = std::move(added).outside();
  Styles lifted = Styles::from(level(kHeading, 4));
  lifted = std::move(lifted).outside().liftable();
  // The added list becomes [4, 2, 3]. All three are marked outside, but only 4 is also liftable,
  // so it alone joins the root.
  added.apply(std::move(lifted));
  StyleChain page = initial.chain(added);
  Content a = num(1);
  // Heading 1 stays without being liftable because it belongs to the initial chain; entries added
  // beyond that chain need both marks.
  EXPECT_EQ(debug_of_entries(Styles::root(Pairs{{&a, page}}, initial)),
            (std::vector<std::string>{"Set(heading.level: 1)", "Show(NumElem { n: 1 })", "Set(heading.level: 4)"}));
}

TEST(StyleChainDeathTest, AValueOfAnotherTypeIsFatal) {
  Styles list = Styles::from(Property(kHeading, 0, Block::make(true)));
  StyleChain chain(list);
  // A typed read of the chain ends the process on a mismatch, where a downcast of the block itself
  // gives null. The message names the element, the field and the stored value.
  EXPECT_DEATH(chain.find_value<int64_t>(kHeading, 0),
               "attempted to read a value of a different type than was written heading.level: true");
}

// The content has to be a StyledElem already, since the styles are read straight from it.
std::vector<std::string> styles_of(const Content& content) {
  return debug_of_entries(unpack<StyledElem>(content).styles);
}

TEST(Styled, AttachingMergesIntoOneStyledContent) {
  Content plain = num(1);
  Content same = Content(plain).styled_with_map(Styles());
  // Attaching no styles returns the very same content, without a wrapper around it.
  EXPECT_TRUE(same.ptr_eq(plain));

  Content styled = Content(plain).styled_with_map(Styles::from(level(kHeading, 1)));
  ASSERT_TRUE(styled.is<StyledElem>());
  EXPECT_TRUE(unpack<StyledElem>(styled).child.ptr_eq(plain));
  // A second holder of the wrapper, so the next call may not extend the style list in place.
  Content shared = styled;
  Content twice = std::move(styled).styled_with_map(Styles::from(level(kHeading, 2)));
  ASSERT_TRUE(twice.is<StyledElem>());
  // The child is still the plain content, so the second map joined the existing wrapper and did
  // not nest a new one around it.
  EXPECT_TRUE(unpack<StyledElem>(twice).child.ptr_eq(plain));
  // Styles attached later count as outer and go in front, so the first attached level of 1 still
  // wins a read.
  EXPECT_EQ(styles_of(twice), (std::vector<std::string>{"Set(heading.level: 2)", "Set(heading.level: 1)"}));
  EXPECT_EQ(styles_of(shared), std::vector<std::string>{"Set(heading.level: 1)"});

  Content three = std::move(twice).styled_with_property(level(kList, 7));
  EXPECT_EQ(styles_of(three), (std::vector<std::string>{"Set(list.level: 7)", "Set(heading.level: 2)",
                                                        "Set(heading.level: 1)"}));
  Content in_place = num(2);
  in_place.style_in_place(Styles::from(level(kList, 1)));
  in_place.style_in_place(Styles::from(level(kList, 2)));
  EXPECT_EQ(styles_of(in_place), (std::vector<std::string>{"Set(list.level: 2)", "Set(list.level: 1)"}));
}

TEST(Styled, StylesTakeNoPartInEquality) {
  Content a = num(1).styled_with_map(Styles::from(level(kHeading, 1)));
  Content b = num(1).styled_with_map(Styles::from(level(kList, 2)));
  Content c = num(2).styled_with_map(Styles::from(level(kHeading, 1)));
  // Equality sees through the style wrapper, so it cannot tell whether the right styles were
  // attached; the tests here compare the style lists for that.
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(a.vtable().debug(a), "#Set(heading.level: 1)\nNumElem { n: 1 }");
}

// Extends the shared fixture of the same name with the context that applying a recipe needs
// besides the engine.
struct EngineFixture : test_support::EngineFixture {
  Context context;
};

TEST(Styled, RecipesWithoutSelectorApplyAtOnce) {
  EngineFixture f;
  Span show = Span::from_raw(4242);
  // With no selector there is nothing to match later, so the 9 replaces the 1 during the call and
  // takes the recipe's span.
  auto replaced = num(1).styled_with_recipe(f.engine, f.context, Recipe(std::nullopt, Transformation(num(9)), show));
  ASSERT_TRUE(replaced.is_ok());
  EXPECT_EQ(replaced.value(), num(9));
  EXPECT_EQ(replaced.value().span(), show);

  // A transformation made of styles keeps the content and wraps it, unlike the replacement above.
  auto shown = num(1).styled_with_recipe(
      f.engine, f.context, Recipe(std::nullopt, Transformation(Styles::from(level(kHeading, 1))), show));
  ASSERT_TRUE(shown.is_ok());
  EXPECT_EQ(styles_of(shown.value()), std::vector<std::string>{"Set(heading.level: 1)"});
}

// Takes the matched content and answers a string.
SourceResult<Value> shout(Engine&, Context&, Args& args) {
  // A missing or wrongly typed argument returns the error from here.
  Content matched = RUNEL_TRY(args.expect_positional<Content>("content"));
  return Value(Str(matched.is<testing::NumElem>() ? "shown" : "other"));
}

TEST(Recipe, FunctionResultsShowAsContentWithTheRecipesSpan) {
  EngineFixture f;
  NativeFuncData record = test_support::bare_native("shout", shout);
  Span show = Span::from_raw(4343);
  Recipe recipe(std::nullopt, Transformation(Func::native(record)), show);
  auto shown = recipe.apply(f.engine, f.context, num(1));
  ASSERT_TRUE(shown.is_ok()) << shown.error()[0].message.view();
  // The function answered with a string, and the recipe turned it into text content before setting
  // the span.
  EXPECT_EQ(Value(shown.value()).repr().view(), "[shown]");
  EXPECT_EQ(shown.value().span(), show);
}

TEST(Styled, RecipesWithSelectorGoInFront) {
  EngineFixture f;
  Content styled = num(1).styled_with_map(Styles::from(level(kHeading, 1)));
  Recipe recipe(Selector::elem(kList, std::nullopt), Transformation(num(9)), Span::detached());
  // A recipe with a selector is stored and not run. It joins the existing wrapper as the outermost
  // entry, ready to match list elements inside.
  auto result = std::move(styled).styled_with_recipe(f.engine, f.context, std::move(recipe));
  ASSERT_TRUE(result.is_ok());
  EXPECT_EQ(styles_of(result.value()), (std::vector<std::string>{"Show(list, NumElem { n: 9 })", "Set(heading.level: 1)"}));
}

TEST(Fold, OptionalValuesFoldOnlyWhenBothArePresent) {
  using Shared = std::optional<Arc<Stroke>>;
  auto fold = [](Arc<Stroke> inner, Arc<Stroke> outer) { return Stroke::fold_shared(inner, outer); };
  // One stroke sets only the thickness and the other only the paint, so a merged result must show
  // a part from each.
  Stroke thin;
  thin.thickness = Smart<Length>::custom(Length(Abs::pt(1)));
  Stroke red;
  red.paint = Smart<Paint>::custom(Paint(Color(ColorSpace::Srgb, {1.0f, 0.0f, 0.0f, 1.0f})));
  Arc<Stroke> outer = Arc<Stroke>::make(red);

  // An absent inner value stays absent; the outer one does not fill it in.
  EXPECT_FALSE(fold_option(Shared(), Shared(outer), fold).has_value());
  Arc<Stroke> inner = Arc<Stroke>::make(thin);
  Shared alone = fold_option(Shared(inner), Shared(), fold);
  ASSERT_TRUE(alone.has_value());
  // With nothing to fold onto, the same shared stroke comes back and no new one is made.
  EXPECT_TRUE(alone->ptr_eq(inner));

  Shared both = fold_option(Shared(inner), Shared(outer), fold);
  ASSERT_TRUE(both.has_value());
  // A real merge produces a new stroke, so the inner one, which others may hold, is not changed.
  EXPECT_FALSE(both->ptr_eq(inner));
  EXPECT_EQ((*both)->thickness, thin.thickness);
  EXPECT_EQ((*both)->paint, red.paint);
}

TEST(Fold, AutomaticValuesFoldOnlyWhenBothAreCustom) {
  auto fold = [](Stroke inner, Stroke outer) { return std::move(inner).fold(std::move(outer)); };
  // Handles the optional inside the automatic value: the outer call first settles automatic
  // against custom, and this one then settles none against present.
  auto fold_none = [&](std::optional<Stroke> inner, std::optional<Stroke> outer) {
    return fold_option(std::move(inner), std::move(outer), fold);
  };
  Stroke thin;
  thin.thickness = Smart<Length>::custom(Length(Abs::pt(1)));
  Stroke red;
  red.paint = Smart<Paint>::custom(Paint(Color(ColorSpace::Srgb, {1.0f, 0.0f, 0.0f, 1.0f})));
  using S = Smart<Stroke>;

  EXPECT_EQ(fold_smart(S::custom(thin), S(), fold), S::custom(thin));
  // An automatic inner value stays automatic even below a custom outer one, much as an absent
  // optional does.
  EXPECT_TRUE(fold_smart(S(), S::custom(red), fold).is_auto());
  Stroke both = fold_smart(S::custom(thin), S::custom(red), fold).custom_value();
  EXPECT_EQ(both.thickness, thin.thickness);
  EXPECT_EQ(both.paint, red.paint);

  // With none between: an inner none stays none, an outer none leaves the inner stroke alone.
  using SO = Smart<std::optional<Stroke>>;
  SO none = SO::custom(std::nullopt);
  EXPECT_EQ(fold_smart(none, SO::custom(red), fold_none), none);
  EXPECT_EQ(fold_smart(SO::custom(thin), none, fold_none), SO::custom(thin));
  EXPECT_EQ(fold_smart(SO::custom(thin), SO::custom(red), fold_none).custom_value()->paint, red.paint);
}

}  // namespace styles_test
}  // namespace runel
