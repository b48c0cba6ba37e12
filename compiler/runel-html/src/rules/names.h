// The tags and attribute names the rules write, fixed at compile time.
#pragma once

#include "runel/library/html/html_names.h"

namespace runel::html::names {

// Evaluated at compile time for the constants below, so a rule pays nothing at run time to look up
// a name. Add a constant here before using a new tag in a rule.
inline constexpr HtmlTag tag(std::string_view name) { return HtmlTag::from_pico(PicoStr::constant(name)); }
// The counterpart for attributes, with its own result type so that tags and attributes stay apart
// in signatures.
inline constexpr HtmlAttr attr(std::string_view name) { return HtmlAttr::from_pico(PicoStr::constant(name)); }

inline constexpr HtmlTag kP = tag("p");
inline constexpr HtmlTag kStrong = tag("strong");
inline constexpr HtmlTag kEm = tag("em");
inline constexpr HtmlTag kSub = tag("sub");
inline constexpr HtmlTag kSup = tag("sup");
inline constexpr HtmlTag kMark = tag("mark");
inline constexpr HtmlTag kS = tag("s");
inline constexpr HtmlTag kSpan = tag("span");
inline constexpr HtmlTag kHr = tag("hr");
// Used for bullet lists and also for the bibliography, whose items show their own prefixes instead
// of bullets.
inline constexpr HtmlTag kUl = tag("ul");
inline constexpr HtmlTag kOl = tag("ol");
inline constexpr HtmlTag kLi = tag("li");
inline constexpr HtmlTag kDl = tag("dl");
inline constexpr HtmlTag kDt = tag("dt");
inline constexpr HtmlTag kDd = tag("dd");
inline constexpr HtmlTag kA = tag("a");
inline constexpr HtmlTag kCode = tag("code");
inline constexpr HtmlTag kPre = tag("pre");
inline constexpr HtmlTag kBlockquote = tag("blockquote");
inline constexpr HtmlTag kDiv = tag("div");
// Taken by the document title; section headings begin at the next constant.
inline constexpr HtmlTag kH1 = tag("h1");
inline constexpr HtmlTag kH2 = tag("h2");
inline constexpr HtmlTag kH3 = tag("h3");
inline constexpr HtmlTag kH4 = tag("h4");
inline constexpr HtmlTag kH5 = tag("h5");
// The last native rank. Deeper headings fall back to a div with the role and level attributes
// below.
inline constexpr HtmlTag kH6 = tag("h6");
inline constexpr HtmlTag kFigure = tag("figure");
inline constexpr HtmlTag kFigcaption = tag("figcaption");
// Wraps both the endnotes and the bibliography; the role attribute tells them apart.
inline constexpr HtmlTag kSection = tag("section");
inline constexpr HtmlTag kNav = tag("nav");
inline constexpr HtmlTag kTable = tag("table");
inline constexpr HtmlTag kThead = tag("thead");
inline constexpr HtmlTag kTbody = tag("tbody");
inline constexpr HtmlTag kTfoot = tag("tfoot");
inline constexpr HtmlTag kTr = tag("tr");
inline constexpr HtmlTag kTh = tag("th");
inline constexpr HtmlTag kTd = tag("td");
inline constexpr HtmlTag kImg = tag("img");
inline constexpr HtmlTag kMath = tag("math");

// Its presence alone counts in HTML, and show_enum writes the name again as the value.
inline constexpr HtmlAttr kReversed = attr("reversed");
inline constexpr HtmlAttr kStart = attr("start");
// Goes on a single list item to set its number, while the start attribute belongs to the list.
inline constexpr HtmlAttr kValue = attr("value");
inline constexpr HtmlAttr kHref = attr("href");
inline constexpr HtmlAttr kDataLang = attr("data-lang");
inline constexpr HtmlAttr kCite = attr("cite");
// Written directly where a rule builds the element itself; with_role is the other way, for content
// built elsewhere.
inline constexpr HtmlAttr kRole = attr("role");
inline constexpr HtmlAttr kAriaLevel = attr("aria-level");
inline constexpr HtmlAttr kClass = attr("class");
inline constexpr HtmlAttr kColspan = attr("colspan");
inline constexpr HtmlAttr kRowspan = attr("rowspan");
inline constexpr HtmlAttr kSrc = attr("src");
inline constexpr HtmlAttr kAlt = attr("alt");
// Width and height as attributes hold whole pixel counts; sizes chosen by the user go into CSS
// instead.
inline constexpr HtmlAttr kWidth = attr("width");
inline constexpr HtmlAttr kHeight = attr("height");
inline constexpr HtmlAttr kDisplay = attr("display");

}  // namespace runel::html::names
