// Where links lead: targets resolved before layout, the alternative texts of destinations, links
// into other documents and the relative URIs they become, and the anchor record.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "native_call.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/value.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/model/link.h"
#include "runel/library/model/link_anchor.h"
#include "runel/library/model/link_resolve.h"
#include "runel/library/foundations/styles.h"

namespace runel {
namespace link_test {

using test_support::EngineFixture;

// The raw values are arbitrary but must differ, since Documents tells the two locations apart by
// comparing with kTarget.
const Location kTarget(u128{0x71});
const Location kSelf(u128{0x72});
constexpr Span kLink = Span::from_raw(0x0001'0000'0000'0042);

// Unwraps the result without a check, so the text passed here has to be one that VirtualPath
// accepts.
VirtualPath path(std::string_view text) { return VirtualPath::new_(text).value(); }

// A multi-document output: the anchors and document paths of a few locations.
class Documents final : public EmptyIntrospector {
 public:
  // Each field left unset turns into a null pointer or an empty optional below, which is how a
  // test says that an anchor, path or element is unknown.
  std::optional<SharedString> anchor;
  std::optional<VirtualPath> target_path, self_path;
  std::optional<Content> target_elem;
  // Ignores the selector, so any query finds target_elem, whatever it asked for.
  std::optional<Content> query_first(const Selector&) const override { return target_elem; }
  // The pointer leads into this object and holds until anchor is reset or the object goes away.
  // Locations other than kTarget have no anchor.
  const SharedString* link_anchor(Location location) const override {
    return location == kTarget && anchor ? &*anchor : nullptr;
  }
  // Any location but kTarget is answered with self_path, so kSelf needs no test of its own.
  const VirtualPath* path(Location location) const override {
    const std::optional<VirtualPath>& p = location == kTarget ? target_path : self_path;
    return p ? &*p : nullptr;
  }
};

TEST(Links, RelativeUris) {
  struct Row {
    const char* name;
    ResolvedLink link;
    const char* uri;
  };
  // Only the path part is percent-encoded: a space becomes %20 and é its two UTF-8 bytes, %C3%A9,
  // while the é of the anchor stays as it is. An empty anchor leaves a bare "#" within one
  // document but adds nothing after the path of another.
  const Row rows[] = {
      {"same document", ResolvedLink::same_document(SharedString("intro")), "#intro"},
      {"same document without anchor", ResolvedLink::same_document(SharedString("")), "#"},
      {"sibling with a space", ResolvedLink::other_document(path("/a/b.html"), path("/a/my file.html"), SharedString("x")),
       "my%20file.html#x"},
      {"empty anchor", ResolvedLink::other_document(path("/a/b.html"), path("/c/d.html"), SharedString("")),
       "../c/d.html"},
      {"bytes outside ASCII", ResolvedLink::other_document(path("/b.html"), path("/é~_-.html"), SharedString("é")),
       "%C3%A9~_-.html#é"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // into_relative_uri consumes the link and the rows are const, so each row is copied first.
    ResolvedLink link = row.link;
    MessageResult<SharedString> uri = std::move(link).into_relative_uri();
    ASSERT_TRUE(uri.is_ok()) << uri.error().view();
    EXPECT_EQ(uri->view(), row.uri);
  }
  // A default-made path for the containing document gives nothing to be relative to, so the
  // conversion reports an error instead of a URI.
  auto root = ResolvedLink::other_document(VirtualPath(), path("/a.html"), SharedString("x")).into_relative_uri();
  ASSERT_TRUE(root.is_err());
  EXPECT_EQ(root.error().view(), "containing document has invalid path");
}

// The resolver keeps a pointer to docs, so each change made to docs between the calls shows in the
// next answer. What can't be resolved comes back as an empty optional and not as an error.
TEST(Links, LateResolutionNeverFails) {
  Documents docs;
  LateLinkResolver resolver{&docs, path("/index.html")};
  EXPECT_FALSE(resolver.resolve(kTarget));  // no anchor
  docs.anchor = SharedString("sec");
  EXPECT_FALSE(resolver.resolve(kTarget));  // only the written document has a path
  docs.target_path = path("/index.html");
  ASSERT_TRUE(resolver.resolve(kTarget));
  EXPECT_TRUE(resolver.resolve(kTarget)->is_same_document());
  docs.target_path = path("/other.html");
  std::optional<ResolvedLink> other = resolver.resolve(kTarget);
  ASSERT_TRUE(other && !other->is_same_document());
  EXPECT_EQ(std::move(*other).into_relative_uri()->view(), "other.html#sec");
  // Neither knows a document: the link stays here.
  docs.target_path.reset();
  LateLinkResolver outside{&docs, std::nullopt};
  EXPECT_TRUE(outside.resolve(kTarget)->is_same_document());
}

// Resolves one location from another while both may or may not lie in a document. Knowing the path
// of just one end is an error, knowing neither keeps the link in the same document, and the anchor
// lookup is recorded in the sink even when resolution fails.
TEST(Links, EarlyResolutionRecordsTheAnchor) {
  struct Row {
    const char* name;
    std::optional<const char*> anchor, self, target;
    const char* error;
  };
  // An empty error text stands for success; the comparison below maps a good result to the same
  // empty string.
  const Row rows[] = {
      {"no anchor", std::nullopt, "/a.html", "/a.html", "failed to determine link anchor"},
      {"target outside", "x", "/a.html", std::nullopt, "link destination is not within a document"},
      {"link outside", "x", std::nullopt, "/a.html", "failed to resolve cross-link"},
      {"same", "x", "/a.html", "/a.html", ""},
      {"neither", "x", std::nullopt, std::nullopt, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Documents and engine are made anew for each row, so a record found in the sink can't stem
    // from an earlier row. The engine borrows docs, which is declared first and thus outlives it.
    Documents docs;
    if (row.anchor) docs.anchor = SharedString(*row.anchor);
    if (row.self) docs.self_path = path(*row.self);
    if (row.target) docs.target_path = path(*row.target);
    EngineFixture fx;
    fx.engine.introspector = &docs;
    MessageResult<ResolvedLink> resolved = EarlyLinkResolver{kSelf, kLink}.resolve(fx.engine, kTarget);
    EXPECT_EQ(resolved.is_ok() ? "" : std::string(resolved.error().view()), row.error);
    if (resolved.is_ok()) {
      EXPECT_TRUE(resolved->is_same_document());
    }
    // Looks for the record by the start of its description, so other introspections in the sink do
    // no harm.
    bool recorded = false;
    for (const auto& record : fx.sink.introspections().flat())
      recorded = recorded || record->describe().starts_with("LinkAnchorIntrospection(");
    EXPECT_TRUE(recorded);
  }
}

// Feeds hand-made observations to diagnose, without a layout run. The first entry is reported as
// "run 1" and the last as "final".
TEST(Links, AnUnstableAnchorWarnsWithWhatEachRunSaw) {
  Documents before, after;
  after.anchor = SharedString("intro");
  // Only the last introspector knows an element, so the word "heading" in the message must come
  // from a query on that one.
  after.target_elem = pack(HeadingElem{}).located(kTarget);
  Observations<LinkAnchorIntrospection::Output> seen{{{&before, std::nullopt},
                                                      {&before, std::nullopt},
                                                      {&before, std::nullopt},
                                                      {&before, std::nullopt},
                                                      {&before, std::nullopt},
                                                      {&after, SharedString("intro")}}};
  CompilerDiagnostic warning = LinkAnchorIntrospection{kTarget, kLink}.diagnose(seen);
  EXPECT_EQ(warning.severity, Severity::Warning);
  EXPECT_EQ(warning.span, DiagSpan::from(kLink));
  EXPECT_EQ(warning.message.view(), "link anchor assigned to the destination heading did not stabilize");
  // Without an element there, the warning says "element".
  Observations<LinkAnchorIntrospection::Output> empty{};
  // All entries now agree, yet diagnose still warns: it words the report and leaves the decision
  // whether to report to its caller.
  for (auto& entry : empty) entry = {&before, std::nullopt};
  CompilerDiagnostic unnamed = LinkAnchorIntrospection{kTarget, kLink}.diagnose(empty);
  EXPECT_EQ(unnamed.message.view(), "link anchor assigned to the destination element did not stabilize");
  // The size is asserted before the first hint is read, as indexing an empty list would be
  // undefined.
  ASSERT_EQ(warning.hints.size(), 1u);
  std::string hint(warning.hints[0].text.view());
  EXPECT_NE(hint.find("the following anchors were observed:"), std::string::npos) << hint;
  EXPECT_NE(hint.find("- run 1: (no anchor)"), std::string::npos) << hint;
  EXPECT_NE(hint.find("- final: intro"), std::string::npos) << hint;
}

// The scheme counts only with its colon: "tel:+123" becomes "Telephone +123", whereas "tel" alone
// is an ordinary URL and is shown unchanged.
TEST(Links, AltTextsOfUrlsAndPositions) {
  struct Row {
    Destination dest;
    const char* alt;
  };
  const Row rows[] = {
      {Destination::url(SharedString("https://example.com")), "https://example.com"},
      {Destination::url(SharedString("mailto:ada@example.com")), "Email ada@example.com"},
      {Destination::url(SharedString("tel:+123")), "Telephone +123"},
      // A bare scheme leaves the term and its space.
      {Destination::url(SharedString("mailto:")), "Email "},
      {Destination::url(SharedString("tel")), "tel"},
      {Destination::position(PagedPosition{*NonZero<uint64_t>::make(3), Point()}), "page 3"},
  };
  // One engine serves all rows, because URLs and page positions need nothing from a document.
  EngineFixture fx;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.alt);
    SourceResult<SharedString> alt = row.dest.alt_text(fx.engine, StyleChain(), kLink);
    ASSERT_TRUE(alt.is_ok());
    EXPECT_EQ(alt->view(), row.alt);
  }
}

// A label has to be looked up and fails at the span of the link when no element carries it. A
// target read from a string is a URL, resolves to itself and casts back to the same string.
TEST(Links, LabelsResolveToTheirOneElement) {
  EngineFixture fx;
  LinkTarget missing{Label::from_name("nowhere")};
  test_support::expect_one_error(missing.resolve_early(fx.engine, kLink),
                                 "label `<nowhere>` does not exist in the document", kLink);
  LinkTarget url = LinkTarget::from_value(Value(Str("https://a.org"))).value();
  EXPECT_EQ(url.resolve_early(fx.engine, kLink).value(), Destination::url(SharedString("https://a.org")));
  EXPECT_EQ(url.into_value(), Value(Str("https://a.org")));
}

// Linking wraps the body twice: an outer styled element sets the current destination, and inside
// it a marker holds the body and the alternative text.
TEST(Links, LinkedContentCarriesItsDestination) {
  // Differs from kLink, so the check on the marker's span shows that it was taken over from the
  // body.
  constexpr Span kBody = Span::from_raw(0x0001'0000'0000'0043);
  Content body = TextElem::packed("see");
  body.set_span(kBody);
  Destination dest = Destination::location(kTarget);
  // Works on a copy of the body, which is compared with the marker's content further down.
  Content linked = Content(body).linked(dest, SharedString("Section 2"));
  // Asserted, not just expected, because the unpack after it relies on this type.
  ASSERT_TRUE(linked.is<StyledElem>());
  const StyledElem& styled = unpack<StyledElem>(linked);
  EXPECT_EQ(LinkElem::get_current(StyleChain(styled.styles)), dest);
  ASSERT_TRUE(styled.child.is<LinkMarker>());
  EXPECT_EQ(styled.child.span(), kBody);
  EXPECT_EQ(unpack<LinkMarker>(styled.child).body, body);
  EXPECT_EQ(unpack<LinkMarker>(styled.child).alt, SharedString("Section 2"));
}

}  // namespace link_test
}  // namespace runel
