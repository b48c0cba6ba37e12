// Value hashing: the exact byte stream each kind and each library type feeds, the keys that must
// differ or agree, and that every hasher sees the same bytes at any nesting depth.
#include "runel/library/foundations/value_hash.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/closure.h"
#include "runel/library/foundations/datetime.h"
#include "runel/library/foundations/decimal.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/duration.h"
#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/label.h"
#include "runel/library/foundations/location.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/value.h"
#include "runel/library/foundations/version.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/layout/corners.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/ratio.h"
#include "runel/library/layout/rel.h"
#include "runel/library/layout/sides.h"
#include "runel/library/visualize/color.h"
#include "runel/library/visualize/gradient.h"
#include "runel/library/visualize/paint.h"
#include "runel/library/visualize/stroke.h"
#include "runel/syntax/parser.h"
#include "runel/syntax/syntax_kind.h"
#include "runel/syntax/syntax_node.h"

#include "native_call.h"

namespace runel {
namespace value_hash_test {

// A generic hasher that keeps every byte it is fed, in the encodings of the stable hasher.
class RecordingHasher final : public DynHasher {
 public:
  // Public so that the helpers below can move the recorded stream out once hashing is done.
  std::vector<uint8_t> bytes;

  // A fixed value, because the tests read `bytes` and take no digest from this class.
  uint64_t finish() const override { return 0; }
  // Raw bytes go in as they are, without a length. A caller that needs a boundary has to write one
  // itself.
  void write(std::span<const uint8_t> data) override { bytes.insert(bytes.end(), data.begin(), data.end()); }
  void write_u8(uint8_t v) override { le(v); }
  void write_u16(uint16_t v) override { le(v); }
  void write_u32(uint32_t v) override { le(v); }
  void write_u64(uint64_t v) override { le(v); }
  // The low 64 bits come first, so the sixteen bytes as a whole are little-endian.
  void write_u128(u128 v) override {
    le(static_cast<uint64_t>(v));
    le(static_cast<uint64_t>(v >> 64));
  }
  void write_usize(uint64_t v) override { le(v); }
  // Signed values are cast to the unsigned type of the same width, which keeps their bits and byte
  // count: -2 becomes the single byte 0xFE.
  void write_i8(int8_t v) override { le(static_cast<uint8_t>(v)); }
  void write_i16(int16_t v) override { le(static_cast<uint16_t>(v)); }
  void write_i32(int32_t v) override { le(static_cast<uint32_t>(v)); }
  void write_i64(int64_t v) override { le(static_cast<uint64_t>(v)); }
  void write_i128(i128 v) override { write_u128(static_cast<u128>(v)); }
  void write_isize(int64_t v) override { le(static_cast<uint64_t>(v)); }
  // A count always takes eight bytes, the same as `write_u64`, so the expected streams can spell
  // it as a plain word.
  void write_length_prefix(size_t count) override { le(static_cast<uint64_t>(count)); }
  // The closing 0xFF marks where the text ends. That byte does not occur in UTF-8, so "ab"
  // followed by "" gives 61 62 FF FF, while "a" followed by "b" gives 61 FF 62 FF.
  void write_str(std::string_view text) override {
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0xFF);
  }

 private:
  // Appends the lowest byte first, whatever the machine's own byte order: the 16-bit value 0x0102
  // becomes 02 01.
  template <class U>
  void le(U v) {
    for (size_t i = 0; i < sizeof(U); i++) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
};

// The expected stream, built piece by piece.
struct Stream {
  std::vector<uint8_t> bytes;

