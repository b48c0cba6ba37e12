// Document metadata collected from set rules, the document's own show-set, and titles: their body
// and their styles.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native_call.h"
#include "runel/library/foundations/capability_tables.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/model/document.gen.h"
#include "runel/library/model/document_info.h"
#include "runel/library/model/title.h"
#include "runel/library/text/text_elem.h"

namespace runel {
namespace document_info_test {

using test_support::kCall;

Content text(std::string_view s) { return TextElem::packed(Str(s)); }
StrList authors(std::vector<std::string_view> names) {
  std::vector<Str> items;
  for (std::string_view name : names) items.push_back(Str(name));
  return StrList(std::move(items));
}

TEST(DocumentInfo, CollectsFromSetRules) {
  DocumentInfo info;
  // Empty styles must not touch a single field: the result still equals a new DocumentInfo, with
  // date and locale left on auto.
  info.populate(Styles());
  info.populate_locale(Styles());
  EXPECT_EQ(info, DocumentInfo());
  EXPECT_TRUE(info.date.is_auto());
  EXPECT_TRUE(info.locale.is_auto());

  Styles first;
  first.push(DocumentElem::set_title(std::optional<Content>(text("Essay"))));
  first.push(DocumentElem::set_author(authors({"Ada", "Bo"})));
  Styles second = Styles::from(DocumentElem::set_author(authors({"Cy"})));
  info.populate(first);
  // The second set of styles replaces the author list as a whole, so Ada and Bo give way to Cy and
  // are not merged with it. It sets no title, so "Essay" from the first set remains.
  info.populate(second);
  EXPECT_EQ(info.title, std::optional<Str>(Str("Essay")));
  ASSERT_EQ(info.author.size(), 1u);
  EXPECT_EQ(info.author[0].view(), "Cy");
  EXPECT_EQ(info.description, std::nullopt);

  // One author string arrives as a one-entry list through the cast.
  auto one = FromValue<StrList>::from_value(Value(Str("Dee")));
  EXPECT_EQ(one.value().items().size(), 1u);
}

TEST(DocumentInfo, FirstLanguageOrRegionFixesTheLocale) {
  DocumentInfo info;
  Region ch = Region::parse("CH").release_value();
  // A text rule that concerns neither language nor region must leave the locale open.
  info.populate_locale(Styles::from(TextElem::set_weight(FontWeight{700})));
  EXPECT_TRUE(info.locale.is_auto());
  info.populate_locale(Styles::from(TextElem::set_region(std::optional<Region>(ch))));
  // Comes too late. The region rule before it has already fixed the locale as English with region
  // CH, so German is ignored. Swapping the two calls would test a different result.
  info.populate_locale(Styles::from(TextElem::set_lang(Lang::parse("de").release_value())));
  ASSERT_TRUE(info.locale.is_custom());
  EXPECT_EQ(info.locale.custom_value(), (Locale{Lang::english(), ch}));
}

TEST(Document, ShowSetRepeatsExplicitArguments) {
  BundlePath path = BundlePath::new_(VirtualPath::new_("out.pdf").release_value()).release_value();
  // The fields are filled by position. Besides the path, only the title has a real value; the five
  // std::nullopt arguments must yield no rule, which is why exactly one style is expected.
  DocumentElem elem{path, std::nullopt, std::optional<Content>(text("Given")), std::nullopt, std::nullopt,
                    std::nullopt, std::nullopt, Content()};
  Content doc = pack(std::move(elem));
  // The show-set is reached through the capability table, since after packing the code holds only
  // generic content.
  Styles styles = capability_table<ShowSetImpl>(doc)->show_set(doc, StyleChain());
  ASSERT_EQ(styles.size(), 1u);
  DocumentInfo info;
  info.populate(styles);
  EXPECT_EQ(info.title, std::optional<Str>(Str("Given")));
  // A rule inside the body still wins over the argument.
  Styles inner = Styles::from(DocumentElem::set_title(std::optional<Content>(text("Inner"))));
  StyleChain outer(styles);
  // Styles chained on later are looked at first, so "Inner" hides the "Given" that the show-set
  // supplied.
  EXPECT_EQ(plain_text(*DocumentElem::get_title(outer.chain(inner))).view(), "Inner");
}

TEST(Title, ResolvesItsBody) {
  // The title has no body and the style chain is empty, so there is nothing to show. The span is
  // attached so that the error has a place to report.
  Content bare = pack(TitleElem{}).spanned(kCall);
  auto missing = TitleElem::resolve_body(bare, StyleChain());
  test_support::expect_one_error(missing, "document title was not set", kCall);
  ASSERT_EQ(missing.error()[0].hints.size(), 2u);
  EXPECT_EQ(missing.error()[0].hints[0].text.view(), "set the title with `set document(title: [...])`");
  EXPECT_EQ(missing.error()[0].hints[1].text.view(), "or provide an explicit body with `title[..]`");

  TitleElem explicit_auto;
  explicit_auto.body = Smart<Content>::auto_();
  // Setting the body to auto explicitly counts as not setting it, and without a document title it
  // fails in the same way.
  EXPECT_TRUE(TitleElem::resolve_body(pack(std::move(explicit_auto)), StyleChain()).is_err());

  Styles doc = Styles::from(DocumentElem::set_title(std::optional<Content>(text("Doc"))));
  // The same bare title now succeeds, because the document's title is the fallback when no body is
  // given.
  EXPECT_EQ(plain_text(TitleElem::resolve_body(bare, StyleChain(doc)).value()).view(), "Doc");
  // A title rule's body wins over the document title.
  Styles rule = Styles::from(TitleElem::set_body(Smart<Content>::custom(text("Rule"))));
  StyleChain doc_chain(doc);
  EXPECT_EQ(plain_text(TitleElem::resolve_body(bare, doc_chain.chain(rule)).value()).view(), "Rule");
}

TEST(Title, ShowSet) {
  Content title = pack(TitleElem{});
  Styles styles = capability_table<ShowSetImpl>(title)->show_set(title, StyleChain());
  StyleChain chain(styles);
  // Reads the em part of a spacing. It expects a custom, relative value, so use it only where the
  // show-set has replaced auto.
  auto em_of = [](Smart<Spacing> spacing) { return spacing.custom_value().rel().abs.em.get(); };
  // Ems of the size resolve against the default 11pt.
  EXPECT_DOUBLE_EQ(TextElem::get_size(chain).length.abs.to_pt(), 1.7 * 11.0);
  EXPECT_EQ(TextElem::get_weight(chain).value, 700);
  // Unlike the text size, these spacings are compared as bare ems, so no font size enters into the
  // expected 1.125 and 0.75.
  EXPECT_DOUBLE_EQ(em_of(BlockElem::get_above(chain)), 1.125);
  EXPECT_DOUBLE_EQ(em_of(BlockElem::get_below(chain)), 0.75);
  EXPECT_TRUE(BlockElem::get_sticky(chain));
}

}  // namespace document_info_test
}  // namespace runel
