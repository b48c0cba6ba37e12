// Equation bodies resolved into math items under the full routine table: symbols with their
// class, limits and stretch, text runs and numbers, spacing, primes, left/right groups, operators,
// middle delimiters, binomials, boxes, and the elements whose resolution is still to come.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runel/library/engine/realize_mode.h"
#include "runel/library/engine/routines.h"
#include "runel/library/foundations/target.h"
#include "runel/library/gen/foundations/target.gen.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/visualize/shape.gen.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/math/equation.h"
#include "runel/library/math/ir/resolver.h"
#include "runel/test_support/document_run.h"

namespace runel::math_resolve_test {

using test_support::DocumentRun;

// Declared ahead because the two functions call each other: a group, fence or row is described
// through its items, and each of those may nest further.
std::string describe(const MathItem& item);

// Joins the descriptions with ", " and gives an empty string for an empty list, which is why an
// empty group reads as group[] in the expectations.
std::string describe_all(const std::vector<MathItem>& items) {
  std::string out;
  for (const MathItem& item : items) {
    if (!out.empty()) out += ", ";
    out += describe(item);
  }
  return out;
}

std::string describe(const MathItem& item) {
  // Kinds other than Component return here, so the class, limits and spacing suffixes at the end
  // are added to components alone. The break for Component is what makes the dereference of
  // item.component() below valid.
  switch (item.kind()) {
    case MathItem::Kind::Space: return "space";
    case MathItem::Kind::Spacing: return item.spacing()->weak ? "weak spacing" : "spacing";
    case MathItem::Kind::Tag: return "tag";
    case MathItem::Kind::Linebreak: return "linebreak";
    case MathItem::Kind::AlignPoint: return "align";
    case MathItem::Kind::Component: break;
  }
  const MathComponent& c = *item.component();
  std::string out;
  switch (c.tag()) {
    // The order of the suffixes is part of the expected strings: text, stretch, mid state, then
    // the shared properties, as in "glyph | stretch! mid relation l5 r5".
    case MathKindTag::Glyph: {
      const GlyphItem& glyph = *std::get<std::unique_ptr<GlyphItem>>(c.kind);
      out = "glyph " + glyph.text.str();
      if (glyph.stretch.vertical) {
        // The exclamation mark tells an explicit stretch from one that is not. A display-size sum
        // prints " stretch", while the parentheses of a group print " stretch!".
        out += glyph.stretch.vertical->explicit_ ? " stretch!" : " stretch";
        double ratio = glyph.stretch.vertical->relative.rel.get();
        // A ratio of exactly 1 is left out to keep the common case short. With size: #150% the
        // ratio is 1.5 and prints as 150%; a ratio of 0 prints as 0%, as for $lr(x)$.
        if (ratio != 1.0) out += std::to_string(static_cast<int>(ratio * 100)) + "%";
      }
      // mid has three states: unset prints nothing, true prints " mid", and false prints "
      // unclaimed", as for a mid(|) with no group around it.
      if (glyph.mid) out += *glyph.mid ? " mid" : " unclaimed";
      break;
    }
    case MathKindTag::Text: out = "text " + std::get<std::unique_ptr<MathTextItem>>(c.kind)->text.str(); break;
    case MathKindTag::Number: out = "number " + std::get<std::unique_ptr<MathNumberItem>>(c.kind)->text.str(); break;
    case MathKindTag::Group: out = "group[" + describe_all(std::get<std::unique_ptr<MathGroupItem>>(c.kind)->items) + "]"; break;
    case MathKindTag::Primes: out = "primes " + std::to_string(std::get<std::unique_ptr<MathPrimesItem>>(c.kind)->count); break;
    case MathKindTag::Box: out = "box"; break;
    case MathKindTag::External: out = "external"; break;
    case MathKindTag::Html: {
      const MathHtmlItem& html = *std::get<std::unique_ptr<MathHtmlItem>>(c.kind);
      // An item can lack a body; the dash keeps that apart from a body that resolved to an empty
      // group, which would print group[].
      out = "html(" + (html.body ? describe(*html.body) : std::string("-")) + ")";
      break;
    }
    case MathKindTag::Line: out = "line(" + describe(std::get<std::unique_ptr<MathLineItem>>(c.kind)->body) + ")"; break;
    case MathKindTag::Fraction: {
      const MathFractionItem& frac = *std::get<std::unique_ptr<MathFractionItem>>(c.kind);
      // Both forms have a numerator and a denominator; the line flag alone decides the word, so a
      // binomial reads as stack(...).
      out = std::string(frac.line ? "frac(" : "stack(") + describe(frac.num) + " / " + describe(frac.denom) + ")";
      break;
    }
    case MathKindTag::Fenced: {
      const MathFencedItem& fenced = *std::get<std::unique_ptr<MathFencedItem>>(c.kind);
      // Either delimiter may be missing and then shows as a dash, as in $lr(x y)$ or in the halves
      // of a group broken over two lines. The body is described without such a check.
      out = "fenced(" + (fenced.open ? describe(*fenced.open) : std::string("-")) + " | " +
            describe(fenced.body.get()) + " | " + (fenced.close ? describe(*fenced.close) : std::string("-")) + ")";
      break;
    }
    case MathKindTag::Lines: {
      out = "lines[";
      // Each row gets its own parentheses with nothing between rows, while the cells in a row are
      // joined by commas: two rows of two cells read lines[(a, b)(c, d)].
      for (const auto& row : std::get<std::unique_ptr<MathLinesItem>>(c.kind)->rows) out += "(" + describe_all(row) + ")";
      out += "]";
      break;
    }
    // A component kind not named above still gives a string, so an unexpected kind shows up as a
    // mismatch in the comparison.
    default: out = "other"; break;
  }
  // The remaining suffixes apply to every component kind and print just what is set, so a missing
  // word in an expectation also checks that the property is absent.
  if (c.props.class_) out += " " + std::string(math_class_name(*c.props.class_));
  if (c.props.limits == MathLimits::Always) out += " limits";
  if (c.props.limits == MathLimits::Display) out += " display-limits";
  // Automatic spacing in eighteenths of an em.
  auto eighteenths = [](Em em) { return std::to_string(static_cast<int>(std::lround(em.get() * 18))); };
  // Rounding to the nearest whole number keeps floating-point error out of the strings: a space of
  // 5/18 em prints as l5 even if the product falls slightly under 5.
  if (c.props.lspace) out += " l" + eighteenths(*c.props.lspace);
  if (c.props.rspace) out += " r" + eighteenths(*c.props.rspace);
  if (c.props.drop_lspace) out += " drop";
  return out;
}

// The items field holds either the description of the resolved item or "error: " and a message, so
// one string comparison covers both outcomes.
struct Resolved {
  std::string items;
  std::string warnings;
};

// Runs the markup, finds its equation and resolves that directly, without laying out a page. The
// size and any extra styles reach the resolver through the style chain; the routines go to the
// document run that supplies the engine.
Resolved resolve(const std::string& markup, MathSize size = MathSize::Text,
                 const Routines& routines = test_support::full_routines(), Styles extra = Styles()) {
  DocumentRun run("/math/resolve.rnl", markup, routines);
  Content equation = run.content();
  if (equation.is<SequenceElem>()) {
    // Markup with anything besides the equation, such as the #let and #for lines of the depth
    // test, yields a sequence. Only its direct children are searched, and the first equation wins.
    for (const Content& child : unpack<SequenceElem>(equation).children) {
      if (child.is<EquationElem>()) {
        equation = child;
        // The loop has to end right after the assignment, since it walks children reached through
        // the very content that was just replaced.
        break;
      }
    }
  }
  EXPECT_TRUE(equation.is<EquationElem>()) << markup;
  // A fatal gtest assertion cannot be used in a function that returns a value, so the failure is
  // recorded above and an empty result ends the call.
  if (!equation.is<EquationElem>()) return {};
  // Declared before the item, so that the arenas are destroyed after it.
  RealizeArenas arenas;
  Styles styles = std::move(extra);
  styles.push(EquationElem::set_size(size));
  SourceResult<MathItem> item = resolve_equation(equation, run.engine(), Locator::root(), arenas, StyleChain(styles));
  // Only the first diagnostic's message is kept; its span and any later diagnostics do not take
  // part in the comparison.
  if (item.is_err()) return {"error: " + item.error()[0].message.str(), run.warnings()};
  return {describe(item.value()), run.warnings()};
}

TEST(MathResolve, SymbolsNumbersTextAndSpacing) {
  struct Case {
    const char* markup;
    MathSize size;
    const char* expected;
  };
  // Near neighbours mark the borders between kinds. "3.14" is a number, but "1.2.3" and "2a" are
  // text. A newline inside a string makes two rows, while a trailing one leaves plain text. An h
  // of 1em gives spacing, but 1fr and 50% leave an empty group. Two primes become a single glyph;
  // 0 and 5 stay a primes item.
  const Case cases[] = {
      {"$x$", MathSize::Text, "glyph \U0001D465 alphabetic"},
      {"$=$", MathSize::Text, "glyph = relation limits"},
      {"$sum$", MathSize::Display, "glyph ∑ stretch large display-limits"},
      {"$sum$", MathSize::Text, "glyph ∑ large display-limits"},
      {"$integral$", MathSize::Display, "glyph ∫ stretch large"},
      {"$#sym.zws$", MathSize::Text, "group[]"},
      {"$x y$", MathSize::Text, "group[glyph \U0001D465 alphabetic, glyph \U0001D466 alphabetic]"},
      {"$upright(x) bb(R)$", MathSize::Text, "group[glyph x alphabetic, glyph ℝ alphabetic]"},
      {"$#\"3.14\"$", MathSize::Text, "number 3.14"},
      {"$#\"1.2.3\"$", MathSize::Text, "text 1.2.3 alphabetic"},
      {"$#\"2a\"$", MathSize::Text, "text 2a alphabetic"},
      {"$#\"a\\nb\"$", MathSize::Text, "lines[(text a alphabetic)(text b alphabetic)]"},
      {"$#\"a\\n\"$", MathSize::Text, "text a alphabetic"},
      {"$#h(1em)$", MathSize::Text, "spacing"},
      {"$#h(1fr)$", MathSize::Text, "group[]"},
      {"$#h(50%)$", MathSize::Text, "group[]"},
      {"$#math.primes(2)$", MathSize::Text, "glyph ″ normal"},
      {"$#math.primes(0)$", MathSize::Text, "primes 0"},
      {"$#math.primes(5)$", MathSize::Text, "primes 5"},
      {"$#box[abc]$", MathSize::Text, "box"},
      {"$#rect()$", MathSize::Text, "external"},
      {"$overline(x)$", MathSize::Text, "line(glyph \U0001D465 alphabetic) alphabetic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    Resolved resolved = resolve(c.markup, c.size);
    EXPECT_EQ(resolved.items, c.expected);
    EXPECT_EQ(resolved.warnings, "");
  }
}

TEST(MathResolve, GroupsOperatorsAndClasses) {
  struct Case {
    const char* markup;
    MathSize size;
    const char* expected;
  };
  // Nested sizes replace each other and do not multiply: 150% inside 200% ends at 200%, not 300%.
  // Weak spacing next to the opening delimiter vanishes, while ordinary spacing before the closing
  // one stays. Wrapping a sum in op removes its display limits.
  const Case cases[] = {
      {"$(x)$", MathSize::Text,
       "fenced(glyph ( stretch! opening | group[glyph \U0001D465 alphabetic] | glyph ) stretch! closing)"},
      {"$lr(|x|)$", MathSize::Text,
       "fenced(glyph | stretch! opening | group[glyph \U0001D465 alphabetic] | glyph | stretch! closing)"},
      {"$(#h(1em, weak: true) x #h(1em))$", MathSize::Text,
       "fenced(glyph ( stretch! opening | group[glyph \U0001D465 alphabetic, spacing] | glyph ) stretch! closing)"},
      {"$lr(x y)$", MathSize::Text,
       "fenced(- | group[glyph \U0001D465 alphabetic, glyph \U0001D466 alphabetic] | -)"},
      {"$lr(x)$", MathSize::Text, "glyph \U0001D465 stretch!0% alphabetic"},
      {"$lr(size: #150%, (x))$", MathSize::Text,
       "fenced(glyph ( stretch!150% opening | group[glyph \U0001D465 alphabetic] | glyph ) stretch!150% closing)"},
      // The inner group keeps its own fence, with its delimiters stretched to the outer size.
      {"$lr(lr(size: #150%, (x)))$", MathSize::Text,
       "fenced(glyph ( stretch! opening | group[glyph \U0001D465 alphabetic] | glyph ) stretch! closing)"},
      {"$lr(size: #200%, lr(size: #150%, (x)))$", MathSize::Text,
       "fenced(glyph ( stretch!200% opening | group[glyph \U0001D465 alphabetic] | glyph ) stretch!200% closing)"},
      {"$lr(lr((x)))$", MathSize::Text,
       "fenced(glyph ( stretch! opening | group[glyph \U0001D465 alphabetic] | glyph ) stretch! closing)"},
      {"$mid(|)$", MathSize::Text, "glyph | unclaimed relation"},
      {"$(a mid(|) b)$", MathSize::Text,
       "fenced(glyph ( stretch! opening | group[glyph \U0001D44E alphabetic, glyph | stretch! mid relation l5 r5, "
       "glyph \U0001D44F alphabetic] | glyph ) stretch! closing)"},
      {"$lim$", MathSize::Text, "text lim large display-limits"},
      {"$op(sum)$", MathSize::Display, "glyph ∑ stretch large"},
      {"$class(\"large\", x)$", MathSize::Text, "glyph \U0001D465 large display-limits"},
      {"$class(\"relation\", #h(1em))$", MathSize::Text, "spacing"},
      {"$binom(n, a, b)$", MathSize::Text,
       "fenced(glyph ( stretch! opening | stack(glyph \U0001D45B alphabetic / group[glyph \U0001D44E alphabetic, "
       "glyph , punctuation, glyph \U0001D44F alphabetic]) | glyph ) stretch! closing)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    EXPECT_EQ(resolve(c.markup, c.size).items, c.expected);
  }
}

// Automatic spacing by class, ambiguous operators, weak spacing, rows and alignment columns.
TEST(MathResolve, ProcessingSpacesRowsAndColumns) {
  struct Case {
    const char* markup;
    MathSize size;
    const char* expected;
  };
  // The same sign differs by position: between operands + is binary with 4/18 em on both sides, at
  // the start it stays vary with none. At script size the relation gets no spacing. Rows are
  // padded with empty groups to the widest one, so x beside a four-cell row gains three.
  const Case cases[] = {
      {"$a + b$", MathSize::Text,
       "group[glyph \U0001D44E alphabetic, glyph + binary l4 r4, glyph \U0001D44F alphabetic]"},
      {"$+ b$", MathSize::Text, "group[glyph + vary, glyph \U0001D44F alphabetic]"},
      {"$x, y$", MathSize::Text, "group[glyph \U0001D465 alphabetic, glyph , punctuation r3, glyph \U0001D466 alphabetic]"},
      {"$a = b$", MathSize::Script, "group[glyph \U0001D44E alphabetic, glyph = relation limits, glyph \U0001D44F alphabetic]"},
      {"$a #h(1pt, weak: true) #h(2pt, weak: true) b$", MathSize::Text,
       "group[glyph \U0001D44E alphabetic, weak spacing, glyph \U0001D44F alphabetic]"},
      {"$a \\ $", MathSize::Text, "glyph \U0001D44E alphabetic"},
      {"$a & b \\ c$", MathSize::Text,
       "lines[(glyph \U0001D44E alphabetic, glyph \U0001D44F alphabetic)(glyph \U0001D450 alphabetic, group[])]"},
      {"$a &= b & c &= d \\ x$", MathSize::Text,
       "lines[(glyph \U0001D44E alphabetic, group[glyph = relation limits l5 r5 drop, glyph \U0001D44F alphabetic], "
       "glyph \U0001D450 alphabetic, group[glyph = relation limits l5 r5 drop, glyph \U0001D451 alphabetic])"
       "(glyph \U0001D465 alphabetic, group[], group[], group[])]"},
      {"$(a \\ b)$", MathSize::Text,
       "lines[(fenced(glyph ( stretch! opening | glyph \U0001D44E alphabetic | -))(fenced(- | glyph \U0001D44F "
       "alphabetic | glyph ) stretch! closing))]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    EXPECT_EQ(resolve(c.markup, c.size).items, c.expected);
  }
}

// A routine that takes blocks and rectangles for MathML elements, a rectangle's body for its own.
// Paged realization puts a rectangle in math into a block; the HTML target leaves it as it is.
Routines::MathmlBody blocks_are_mathml(const Content& content, StyleChain) {
  // The flag says whether the element is claimed, and the pointer gives its body. A block is
  // claimed without a body, and the empty result below means not claimed.
  if (content.is<BlockElem>()) return {true, nullptr};
  if (!content.is<RectElem>()) return {};
  // Bound by reference because the function returns the address of the body: a copy would be gone
  // on return. The pointer therefore depends on the content staying alive.
  const auto& body = unpack<RectElem>(content).body;
  return {true, body && *body ? &**body : nullptr};
}

// Only for the HTML target is the body resolved; paged layout will leave the item out.
TEST(MathResolve, MathmlElementsBecomeHtmlItems) {
  // A local copy, so that the replaced hook does not reach the other tests.
  Routines routines = test_support::full_routines();
  routines.html_mathml_body = blocks_are_mathml;
  EXPECT_EQ(resolve("$#rect[x]$", MathSize::Text, routines).items, "html(-)");
  Styles html = Styles::from(TargetElem::set_target(Target::Html));
  // Same markup and routines as above; the added target style is the sole difference, so it alone
  // accounts for the body now being described.
  EXPECT_EQ(resolve("$#rect[x]$", MathSize::Text, routines, std::move(html)).items, "html(text x alphabetic)");
}

// Content built deep in a loop stops with the depth error, not with the stack.
TEST(MathResolve, DeepNestingFailsWithTheDepthError) {
  // Each pass wraps the previous value once more, giving 10000 nested lr elements from short
  // markup, so the parser never sees deep nesting. The failure arrives as an ordinary error
  // result, which resolve turns into text.
  Resolved resolved = resolve("#let c = [x]\n#for i in range(10000) { c = math.lr(c) }\n$#c$");
  EXPECT_EQ(resolved.items, "error: maximum layout depth exceeded");
}

}  // namespace runel::math_resolve_test