  // The argument's type decides how many bytes are appended, so callers must name it:
  // `uint32_t{1}` adds four bytes and `uint8_t{1}` adds one. Returning the stream itself lets
  // calls be chained in feeding order.
  template <class U>
  Stream& le(U v) {
    for (size_t i = 0; i < sizeof(U); i++) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  // The parameter type widens plain integer literals to eight bytes, which is the size of kind
  // words, counts, flags and addresses in the streams below.
  Stream& word(uint64_t v) { return le(v); }
  // Uses the bit pattern, not the numeric value, so the sign of zero and the payload of a NaN stay
  // visible.
  Stream& f64(double v) { return le(std::bit_cast<uint64_t>(v)); }
  Stream& u128_(u128 v) { return le(static_cast<uint64_t>(v)).le(static_cast<uint64_t>(v >> 64)); }
  // Must match `RecordingHasher::write_str`, terminator included. An empty string therefore still
  // adds one byte.
  Stream& str(std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0xFF);
    return *this;
  }
};

std::vector<uint8_t> recorded(const Value& v) {
  RecordingHasher h;
  v.hash(h);
  // The explicit move is needed because a member of a local object is not moved implicitly on
  // return.
  return std::move(h.bytes);
}

// The bytes any of the library type hashes feeds through the generic interface.
template <class F>
std::vector<uint8_t> recorded_with(F&& hash) {
  RecordingHasher h;
  hash(static_cast<DynHasher&>(h));
  return std::move(h.bytes);
}

// The 128-bit key from the stable hasher directly, the path that the other helpers are compared
// with.
u128 key(const Value& v) {
  StableHasher h;
  v.hash(h);
  return h.finish128();
}

// The key through the generic interface, forwarded to a stable hasher.
u128 dyn_key(const Value& v) {
  StableHasher inner;
  DynStableHasher h(inner);
  v.hash(h);
  // The digest is read from `inner`, which received the bytes that the wrapper passed on.
  return inner.finish128();
}

// Feeds the whole stream in a single write. Comparing the result with `key` therefore also
// requires that the digest does not depend on how the bytes are split between calls.
u128 key_of_bytes(const std::vector<uint8_t>& bytes) {
  StableHasher h;
  h.write(bytes.data(), bytes.size());
  return h.finish128();
}

NativeFuncData native(std::string_view name) { return test_support::bare_native(name); }

// Two records with equal contents at different addresses. A native function feeds its record's
// address, so these two must give different keys, and both must stay in place while functions
// refer to them.
const NativeFuncData kMin = native("min");
const NativeFuncData kOtherMin = native("min");

// Three different spans for an argument, its value and the call. If a hash fed them in another
// order or left one out, the recorded bytes would change.
const Span kAt = Span::from_raw(0x0001'0000'0000'0042);
const Span kValueAt = Span::from_raw(0x0001'0000'0000'0043);
const Span kCallAt = Span::from_raw(0x0001'0000'0000'0044);

uint64_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Entries are inserted in list order, and that order is part of the dictionary's stream.
Dict dict_of(std::vector<std::pair<const char*, Value>> entries) {
  Dict dict;
  for (auto& [name, value] : entries) dict.insert(Str(name), std::move(value));
  return dict;
}

// Gives the call, the argument and the value each their own span. Without a name the argument is
// positional, which the stream shows as a zero word in place of a one and the name.
Args one_arg(std::optional<const char*> name, Value value) {
  std::optional<Str> arg_name;
  if (name) arg_name = Str(*name);
  return Args(kCallAt, SharedVec<Arg>{Arg{arg_name, Spanned<Value>(std::move(value), kValueAt), kAt}});
}

// Searches depth first and looks at the node itself before its children, so the outermost closure
// on the first matching branch is returned. A tree without one gives no value.
std::optional<SyntaxNode> find_closure(const SyntaxNode& node) {
  if (node.kind() == SyntaxKind::Closure) return node;
  for (const SyntaxNode& child : node.children()) {
    if (std::optional<SyntaxNode> found = find_closure(child)) return found;
  }
  return std::nullopt;
}

TEST(ValueHashTest, ArrayOfOneAndAFeedsTheExampleBytes) {
  Value v(Array{Value(1), Value::str("a")});
  // Array kind 23 and count 2, then integer kind 3 with its value 1, then string kind 15 with its
  // text. Five words make 40 bytes, and the letter with its terminator adds 2, hence 42.
  std::vector<uint8_t> expected = Stream().word(23).word(2).word(3).word(1).word(15).str("a").bytes;
  ASSERT_EQ(expected.size(), 42u);
  EXPECT_EQ(recorded(v), expected);
  EXPECT_EQ(key(v), key_of_bytes(expected));
  EXPECT_EQ(dyn_key(v), key_of_bytes(expected));
}

TEST(ValueHashTest, EachKindFeedsItsStream) {
  // Kept as coefficient 150 and scale 2 with the trailing zero, so both numbers appear in the
  // stream.
  Decimal d150 = Decimal::parse("-1.50").release_value();
  Bytes bytes(std::vector<uint8_t>{1, 2, 3});
  Label label = Label::from_name("intro");
  // This function carries a span of its own, while the pre-applied one below is built without one
  // and feeds the detached span.
  Func min = Func::native(kMin, kAt);
  Func with = Func::native(kMin).with(one_arg("x", Value(true)));
  struct Case {
    const char* name;
    Value value;
    std::vector<uint8_t> expected;
  };
  // Dates pack the year above nine bits for the day of the year: 9 March 2024 is day 31 + 29 + 9 =
  // 69. Times pack the hour from bit 48, the minute from bit 40, the second from bit 32 and the
  // nanoseconds below. A decimal feeds a byte count of 16, a word with the sign in the top bit and
  // the scale from bit 16, then the coefficient in three 32-bit parts, lowest first. In the
  // pre-applied function, the inner one follows without repeating kind word 25, and the outer span
  // comes last.
  Case cases[] = {
      {"none", Value::none(), Stream().word(0).bytes},
      {"auto", Value::auto_(), Stream().word(1).bytes},
      {"bool", Value(true), Stream().word(2).le(uint8_t{1}).bytes},
      {"int", Value(-2), Stream().word(3).le(static_cast<uint64_t>(-2)).bytes},
      {"float", Value(1.5), Stream().word(4).f64(1.5).bytes},
      {"length", Value(Length{Abs::pt(2.0), Em(3.0)}),
       Stream().word(5).f64(Abs::pt(2.0).to_raw()).f64(3.0).bytes},
      {"ratio", Value(Ratio(0.5)), Stream().word(7).f64(0.5).bytes},
      {"relative", Value(Rel<Length>{Ratio(0.25), Length{Abs::pt(1.0), Em(2.0)}}),
       Stream().word(8).f64(0.25).f64(Abs::pt(1.0).to_raw()).f64(2.0).bytes},
      {"version", Value(Version{1, 2}), Stream().word(14).word(2).le(uint32_t{1}).le(uint32_t{2}).bytes},
      {"empty str", Value::str(""), Stream().word(15).str("").bytes},
      {"bytes", Value(bytes), Stream().word(16).u128_(hash128(std::span<const uint8_t>(bytes.as_slice()))).bytes},
      {"label", Value(label), Stream().word(17).le(label.name().raw()).bytes},
      {"date", Value(Datetime::date(Date{2024, 3, 9})), Stream().word(18).word(0).le(uint32_t{(2024u << 9) | 69u}).bytes},
      {"time", Value(Datetime::time(Time{13, 4, 5, 7})),
       Stream().word(18).word(1).le(uint64_t{(13ull << 48) | (4ull << 40) | (5ull << 32) | 7u}).bytes},
      {"date and time", Value(Datetime::datetime(Date{1, 12, 31}, Time{13, 4, 5})),
       Stream().word(18).word(2).le(uint32_t{(1u << 9) | 365u}).le(uint64_t{(13ull << 48) | (4ull << 40) | (5ull << 32)}).bytes},
      {"decimal", Value(d150),
       Stream().word(19).word(16).le(uint32_t{0x8000'0000u | (2u << 16)}).le(uint32_t{150}).le(uint32_t{0}).le(uint32_t{0}).bytes},
      {"duration", Value(Duration{-3, -7}), Stream().word(20).le(static_cast<uint64_t>(-3)).le(static_cast<uint32_t>(-7)).bytes},
      {"dictionary", Value(dict_of({{"k", Value::none()}})), Stream().word(24).word(1).str("k").word(0).bytes},
      {"native function", Value(min), Stream().word(25).word(0).word(address(&kMin)).word(kAt.raw()).bytes},
      {"pre-applied function", Value(with),
       Stream()
           .word(25)
           .word(4)
           .word(0).word(address(&kMin))
           .word(Span::detached().raw()).word(kCallAt.raw()).word(1)
           .word(kAt.raw()).word(1).str("x").word(2).le(uint8_t{1}).word(kValueAt.raw())
           .word(Span::detached().raw())
           .bytes},
      {"arguments", Value(one_arg(std::nullopt, Value(1))),
       Stream().word(26).word(kCallAt.raw()).word(1).word(kAt.raw()).word(0).word(3).word(1).word(kValueAt.raw()).bytes},
      {"type", Value(Type::of_kind(ValueKind::Int)), Stream().word(27).word(address(&Type::of_kind(ValueKind::Int).data())).bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The byte comparison shows where a stream went wrong, and the key comparison confirms that
    // the stable hasher received the same bytes.
    EXPECT_EQ(recorded(c.value), c.expected);
    EXPECT_EQ(key(c.value), key_of_bytes(c.expected));
  }
}

TEST(ValueHashTest, SpotColoursFeedTheirColorantName) {
  ProcessColor fallback = ProcessColor::rgb(1, 0, 0);
  // Recorded from the colour itself, so this test depends only on where the fallback stands in the
  // stream, not on how it is encoded.
  std::vector<uint8_t> fallback_bytes = recorded_with([&](DynHasher& h) { fallback.hash(h); });
  // Takes the head by value, so appending the fallback leaves the case's own stream unchanged.
  auto with_fallback = [&](Stream s) {
    s.bytes.insert(s.bytes.end(), fallback_bytes.begin(), fallback_bytes.end());
    return s;
  };
  struct Case {
    const char* name;
    SpotColorantName colorant;
    Stream head;
  };
  // After the value's kind word 10 and the 1 for a spot colour comes a word telling whether there
  // is a name. If so, another word separates a custom name, which is followed by its text, from
  // "all", which has none.
  Case cases[] = {
      {"custom", SpotColorantName::custom(SharedString("pink")), Stream().word(10).word(1).word(1).word(1).str("pink")},
      {"all", SpotColorantName::all(), Stream().word(10).word(1).word(1).word(0)},
      {"no name", SpotColorantName::none(), Stream().word(10).word(1).word(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Color color = SpotColorant{c.colorant, fallback}.tint(0.5).value();
    // The whole order is head, fallback colour and finally the tint as eight bytes.
    EXPECT_EQ(recorded(Value(color)), with_fallback(c.head).f64(0.5).bytes);
  }
}

TEST(ValueHashTest, KeysThatMustDiffer) {
  // Built from bits because ordinary arithmetic gives no firm control over a NaN's payload. The
  // two differ only in their lowest bits.
  double nan1 = std::bit_cast<double>(uint64_t{0x7FF8'0000'0000'0001});
  double nan2 = std::bit_cast<double>(uint64_t{0x7FF8'0000'0000'0002});
  struct Case {
    const char* name;
    Value a;
    Value b;
  };
  // The kind word parts an integer 1 from a float 1.0, and an empty array from an empty
  // dictionary. Decimals differ by scale: 1.0 is coefficient 10 with scale 1, and 1.00 is 100 with
  // scale 2. The two zeros differ only in the sign bit.
  Case cases[] = {
      {"0.0 and -0.0", Value(0.0), Value(-0.0)},
      {"two NaN payloads", Value(nan1), Value(nan2)},
      {"int 1 and float 1.0", Value(1), Value(1.0)},
      {"decimal 1.0 and 1.00", Value(Decimal::parse("1.0").release_value()), Value(Decimal::parse("1.00").release_value())},
      {"insertion order", Value(dict_of({{"a", Value(1)}, {"b", Value(2)}})),
       Value(dict_of({{"b", Value(2)}, {"a", Value(1)}}))},
      {"empty array and dictionary", Value(Array{}), Value(Dict())},
      {"empty array and arguments", Value(Array{}), Value(Args(Span::detached()))},
      {"none and auto", Value::none(), Value::auto_()},
      {"text boundaries", Value(Array{Value::str("ab"), Value::str("")}), Value(Array{Value::str("a"), Value::str("b")})},
      {"native records of one name", Value(Func::native(kMin)), Value(Func::native(kOtherMin))},
      {"function spans", Value(Func::native(kMin)), Value(Func::native(kMin, kAt))},
      {"plain and table symbol", Value(Symbol::plain("a")), Value(Symbol::single(SharedString("a")))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(key(c.a), key(c.b));
  }
  // Equal in the language, all the same.
  EXPECT_EQ(Value(0.0), Value(-0.0));
  // Language equality therefore does not imply equal keys, and a lookup by key must not be taken
  // for a comparison with ==.
  EXPECT_EQ(Value(1), Value(1.0));
}

TEST(ValueHashTest, EqualContentsGiveEqualKeys) {
  // Each call builds a new scope and a new module record, so equal keys cannot come from a shared
  // address.
  auto module = [] {
    Scope scope;
    scope.bind(SharedString("x"), Binding(Value(1), kAt));
    return Value(Module::new_(SharedString("m"), std::move(scope)));
  };
  Value dict(dict_of({{"a", Value(1)}, {"b", Value::str("t")}}));
  // Hashing the same value twice shows that the first pass leaves nothing behind that changes the
  // second.
  EXPECT_EQ(key(dict), key(dict));
  EXPECT_EQ(key(dict), key(Value(dict_of({{"a", Value(1)}, {"b", Value::str("t")}}))));
  // A module is its scope and content, not its record.
  EXPECT_EQ(key(module()), key(module()));

  // The second key reuses the buffer already hashed, and the third comes from a separate buffer
  // with the same contents. A stored hash and a newly computed one must agree.
  Bytes bytes = Bytes::from_string("data");
  u128 first = key(Value(bytes));
  EXPECT_EQ(key(Value(bytes)), first);
  EXPECT_EQ(key(Value(Bytes::from_string("data"))), first);
}

TEST(ValueHashTest, ClosureHashIsCachedInItsRecord) {
  std::optional<SyntaxNode> node = find_closure(parse_code("(x, y: 2) => x + y"));
  ASSERT_TRUE(node);
  // The closure is built directly from the parsed node, with the value 2 supplied as the default
  // for `y`.
  Func f = Func::from(Closure{ClosureNode{ClosureNode::Kind::Closure, *node}, {Value(2)}});
  // Zero stands for a hash that has not been computed yet. It is checked before any hashing, since
  // the first `key` call fills it in.
  ASSERT_EQ(f.closure()->hash.load(), 0u);
  u128 first = key(Value(f));
  u128 cached = f.closure()->hash.load();
  EXPECT_NE(cached, 0u);
  EXPECT_EQ(key(Value(f)), first);
  // The stream holds the function kind 25, the closure word 2, the stored 128-bit hash and the
  // function's span. The syntax and the defaults reach the key only through that stored hash.
  EXPECT_EQ(recorded(Value(f)), Stream().word(25).word(2).u128_(cached).word(Span::detached().raw()).bytes);

  // The same syntax node with another default, so the difference in keys can come only from the
  // captured values.
  Func other = Func::from(Closure{ClosureNode{ClosureNode::Kind::Closure, *node}, {Value(3)}});
  EXPECT_NE(key(Value(other)), first);
}

// The stable hasher, the generic interface forwarding to one, and a generic hasher that keeps the
// bytes all see one stream.
TEST(ValueHashTest, EveryHasherSeesOneStream) {
  Scope scope;
  scope.bind(SharedString("f"), Binding(Value(Func::native(kMin)), kAt));
  // Only the paint and the thickness are set. The other settings stay automatic, so both forms
  // pass through each hasher.
  Stroke stroke(Smart<Paint>::custom(Paint(Color(ProcessColor::rgb(1, 0, 0)))), Smart<Length>::custom(Length{Abs::pt(2.0), Em(0.0)}));
  // The list mixes nested collections, arguments, functions and a dynamic value, so that their
  // different hash paths are all walked. `scope` and `stroke` are moved into their entries and
  // must not be used afterwards.
  Value values[] = {
      Value(Array{Value(1.5), Value(dict_of({{"k", Value(Array{})}})), Value(Version{3})}),
      Value(one_arg("n", Value(Array{Value::str("x"), Value(Func::native(kMin).with(one_arg(std::nullopt, Value(2))))}))),
      Value(Module::new_(SharedString("m"), std::move(scope))),
      Value(Symbol::single(SharedString("b"))),
      Value(Color(ProcessColor::luma(0.5f))),
      Value(Gradient(Gradient::Kind::Radial)),
      Value(Array{std::move(stroke).into_value()}),
  };
  for (const Value& v : values) {
    SCOPED_TRACE(v.debug());
    // The recorded bytes serve as the reference, so this test compares hashers without fixing the
    // encoding. The exact encodings are pinned by the other tests.
    u128 expected = key_of_bytes(recorded(v));
    EXPECT_EQ(key(v), expected);
    EXPECT_EQ(dyn_key(v), expected);
  }
}

// Content in every header shape (label, location, lifecycle bits past the inline word) feeds the
// same stream through the stable hasher's batched path as through the generic interface.
TEST(ValueHashTest, ContentHeadersFeedOneStream) {
  Content plain = TextElem::packed(SharedString("a"));
  // Works on a copy, so `plain` keeps its bare header. The location fills both 64-bit halves: 7 <<
  // 70 lies wholly in the upper half and 5 in the lower, so a dropped half would change the
  // stream.
  Content marked = Content(plain).labelled(Label::from_name("intro")).located(Location((u128{7} << 70) | 5));
  marked.mark_prepared();
  // An index of 70 does not fit into a single 64-bit word, which forces the lifecycle bits out of
  // the inline one.
  Content guarded = Content(marked).guarded(70);
  Content spanned = plain;
  // Sets the span on this handle only. `plain`, from which it was copied, keeps its own.
  spanned.set_span(kCallAt);
  for (const Content& content : {plain, marked, guarded, spanned}) {
    SCOPED_TRACE(content.debug());
    Value v(content);
    u128 expected = key_of_bytes(recorded(v));
    EXPECT_EQ(key(v), expected);
    EXPECT_EQ(dyn_key(v), expected);
  }
}

// Each header part that content may carry tells it apart, alone or together, whichever words the
// others leave out: a label, a location, inline and outer lifecycle bits, the handle's span.
TEST(ValueHashTest, ContentHeaderPartsKeyApart) {
  Content plain = TextElem::packed(SharedString("a"));
  Label intro = Label::from_name("intro");
  // A location whose low word is the label's name: only the header's part word tells them apart.
  Location location(u128{intro.name().raw()});
  Content prepared = plain;
  prepared.mark_prepared();
  Content spanned = plain;
  spanned.set_span(kCallAt);
  // Every entry differs from each other one in at least one header part, except the last, which
  // differs in its text. Guard 70 appears with and without the prepared mark, so inline and outer
  // bits are tested both apart and together.
  Content contents[] = {
      plain,
      Content(plain).labelled(intro),
      Content(plain).labelled(Label::from_name("other")),
      Content(plain).located(location),
      Content(plain).labelled(intro).located(location),
      prepared,
      Content(plain).guarded(3),
      Content(plain).guarded(70),
      Content(prepared).guarded(70),
      spanned,
      TextElem::packed(SharedString("b")),
  };
  // Starting the inner loop at i + 1 visits each pair once and never compares an entry with
  // itself: 11 entries give 55 pairs.
  for (size_t i = 0; i < std::size(contents); i++) {
    for (size_t j = i + 1; j < std::size(contents); j++) {
      SCOPED_TRACE(std::to_string(i) + " and " + std::to_string(j));
      EXPECT_NE(key(Value(contents[i])), key(Value(contents[j])));
    }
  }
  // Two copies labelled separately still agree, so the differences above come from the contents
  // and not from the identity of the objects.
  EXPECT_EQ(key(Value(Content(plain).labelled(intro))), key(Value(Content(plain).labelled(intro))));
}

// Values nested far deeper than the call stack could follow, alternating arrays, dictionaries and
// arguments. Every level is kept in `levels` and released from the outside in, so that releasing
// the nest does not recurse either.
TEST(ValueHashTest, DeepNestingNeedsNoStack) {
  constexpr size_t kDepth = 100'000;
  std::vector<Value> levels;
  levels.reserve(kDepth + 1);
  levels.push_back(Value::none());
  // The remainder picks the container, so levels repeat as array, dictionary, arguments from the
  // inside out. Since 100,000 = 3 * 33,333 + 1, the outermost level is one more array.
  for (size_t i = 0; i < kDepth; i++) {
    const Value& inner = levels.back();
    switch (i % 3) {
      case 0: levels.push_back(Value(Array{inner})); break;
      case 1: levels.push_back(Value(dict_of({{"k", inner}}))); break;
      default: levels.push_back(Value(one_arg(std::nullopt, inner))); break;
    }
  }
  std::vector<uint8_t> bytes = recorded(levels.back());
  // Array: kind, count (16). Dictionary: kind, count, "k" 0xFF (18). Arguments: kind, call span,
  // count, argument span, name flag, then after the value its span (48). The innermost none: 8.
  size_t per_three = 16 + 18 + 48;
  // The full groups give 33,333 * 82 = 2,733,306 bytes. The extra outer array adds 16 and the
  // innermost none 8, for 2,733,330. Another depth with a different remainder by three would need
  // another last term.
  EXPECT_EQ(bytes.size(), kDepth / 3 * per_three + 16 + 8);
  EXPECT_EQ(key(levels.back()), key_of_bytes(bytes));
  while (!levels.empty()) levels.pop_back();

  // Pre-applied functions nest through the function inside them, not through a collection, so they
  // need a deep case of their own. The vector holds every link, and popping from the back releases
  // one link at a time.
  std::vector<Func> chain{Func::native(kMin)};
  for (size_t i = 0; i < kDepth; i++) chain.push_back(chain.back().with(Args(kCallAt)));
  EXPECT_EQ(key(Value(chain.back())), key_of_bytes(recorded(Value(chain.back()))));
  while (!chain.empty()) chain.pop_back();
}


// A payload over bytes the test owns, so that the test can tell whether they are read again.
class BorrowedPayload final : public BytesPayload {
 public:
  // Keeps a reference, not a copy, so the vector must outlive every buffer built on this payload.
  explicit BorrowedPayload(std::vector<uint8_t>& data) : m_data(data) {}
  u128 type_id() const override { return 1; }
  // Points at the vector's present contents, so a later change to it would be seen by a new walk.
  std::span<const uint8_t> as_bytes() const override { return m_data; }
  std::optional<std::string_view> as_text() const override { return std::nullopt; }

 private:
  std::vector<uint8_t>& m_data;
};

TEST(ValueHashTest, BytesAreWalkedOnce) {
  std::vector<uint8_t> data(1000, 7);
  // Declared after `data`, so the buffer is destroyed before the bytes it borrows.
  Bytes bytes = Bytes::from_payload(std::make_unique<BorrowedPayload>(data));
  // This first call walks the bytes and leaves their hash in the buffer. It has to come before the
  // change below, or there would be no stored hash to test.
  u128 first = key(Value(bytes));
  // Whatever the size, the value feeds its kind and the 16 cached bytes, the first time included.
  EXPECT_EQ(recorded(Value(bytes)).size(), 24u);
  // The bytes change behind the buffer's back: a walk would see it, the cached hash does not.
  data[500] = 8;
  EXPECT_EQ(key(Value(bytes)), first);
  // A new buffer copied from the changed bytes gets another key, which proves that the change is
  // one a walk would notice.
  EXPECT_NE(key(Value(Bytes(std::vector<uint8_t>(data)))), first);
}

// The colour's own stream, without the kind word that a value puts in front.
std::vector<uint8_t> color_bytes(const Color& color) {
  return recorded_with([&](DynHasher& h) { color.hash(h); });
}

TEST(ValueHashTest, GradientFeedsItsRecord) {
  Color red = ProcessColor::rgb(1, 0, 0);
  Color blue = ProcessColor::rgb(0, 0, 1);
  // Every setting is given explicitly, so no default of the type can affect the expected bytes.
  LinearGradient linear{
      .stops = {{red, Ratio(0.0)}, {blue, Ratio(1.0)}},
      .angle = Angle::rad(0.5),
      .space = ColorSpace::Srgb,
      .relative = RelativeTo::Parent,
      .anti_alias = false,
  };
  Stream expected;
  // The value's kind word 11, the word 0 for a linear gradient and the number of stops.
  expected.word(11).word(0).word(2);
  for (const auto& [color, offset] : linear.stops) {
    std::vector<uint8_t> c = color_bytes(color);
    expected.bytes.insert(expected.bytes.end(), c.begin(), c.end());
    expected.f64(offset.get());
  }
  // The angle comes first, then two words for the process colour space, a one and another one for
  // the placement that is set to the parent, and a single zero byte for anti-aliasing.
  expected.f64(0.5).word(0).word(static_cast<uint64_t>(ProcessColorSpace::Srgb)).word(1).word(1).le(uint8_t{0});
  Value v{Gradient(linear)};
  EXPECT_EQ(recorded(v), expected.bytes);
  EXPECT_EQ(key(v), key_of_bytes(expected.bytes));

  // Each kind's geometry and every setting reaches the key.
  LinearGradient automatic = linear;
  automatic.relative = std::nullopt;
  LinearGradient smooth = linear;
  smooth.anti_alias = true;
  // The first two differ from `linear` in exactly one setting each. The other three are default
  // gradients, one of each kind.
  Value others[] = {Value(Gradient(automatic)), Value(Gradient(smooth)), Value(Gradient(Gradient::Kind::Linear)),
                    Value(Gradient(Gradient::Kind::Radial)), Value(Gradient(Gradient::Kind::Conic))};
  for (const Value& other : others) {
    SCOPED_TRACE(other.debug());
    EXPECT_NE(key(other), key(v));
  }
  // The numbers between the stops and the colour space: one for linear, six for radial, three for
  // conic. Around them: the value's and the gradient's kind, the stop count, the stops, a process
  // space (two words), an automatic placement (one word) and the anti-aliasing byte.
  auto geometry_size = [](Gradient::Kind kind) {
    // A default gradient must have a process colour space and an automatic placement, since the
    // subtraction below assumes the sizes of exactly those forms.
    Gradient g(kind);
    size_t stops = 0;
    // Each stop takes its colour's bytes plus eight for the offset. Colours are measured, so their
    // encoding may have any length.
    for (const auto& stop : g.stops()) stops += color_bytes(stop.first).size() + 8;
    return recorded(Value(g)).size() - 8 - 8 - 8 - stops - 16 - 8 - 1;
  };
  // Every number takes eight bytes, so one, six and three numbers give 8, 48 and 24.
  EXPECT_EQ(geometry_size(Gradient::Kind::Linear), 8u);
  EXPECT_EQ(geometry_size(Gradient::Kind::Radial), 48u);
  EXPECT_EQ(geometry_size(Gradient::Kind::Conic), 24u);
}

TEST(ValueHashTest, PaintsAndStrokesFeedTheirSettings) {
  Color red = ProcessColor::rgb(1, 0, 0);
  std::vector<uint8_t> red_bytes = color_bytes(red);
  // Both parts of the length are non-zero and different, so a swapped or missing part would show
  // in the bytes.
  Length two{Abs::pt(2.0), Em(0.5)};

  // Starts with every setting automatic. Paint, cap and dash are then set, and the rest feed a
  // single zero word each.
  Stroke stroke;
  stroke.paint = Smart<Paint>::custom(Paint(red));
  stroke.cap = Smart<LineCap>::custom(LineCap::Round);
  stroke.dash = Smart<std::optional<DashPattern<>>>::custom(
      DashPattern<>{{DashLength<Length>::line_width(), DashLength<Length>::length(two)}, Length{}});
  Stream expected;
  // The 1 says that the paint is set, and the 0 that follows is the word for a solid colour.
  expected.word(1).word(0);
  expected.bytes.insert(expected.bytes.end(), red_bytes.begin(), red_bytes.end());
  expected.word(0)                                 // thickness: automatic
      .word(1).word(static_cast<uint64_t>(LineCap::Round))
      .word(0)                                     // join: automatic
      .word(1).word(1).word(2)                     // a dash pattern of two entries
      .word(0)                                     // the thickness marker
      .word(1).f64(two.abs.to_raw()).f64(0.5)     // a length
      .f64(0.0).f64(0.0)                           // the phase
      .word(0);                                    // miter limit: automatic
  EXPECT_EQ(recorded_with([&](DynHasher& h) { hash_stroke(h, stroke); }), expected.bytes);
  // The plain helper must give the same key as the stream recorded through the generic interface.
  EXPECT_EQ(hash128(stroke), key_of_bytes(expected.bytes));

  // In a value, the stroke follows its kind and type identity, whichever hasher is used.
  Value v = Stroke(stroke).into_value();
  Stream in_value;
  // Kind word 29 is followed by the dynamic type's identity as one 64-bit word. It is read from
  // the value itself, so the test does not fix its number.
  in_value.word(29).le(static_cast<uint64_t>(v.as<DynValue>().type_id()));
  in_value.bytes.insert(in_value.bytes.end(), expected.bytes.begin(), expected.bytes.end());
  EXPECT_EQ(recorded(v), in_value.bytes);
  EXPECT_EQ(key(v), key_of_bytes(in_value.bytes));

  // Explicitly no dash differs from an automatic dash.
  Stroke solid = stroke;
  // Here the setting is custom but holds no pattern, which is a state apart from the automatic one
  // below.
  solid.dash = Smart<std::optional<DashPattern<>>>::custom(std::nullopt);
  Stroke inherit = stroke;
  inherit.dash = Smart<std::optional<DashPattern<>>>();
  EXPECT_NE(hash128(solid), hash128(inherit));

  // A paint is its kind's word and the colour.
  Stream paint;
  paint.word(0);
  paint.bytes.insert(paint.bytes.end(), red_bytes.begin(), red_bytes.end());
  EXPECT_EQ(recorded_with([&](DynHasher& h) { hash_paint(h, Paint(red)); }), paint.bytes);

  // Its settings have fixed values, so the stream lacks the leading words that tell a custom
  // setting from an automatic one: the paint begins with its kind word, and the thickness is a
  // bare number.
  FixedStroke fixed = FixedStroke::default_();
  Stream fixed_bytes;
  fixed_bytes.word(0);
  // The colour is dereferenced without a check, so this relies on the default paint being a solid
  // colour.
  std::vector<uint8_t> black = color_bytes(*fixed.paint.solid());
  fixed_bytes.bytes.insert(fixed_bytes.bytes.end(), black.begin(), black.end());
  fixed_bytes.f64(fixed.thickness.to_raw()).word(0).word(0).word(0).f64(4.0);
  EXPECT_EQ(recorded_with([&](DynHasher& h) { hash_fixed_stroke(h, fixed); }), fixed_bytes.bytes);
}

TEST(ValueHashTest, SidesFeedEachSideInOrder) {
  Rel<Length> rel{Ratio(0.25), Length{Abs::pt(1.0), Em(2.0)}};
  // Only the second side is set. Each side feeds 0 when absent, or 1 and then the ratio and both
  // parts of the length, so the place of the 1 shows the order.
  Sides<std::optional<Rel<Length>>> sides(std::nullopt, rel, std::nullopt, std::nullopt);
  EXPECT_EQ(recorded_with([&](DynHasher& h) { hash_sides(h, sides); }),
            Stream().word(0).word(1).f64(0.25).f64(Abs::pt(1.0).to_raw()).f64(2.0).word(0).word(0).bytes);
  // Here the last corner is set, so three zero words must come before its value.
  Corners<std::optional<Rel<Length>>> corners(std::nullopt, std::nullopt, std::nullopt, rel);
  EXPECT_EQ(recorded_with([&](DynHasher& h) { hash_corners(h, corners); }),
            Stream().word(0).word(0).word(0).word(1).f64(0.25).f64(Abs::pt(1.0).to_raw()).f64(2.0).bytes);

  // Unset, explicitly none, a stroke; a shared stroke feeds what a plain one does.
  Stroke stroke;
  stroke.join = Smart<LineJoin>::custom(LineJoin::Bevel);
  std::vector<uint8_t> stroke_bytes = recorded_with([&](DynHasher& h) { hash_stroke(h, stroke); });
  Stream expected;
  // The first side is unset and feeds 0. The second is set to no stroke and feeds 1 0. The third
  // feeds 1 1 and then its stroke, and the fourth is unset again.
  expected.word(0).word(1).word(0).word(1).word(1);
  expected.bytes.insert(expected.bytes.end(), stroke_bytes.begin(), stroke_bytes.end());
  expected.word(0);
  using Side = std::optional<std::optional<Stroke>>;
  Sides<Side> strokes{Side(), Side(std::optional<Stroke>()), Side(stroke), Side()};
  EXPECT_EQ(recorded_with([&](DynHasher& h) { hash_sides(h, strokes); }), expected.bytes);
  using SharedSide = std::optional<std::optional<Arc<Stroke>>>;
  // The third side holds the stroke behind a shared pointer. Expecting the same bytes as before
  // means that the pointer's address must not enter the stream.
  Sides<SharedSide> shared{SharedSide(), SharedSide(std::optional<Arc<Stroke>>()),
                           SharedSide(Arc<Stroke>::make(stroke)), SharedSide()};
  EXPECT_EQ(recorded_with([&](DynHasher& h) { hash_sides(h, shared); }), expected.bytes);
}

}  // namespace value_hash_test
}  // namespace runel
