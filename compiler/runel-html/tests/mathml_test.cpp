// MathML export of resolved equations built by hand: which attributes the converter writes where a
// renderer would infer something else, and which it leaves to the renderer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "html_library.h"
#include "mathml.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/gen/html/html.gen.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/math/ir/payloads.h"

namespace runel::mathml_test {
namespace {

// One line of XML-like text: tags with their attributes and CSS, text as it is.
std::string show(const Content& content) {
  // A sequence adds no mark of its own, so nested sequences read as one run of siblings.
  if (content.is<SequenceElem>()) {
    std::string out;
    for (const Content& child : unpack<SequenceElem>(content).children) out += show(child);
    return out;
  }
  // Styles around content are dropped from the text, so a case here cannot tell styled content
  // from plain.
  if (content.is<StyledElem>()) return show(unpack<StyledElem>(content).child);
  if (content.is<TextElem>()) return unpack<TextElem>(content).text.str();
  // Anything unexpected appears by name in brackets and makes the comparison fail visibly, where
  // it might otherwise vanish.
  if (!content.is<HtmlElem>()) return "[" + std::string(content.elem().name()) + "]";
  const HtmlElem& elem = unpack<HtmlElem>(content);
  std::string tag(elem.tag.resolve().as_str());
  std::string out = "<" + tag;
  // Reads the attributes stored on the element itself, with no style chain involved.
  if (elem.attrs) {
    for (const auto& [attr, value] : *elem.attrs) out += " " + attr.debug() + "=\"" + std::string(value.view()) + "\"";
  }
  if (elem.css && !elem.css->empty()) {
    out += " style=\"";
    for (const html::Property& p : *elem.css) out += std::string(p.name) + ": " + std::string(p.value.view()) + ";";
    out += "\"";
  }
  out += ">";
  if (elem.body && *elem.body) out += show(**elem.body);
  // Always writes the closing tag, so an empty element prints as "<mrow></mrow>".
  return out + "</" + tag + ">";
}

// All the other builders end here. Properties that are not passed keep their defaults and the
// style chain is empty, so a case states only what differs from a plain text-size item.
MathItem make(MathKind kind, MathSize size = MathSize::Text, std::optional<MathClass> class_ = std::nullopt) {
  MathComponent c{MathProperties{}, std::move(kind), StyleChain()};
  c.props.size = size;
  c.props.class_ = class_;
  return MathItem(std::move(c));
}

// The class is given by hand because no resolver runs here to derive it from the character.
MathItem glyph(std::string_view text, MathClass class_, MathSize size = MathSize::Text) {
  auto g = std::make_unique<GlyphItem>();
  g->text = SharedString(text);
  return make(std::move(g), size, class_);
}

// An italic letter, which a renderer would not change.
MathItem letter(MathSize size = MathSize::Text) { return glyph("\U0001D465", MathClass::Alphabetic, size); }

// Has no math class, unlike a glyph.
MathItem number(std::string_view text, MathSize size = MathSize::Text) {
  auto n = std::make_unique<MathNumberItem>();
  n->text = SharedString(text);
  return make(std::move(n), size);
}

// A group is always text size and has no class; a case that needs something else changes it
// through with().
MathItem group(std::vector<MathItem> items) {
  auto g = std::make_unique<MathGroupItem>();
  g->items = std::move(items);
  return make(std::move(g));
}

// The order is top, bottom, top left, bottom left, top right, bottom right, and the positional
// initializer depends on it. The resulting item is text size whatever its parts are, so a base of
// another size needs with() on the whole.
MathItem scripts(MathItem base, std::optional<MathItem> t, std::optional<MathItem> b, std::optional<MathItem> tl,
                 std::optional<MathItem> bl, std::optional<MathItem> tr, std::optional<MathItem> br) {
  return make(std::unique_ptr<MathScriptsItem>(new MathScriptsItem{std::move(base), std::move(t), std::move(b),
                                                                   std::move(tl), std::move(bl), std::move(tr),
                                                                   std::move(br)}));
}

MathItem sup(MathItem base, MathItem tr) {
  return scripts(std::move(base), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::move(tr), std::nullopt);
}

// Changes the properties of the outer item only, not of what it contains. The change is a plain
// function pointer, so the lambdas passed in cannot capture anything. The item must have a
// component, since the pointer is not checked.
MathItem with(MathItem item, void (*change)(MathProperties&)) {
  change(item.component()->props);
  return item;
}

// Cramped is what the renderer already assumes in places such as denominators and lower scripts,
// so the parts put there are marked this way to avoid an extra attribute.
MathItem cramped(MathItem item) {
  return with(std::move(item), [](MathProperties& p) { p.cramped = true; });
}

// Rows of cells of segments, each segment a letter; a display-size table, cramped inside as the
// resolver makes it.
MathItem table(std::vector<std::vector<size_t>> rows, uint8_t align, uint8_t kind) {
  // Built with new because the item has its own deleter, which make_unique would not supply.
  std::unique_ptr<MathTableItem, ItemDelete> t(new MathTableItem);
  for (const std::vector<size_t>& row : rows) {
    std::vector<std::vector<MathItem>> cells;
    // Each number is one cell and says how many segments it has: {2, 1} is a row of two cells, the
    // first split into two segments and the second left whole.
    for (size_t segments : row) {
      std::vector<MathItem> cell;
      for (size_t i = 0; i < segments; ++i) cell.push_back(cramped(letter()));
      cells.push_back(std::move(cell));
    }
    t->rows.push_back(std::move(cells));
  }
  t->align = align;
  // The kind decides how the segments and columns are marked up; the cases below use 0, 1 and 2.
  t->alternator = kind;
  return make(std::move(t), MathSize::Display);
}

struct Converted {
  std::string text;
  std::vector<std::string> warnings;
};

// Runs the converter with an engine that has neither a world nor an introspector. `block` tells it
// whether the surrounding equation is in display style, which decides what the renderer would
// infer at the top.
Converted convert(const MathItem& root, bool block) {
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, html_test::html_library().routines()};
  SourceResult<std::vector<Content>> contents = html::convert_equation(root, engine, StyleChain(), block);
  // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. After a
  // failure the text stays empty and the comparison in the test fails as well.
  EXPECT_TRUE(contents.is_ok());
  Converted out;
  if (contents.is_ok()) out.text = show(html::into_content(contents.release_value()));
  for (const CompilerDiagnostic& warning : sink.warnings()) out.warnings.push_back(warning.message.str());
  return out;
}

// What letter() gives when nothing needs to be said about it.
constexpr std::string_view kX = "<mi>\U0001D465</mi>";

// Each case pairs an item with the markup expected when the converter writes only what the
// renderer would get wrong. For example, the renderer puts a superscript at level 1: a script-size
// part fits and stays bare, while a script-script one needs scriptlevel 2. The items are built by
// functions when their turn comes.
TEST(Mathml, ItemsGetAttributesOnlyWhereTheRendererWouldDifferBlock) {
  struct Case {
    const char* name;
    MathItem (*item)();
    bool block;
    std::string expected;
  };
  const std::string x(kX);
  const Case cases[] = {
      {"a script-size script under level 1 needs no level", [] { return sup(letter(), number("2", MathSize::Script)); },
       false, "<msup>" + x + "<mn>2</mn></msup>"},
      {"a script-script one says 2", [] { return sup(letter(), number("2", MathSize::ScriptScript)); }, false,
       "<msup>" + x + "<mn scriptlevel=\"2\">2</mn></msup>"},
      {"under level 3 the renderer stops at 2",
       [] {
         // The sizes follow the nesting: text, script, script-script, and then script-script
         // again, because there is no smaller size. The fourth level therefore needs no attribute.
         MathItem inner = sup(letter(MathSize::ScriptScript), number("3", MathSize::ScriptScript));
         // sup() always makes a text-size item, so each nested one has to be set to the size of
         // the place it fills. Otherwise the converter would write a level for it.
         MathItem middle = sup(letter(MathSize::Script), with(std::move(inner), [](MathProperties& p) {
                                 p.size = MathSize::ScriptScript;
                               }));
         return sup(letter(), with(std::move(middle), [](MathProperties& p) { p.size = MathSize::Script; }));
       },
       false, "<msup>" + x + "<msup>" + x + "<msup>" + x + "<mn>3</mn></msup></msup></msup>"},
      {"display size inline", [] { return with(letter(), [](MathProperties& p) { p.size = MathSize::Display; }); },
       false, "<mi displaystyle=\"true\">\U0001D465</mi>"},
      {"text size in a block", [] { return letter(); }, true, "<mi displaystyle=\"false\">\U0001D465</mi>"},
      {"a cramped item", [] { return with(letter(), [](MathProperties& p) { p.cramped = true; }); }, false,
       "<mi style=\"math-shift: compact;\">\U0001D465</mi>"},
      {"a fraction without line in a block keeps the level",
       [] {
         // The renderer assumes a cramped denominator, so marking it as such gives no attribute.
         // In the inline case below the denominator is not cramped and gets "math-shift: normal"
         // to undo that assumption.
         MathItem denom = with(number("2"), [](MathProperties& p) { p.cramped = true; });
         MathItem frac = make(std::unique_ptr<MathFractionItem>(
             new MathFractionItem{number("1"), std::move(denom), Em(0), false}));
         // With the fraction in display size its parts stay at level 0 and text size needs no
         // attribute. Inline they would drop to level 1, which is why the next case writes
         // scriptlevel 0 on both.
         return with(std::move(frac), [](MathProperties& p) { p.size = MathSize::Display; });
       },
       true, "<mfrac linethickness=\"0\"><mn>1</mn><mn>2</mn></mfrac>"},
      {"inline its parts go a level down",
       [] { return make(std::unique_ptr<MathFractionItem>(new MathFractionItem{number("1"), number("2"), Em(0), true})); },
       false, "<mfrac><mn scriptlevel=\"0\">1</mn><mn scriptlevel=\"0\" style=\"math-shift: normal;\">2</mn></mfrac>"},
      {"a negative space before",
       [] { return with(letter(), [](MathProperties& p) { p.lspace = Em(-0.5); }); }, false,
       "<mrow><mspace width=\"-0.5em\"></mspace>" + x + "</mrow>"},
      {"a zero space before", [] { return with(letter(), [](MathProperties& p) { p.lspace = Em(0); }); }, false, x},
      {"a letter that would turn italic", [] { return glyph("x", MathClass::Alphabetic); }, false,
       "<mi mathvariant=\"normal\">x</mi>"},
      {"zero primes",
       [] {
         // A default-made item, which still gives an operator element, only without any text in
         // it.
         auto primes = std::make_unique<MathPrimesItem>();
         return make(std::move(primes));
       },
       false, "<mo form=\"postfix\" lspace=\"0em\" rspace=\"0em\"></mo>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares the whole markup, so a superfluous attribute fails just as a missing one does.
    EXPECT_EQ(convert(c.item(), c.block).text, c.expected);
  }
}

TEST(Mathml, OperatorsTakeTheirSpacingFromTheirEmbellishment) {
  // A large operator with limits inline: the scripts' spacing lands on the operator element.
  MathItem sum = scripts(glyph("\u2211", MathClass::Large), number("1", MathSize::Script),
                         cramped(number("0", MathSize::Script)), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  // The spacing is set on the scripts item as a whole, yet it is expected on the innermost
  // operator.
  sum = with(std::move(sum), [](MathProperties& p) {
    p.lspace = Em(0.1);
    p.rspace = Em(0.2);
  });
  // The lower limit is written before the upper one, although scripts() takes the upper first.
  // Turning movablelimits off keeps both above and below the sign, since inline a renderer may
  // move them to its side.
  EXPECT_EQ(convert(sum, false).text,
            "<munderover><mo form=\"prefix\" lspace=\"0.1em\" rspace=\"0.2em\" movablelimits=\"false\">\u2211</mo>"
            "<mn>0</mn><mn>1</mn></munderover>");

  // A lone infix slash always says its spacing, even the dictionary's own.
  std::vector<MathItem> items;
  // Letters on both sides make the slash infix, so no form attribute is expected on it.
  items.push_back(letter());
  items.push_back(with(glyph("/", MathClass::Binary), [](MathProperties& p) {
    p.lspace = Em(3.0 / 18.0);
    p.rspace = Em(3.0 / 18.0);
  }));
  items.push_back(letter());
  std::string slash = convert(group(std::move(items)), false).text;
  // Looks for the operator alone and leaves the markup around it open. The spacing, 3/18 em, is
  // written in full precision and not rounded to four decimals as CSS lengths are.
  EXPECT_NE(slash.find("<mo lspace=\"0.16666666666666666em\" rspace=\"0.16666666666666666em\">/</mo>"), std::string::npos)
      << slash;

  // An operator as a script keeps neither form nor spacing.
  MathItem plus = with(glyph("+", MathClass::Binary, MathSize::Script), [](MathProperties& p) { p.lspace = Em(1); });
  // The 1em set on the plus sign leaves no trace in the output.
  EXPECT_EQ(convert(sup(letter(), std::move(plus)), false).text, "<msup>" + std::string(kX) + "<mo>+</mo></msup>");
}

// These cases are converted as block equations, which matches the display size that table() gives
// its items. The class names carry the alignment, and a centred table of kind 1 needs none.
TEST(Mathml, TablesAndScripts) {
  struct Case {
    const char* name;
    MathItem (*item)();
    std::string expected;
  };
  const std::string x(kX);
  // The letters in a cell are text size and cramped, and the missing attributes show that this is
  // what the renderer assumes inside a table.
  const std::string td = "<mtd>" + x + "</mtd>";
  const Case cases[] = {
      {"one column of kind 0", [] { return table({{1}, {1}}, 1, 0); },
       "<mtable class=\"cases\"><mtr>" + td + "</mtr><mtr>" + td + "</mtr></mtable>"},
      {"left-aligned kind 1", [] { return table({{1, 1}}, 0, 1); }, "<mtable class=\"left-align\"><mtr>" + td + td + "</mtr></mtable>"},
      {"centred", [] { return table({{1}}, 1, 1); }, "<mtable><mtr>" + td + "</mtr></mtable>"},
      {"kind-2 segments", [] { return table({{2, 1}}, 1, 2); },
       "<mtable><mtr><mtd class=\"right-align right-flush\">" + x + "</mtd><mtd class=\"left-align left-flush\">" + x +
           "</mtd>" + td + "</mtr></mtable>"},
      {"prescripts alone",
       [] {
         // The base is in display size to match the block around it; at text size it would need an
         // attribute.
         MathItem base = with(letter(), [](MathProperties& p) { p.size = MathSize::Display; });
         // The upper left script is passed first, but the markup lists the lower one first: 2,
         // then 1. The two empty rows before the separator hold the places of the absent
         // right-hand scripts.
         MathItem item = scripts(std::move(base), std::nullopt, std::nullopt, number("1", MathSize::Script),
                                 cramped(number("2", MathSize::Script)), std::nullopt, std::nullopt);
         // scripts() has made the whole item text size, so it is raised to display size to fit the
         // block.
         return with(std::move(item), [](MathProperties& p) { p.size = MathSize::Display; });
       },
       "<mmultiscripts>" + x + "<mrow></mrow><mrow></mrow><mprescripts></mprescripts><mn>2</mn><mn>1</mn></mmultiscripts>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(convert(c.item(), true).text, c.expected);
  }
}

// Cancelling has no counterpart in the output: the body comes out with no element around it, and
// the loss is reported as a warning, not an error.
TEST(Mathml, CancelWarnsAndKeepsItsBody) {
  std::unique_ptr<MathCancelItem, ItemDelete> cancel(new MathCancelItem{letter(), FixedStroke::default_(), Rel<Abs>()});
  MathItem item = make(std::move(cancel));
  item.component()->props.span = Span::detached();
  Converted out = convert(item, false);
  EXPECT_EQ(out.text, kX);
  EXPECT_EQ(out.warnings, std::vector<std::string>{"cancel was ignored during MathML export"});
}

// Each round makes the previous item the numerator of a new fraction, so the letter ends up 256
// levels down. Conversion, printing and destruction all have to cope with that depth.
TEST(Mathml, DeepNestingConverts) {
  MathItem item = letter();
  for (int i = 0; i < 256; ++i) {
    item = make(std::unique_ptr<MathFractionItem>(new MathFractionItem{std::move(item), number("1"), Em(0), true}));
  }
  std::string text = convert(item, true).text;
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. The
  // tag is left open because attributes may follow its name.
  EXPECT_EQ(text.rfind("<mfrac", 0), 0u);
}

}  // namespace
}  // namespace runel::mathml_test
