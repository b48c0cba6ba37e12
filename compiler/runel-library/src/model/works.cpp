/*
 * Renders the citations and bibliographies of a document together and hands out the pieces by
 * location. Works::generate queries bibliographies and citation groups and caches the result under
 * a hash of that list. The body assigns citations to bibliographies, splits groups into runs,
 * calls the CSL processor once per bibliography and turns its output into content. citation and
 * bibliography then look up the finished results, or the errors stored in their place. The
 * intermediate structs hold pointers into the queried list, so the list must outlive them.
 */
#include "runel/library/model/works.h"

#include <array>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cite_content.h"
#include "runel/bib/entry.h"
#include "runel/csl/archive.h"
#include "runel/csl/run.h"
#include "runel/library/engine/memoized.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/gen/model/bibliography.gen.h"
#include "runel/library/gen/model/cite.gen.h"
#include "runel/library/gen/model/footnote.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/introspection/query.h"
#include "runel/library/model/works_introspection.h"
#include "runel/library/model/footnote.h"
#include "runel/timing/timing.h"

namespace runel {

// Built once: every citation group asks for it.
Selector works_selector() {
  // Both kinds are queried together so that one list shows their relative order; split_groups
  // depends on it to tell which bibliographies come before a group.
  static const Selector* selector =
      new Selector(Selector::any_of({Selector::elem(BibliographyElem::vtable()), Selector::elem(CiteGroup::vtable())}));
  return *selector;
}

// The length goes in first and then the elements in list order, so a reordering changes the hash
// as well.
u128 hash_works_elements(const QueryResult& list) {
  StableHasher h;
  h.write_usize(list.size());
  for (const Content& c : list) c.hash(h);
  return h.finish128();
}

namespace works_gen {

// Every citation group asks for the same list of one layout: its hash is kept with the list, which
// the entry holds so that another list cannot take its place at the same address.
u128 hash_once(const QueryResult& list) {
  static std::mutex lock;
  static QueryResult* last = new QueryResult();
  static u128 last_hash = 0;
  {
    // The lock covers the look-up and the store but not the hashing. Two threads may thus hash the
    // same list at once, which costs time but gives the same value.
    std::lock_guard guard(lock);
    if (last->ptr_eq(list) && !list.empty()) return last_hash;
  }
  u128 hash = hash_works_elements(list);
  std::lock_guard guard(lock);
  *last = list;
  last_hash = hash;
  return hash;
}

}  // namespace works_gen

u128 BibliographyIntrospection::introspect(Engine&, const Introspector& introspector) const {
  // Hashes the same query that keys the cache in Works::generate, so a changed value means that
  // works made from the earlier list no longer apply.
  return hash_works_elements(introspector.query(works_selector()));
}

CompilerDiagnostic BibliographyIntrospection::diagnose(const Observations<Output>&) const {
  return CompilerDiagnostic::warning_at(span, SharedString("citations and bibliographies did not stabilize"));
}

namespace works_gen {

// A run of citations of one group that go to one bibliography, rendered in one style.
struct Subgroup {
  // Its location is set, as split_groups skips groups without one.
  const Content* group;
  CslStyle style;
  // Never empty, and in source order: index i here is item i of the processor's request, which the
  // callbacks in build_group rely on.
  std::vector<const Content*> citations;
};

// One bibliography with the runs assigned to it. The position of a run in subgroups is also the
// position of its rendering in Rendered::citations.
struct Assigned {
  const Content* elem;
  std::vector<Subgroup> subgroups;
};

// A citation group after assignment: a subgroup or one of the group's other children.
struct Part {
  const Content* child = nullptr;  // null for a subgroup
  // Indices rather than pointers, because subgroups grows while parts are collected and may move
  // its elements.
  size_t bib = 0, sub = 0;
};

using GroupParts = Result<std::vector<Part>, Diagnostics>;

const BibliographyElem& bib_of(const Assigned& a) { return unpack<BibliographyElem>(*a.elem); }

// Elements from the list are read with an empty style chain, here and below, so no styles from the
// place of use have an effect.
bool is_auto_target(const BibliographyElem& elem) { return elem.target_with(StyleChain()).is_auto(); }

bool holds(const BibliographyElem& elem, std::string_view key) { return elem.sources.derived.find(key) != nullptr; }

std::string key_text(const CiteElem& cite) { return std::string(cite.key.resolve().as_str()); }

// Language de with region AT gives "de-AT"; with the region unset or none it is "de". Without a
// language the code starts with "en".
std::string locale_code(const std::optional<Lang>& lang, const std::optional<std::optional<Region>>& region) {
  std::string out(lang ? lang->as_str() : std::string_view("en"));
  if (region && *region) {
    out += '-';
    out += (*region)->as_str();
  }
  return out;
}

// No form means that the citation shows nothing in the text. It still goes to the processor, so
// its entry is listed.
bool is_hidden(const CiteElem& cite) { return !cite.form_with(StyleChain()).has_value(); }

// Where the citation goes, or the one error that says why it goes nowhere.
Result<size_t, CompilerDiagnostic> assign(const std::vector<Assigned>& bibs,
                                          const std::unordered_map<Location, size_t, LocationHash>& targets,
                                          size_t passed, const Content& content) {
  const CiteElem& cite = unpack<CiteElem>(content);
  std::string key = key_text(cite);
  // A citation claimed by the target of a bibliography is bound to it: a missing key is an error
  // at once, even if another bibliography holds it.
  if (content.header().location) {
    auto found = targets.find(*content.header().location);
    if (found != targets.end()) {
      if (holds(bib_of(bibs[found->second]), key)) return found->second;
      CompilerDiagnostic error =
          CompilerDiagnostic::error_at(content.span(), SharedString("key `" + key + "` does not exist in the bibliography"));
      error.push_hint_at(SharedString("the citation was assigned to this bibliography"), bibs[found->second].elem->span());
      return Err(std::move(error));
    }
  }
  // Only bibliographies with an auto target take part in the search by position.
  auto fits = [&](size_t i) { return is_auto_target(bib_of(bibs[i])) && holds(bib_of(bibs[i]), key); };
  // The nearest bibliography after the citation wins, then the nearest before it. With three
  // bibliographies and passed = 1, the order tried is 1, 2, 0.
  for (size_t i = passed; i < bibs.size(); i++) {
    if (fits(i)) return i;
  }
  // The test comes before the decrement, so the body sees passed - 1 down to 0 and never a wrapped
  // index; with passed = 0 it does not run.
  for (size_t i = passed; i-- > 0;) {
    if (fits(i)) return i;
  }
  if (bibs.empty()) {
    return Err(CompilerDiagnostic::error_at(content.span(), SharedString("the document does not contain a bibliography")));
  }
  // The auto targets have all been tried by now, so a bibliography that holds the key here has an
  // explicit target that did not match this citation.
  for (const Assigned& b : bibs) {
    if (!holds(bib_of(b), key)) continue;
    CompilerDiagnostic error =
        CompilerDiagnostic::error_at(content.span(), SharedString("citation is not covered by any bibliography"));
    error.push_hint_at(
        SharedString("a bibliography containing the key `" + key + "` exists, but its `target` excludes this citation"),
        b.elem->span());
    return Err(std::move(error));
  }
  std::string message = "citation key `" + key + "` is not present in " + (bibs.size() == 1 ? "the" : "any") +
                        " bibliography";
  return Err(CompilerDiagnostic::error_at(content.span(), SharedString(message)));
}

// The style of a run is its first citation's own, else its bibliography's.
CslStyle run_style(const Content& first, const BibliographyElem& bib) {
  Smart<CslStyleSetting> own = unpack<CiteElem>(first).style_with(StyleChain());
  if (own.is_custom()) return own.custom_value().derived;
  return bib.style_with(StyleChain()).derived;
}

// Splits every group into runs per bibliography; the parts map holds the split or the errors.
std::unordered_map<Location, GroupParts, LocationHash> split_groups(
    const QueryResult& list, std::vector<Assigned>& bibs,
    const std::unordered_map<Location, size_t, LocationHash>& targets) {
  std::unordered_map<Location, GroupParts, LocationHash> groups;
  // Counts the bibliographies seen so far. It equals the index in bibs of the next one, since bibs
  // was filled from the same list in the same order.
  size_t passed = 0;
  for (const Content& item : list) {
    if (item.is<BibliographyElem>()) {
      passed++;
      continue;
    }
    // Results are keyed by location, so a group without one cannot be stored; CiteGroup::realize
    // reports it.
    if (!item.header().location) continue;
    const std::vector<Content>& children = unpack<CiteGroup>(item).children;
    std::vector<Part> parts;
    Diagnostics errors;
    std::optional<size_t> open;  // the bibliography of the open run
    std::vector<const Content*> run;
    size_t after = 0;  // the child after the last citation handled
    // Ends the open run, if there is one: the run moves into its bibliography and parts records
    // where it went. The clear gives the moved-from vector a known empty state for the next run.
    auto close = [&] {
      if (!open) return;
      Assigned& b = bibs[*open];
      CslStyle style = run_style(*run.front(), bib_of(b));
      b.subgroups.push_back(Subgroup{&item, std::move(style), std::move(run)});
      parts.push_back(Part{nullptr, *open, b.subgroups.size() - 1});
      run.clear();
      open.reset();
    };
    // Say the children are citation A, a space, citation B, a space and citation C, with A and B
    // going to bibliography 0 and C to 1. A and B form one run and the space between them is left
    // out. At C the run closes, the second space becomes a part of its own, and C opens a new run.
    // If these are the first runs, the parts are subgroup 0 of bibliography 0, child 3, and
    // subgroup 0 of bibliography 1.
    for (size_t i = 0; i < children.size(); i++) {
      if (!children[i].is<CiteElem>()) continue;
      Result<size_t, CompilerDiagnostic> to = assign(bibs, targets, passed, children[i]);
      if (to.is_err()) {
        // Collected rather than returned, so that a group reports all its failing citations
        // together.
        errors.push(to.release_error());
        after = i + 1;
        continue;
      }
      size_t b = to.value();
      if (open && *open != b) {
        close();
        for (size_t k = after; k < i; k++) parts.push_back(Part{&children[k], 0, 0});
      }
      open = b;
      run.push_back(&children[i]);
      after = i + 1;
    }
    // The last run has no later citation to close it.
    close();
    if (!errors.empty()) {
      groups.emplace(*item.header().location, Err(std::move(errors)));
    } else {
      groups.emplace(*item.header().location, std::move(parts));
    }
  }
  return groups;
}

// Declared ahead because the two overloads call each other: an element holds a list of nodes that
// may be elements again.
bool has_number_marker(const csl::OutputNodes& nodes);

bool has_number_marker(const csl::OutputNode& node) {
  const auto* e = std::get_if<csl::OutputElement>(&node.node);
  if (e == nullptr) return false;
  if (e->marker && e->marker->kind == csl::Marker::Kind::CitationNumber) return true;
  return has_number_marker(e->children);
}

bool has_number_marker(const csl::OutputNodes& nodes) {
  for (const csl::OutputNode& n : nodes) {
    if (has_number_marker(n)) return true;
  }
  return false;
}

// Whether the style numbers its entries: only then does a list advance its numbering group.
bool numbers_citations(const csl::RenderedBibliography& bibliography, const std::vector<csl::OutputElement>& citations) {
  // The marker can sit in the body of a reference, in its separate first field or only in the
  // citations, so all three are searched.
  for (const csl::RenderedReference& ref : bibliography.references) {
    if (has_number_marker(ref.content)) return true;
    if (ref.first_field && has_number_marker(*ref.first_field)) return true;
  }
  for (const csl::OutputElement& cite : citations) {
    if (has_number_marker(cite.children)) return true;
  }
  return false;
}

csl::CitationPurpose purpose_of(CitationForm form) {
  switch (form) {
    case CitationForm::Normal: return csl::CitationPurpose::None;
    case CitationForm::Prose: return csl::CitationPurpose::Prose;
    case CitationForm::Full: return csl::CitationPurpose::Full;
    case CitationForm::Author: return csl::CitationPurpose::Author;
    case CitationForm::Year: return csl::CitationPurpose::Year;
  }
  return csl::CitationPurpose::None;
}

// The cite as the processor sees it. The hash of the supplement's text tells a new supplement from
// a repeated one, so that "ibid" and "ibid with locator" come out right; content hashes would not
// do, as they count the spans.
csl::CitationItem citation_item(const CiteElem& cite, const bib::Entry* entry) {
  csl::CitationItem out;
  out.entry = entry;
  out.hidden = is_hidden(cite);
  std::optional<CitationForm> form = cite.form_with(StyleChain());
  if (form) out.purpose = purpose_of(*form);
  if (std::optional<Content> supplement = cite.supplement_with(StyleChain())) {
    out.locator = true;
    std::string text;
    write_plain_text(*supplement, text);
    StableHasher h;
    h.write(text.data(), text.size());
    out.locator_hash = h.finish();
  }
  return out;
}

// What one bibliography's rendering gave: a rendered citation per subgroup and the references.
struct Rendered {
  std::vector<csl::OutputElement> citations;
  std::optional<csl::RenderedBibliography> bibliography;
};

// Runs the processor once for one bibliography: one request per subgroup, each in its own style; a
// full list lists every entry.
Rendered render_bibliography(const Assigned& assigned, size_t start) {
  const BibliographyElem& bib = bib_of(assigned);
  const LoadedBibliography& loaded = bib.sources.derived;
  CslStyle style = bib.style_with(StyleChain()).derived;
  std::string bib_locale = locale_code(bib.lang, bib.region);

  csl::RunRequest run;
  // The number of entries that earlier lists of the same numbering group have used up, 0 for the
  // first.
  run.starting_count = start;
  csl::BibliographyRequest& listing = run.bibliography;
  listing.locale = bib_locale;
  // The request holds bare pointers to this style, to the styles of the subgroups and to the
  // entries, so they must all live until csl::run returns.
  listing.style = &style.get();
  // Gives each entry a single place in the listing, that of its first citation, however often it
  // is cited.
  std::unordered_set<const bib::Entry*> listed;
  auto list = [&](const bib::Entry* entry) {
    if (listed.insert(entry).second) listing.entries.push_back(entry);
  };

  for (const Subgroup& sub : assigned.subgroups) {
    csl::CitationRequest request;
    // The locale of the whole run comes from its first citation, which is also the one asked for
    // the style in run_style.
    const CiteElem& first = unpack<CiteElem>(*sub.citations.front());
    request.locale = locale_code(first.lang, first.region);
    // Equal styles share one pointer, so the processor renders them as one.
    request.style = &(sub.style == style ? style : sub.style).get();
    for (const Content* c : sub.citations) {
      const CiteElem& cite = unpack<CiteElem>(*c);
      const bib::Entry* entry = loaded.find(key_text(cite));
      if (entry == nullptr) continue;  // assignment checked the key
      list(entry);
      request.items.push_back(citation_item(cite, entry));
    }
    run.citations.push_back(std::move(request));
  }
  // Uncited entries follow the cited ones; list drops those already present.
  if (bib.full_with(StyleChain())) {
    for (size_t i = 0; i < loaded.size(); i++) list(&loaded[i]);
  }

  csl::RunResult result = csl::run(run);
  return Rendered{std::move(result.citations), std::move(result.bibliography)};
}

// Used when the processor gave no bibliography for the style. A built-in style is named in the
// message, other sources get the general wording.
SharedString unsuitable(const BibliographyElem& bib) {
  CslSource source = bib.style_with(StyleChain()).source;
  if (const CslSource::Named* named = source.as_named()) {
    return SharedString("CSL style \"" + std::string(csl::builtin_style_title(named->style)) +
                        "\" is not suitable for bibliographies");
  }
  return SharedString("CSL style is not suitable for bibliographies");
}

using Links = std::vector<std::unordered_map<std::string, Location>>;

MessageResult<RenderedReferences> build_references(const Engine& engine, const Assigned& assigned,
                                                   const csl::RenderedBibliography& rendered) {
  // emplace keeps the first group that cites a key, so the link in the reference list leads to the
  // earliest mention.
  std::unordered_map<std::string, Location> first;
  for (const Subgroup& sub : assigned.subgroups) {
    for (const Content* c : sub.citations) first.emplace(key_text(unpack<CiteElem>(*c)), *sub.group->header().location);
  }
  cite_content::RenderContext context{&engine.routines, engine.world, engine.library, assigned.elem->span(), {}, {}};
  Location location = *assigned.elem->header().location;
  RenderedReferences out;
  out.hanging_indent = rendered.hanging_indent;
  for (size_t k = 0; k < rendered.references.size(); k++) {
    const csl::RenderedReference& ref = rendered.references[k];
    std::optional<Content> prefix;
    if (ref.first_field) prefix = RUNEL_TRY(cite_content::convert_node(context, *ref.first_field, nullptr, false));
    Content reference = RUNEL_TRY(cite_content::convert_nodes(context, ref.content, &prefix, false));
    if (prefix) {
      // An entry that is listed only because of full has no citing group and keeps its prefix
      // unlinked.
      if (auto found = first.find(ref.key); found != first.end()) {
        Content body = std::move(*prefix);
        if (body.span().is_detached()) body.set_span(assigned.elem->span());
        std::string text;
        // The alternative text is read straight from the processor's node where that is possible;
        // otherwise it is extracted from the converted content.
        bool cheap = cite_content::plain_text_of(*ref.first_field, text) && !cite_content::has_margin_part(ref.content);
        SharedString alt = cheap ? SharedString(text) : plain_text(body);
        prefix = pack(DirectLinkElem{found->second, std::move(body), std::move(alt)});
      }
    }
    // Entry k sits at variant k + 1, so the first is variant 1. generate_body fills links by the
    // same rule, and the two must agree for citations to reach their entries.
    out.entries.push_back(ReferenceEntry{std::move(prefix), std::move(reference), location.variant(k + 1)});
  }
  return out;
}

bool is_note_form(const CiteElem& cite) {
  std::optional<CitationForm> form = cite.form_with(StyleChain());
  return !form || *form == CitationForm::Normal;
}

SourceResult<Content> build_group(const Engine& engine, const std::vector<Assigned>& bibs,
                                  const std::vector<Rendered>& rendered, const Links& links,
                                  const std::vector<Part>& parts) {
  std::vector<Content> out;
  for (const Part& part : parts) {
    if (part.child != nullptr) {
      out.push_back(*part.child);
      continue;
    }
    const Subgroup& sub = bibs[part.bib].subgroups[part.sub];
    bool all_hidden = true;
    bool note = sub.style.is_note();
    Span span = Span::detached();
    for (const Content* c : sub.citations) {
      const CiteElem& cite = unpack<CiteElem>(*c);
      all_hidden = all_hidden && is_hidden(cite);
      // One visible citation in another form, such as prose, keeps the whole run in the text.
      // Hidden ones do not count against the footnote.
      note = note && is_note_form(cite);
      if (span.is_detached()) span = c->span();
    }
    // The run has still been through the processor, so its entries are listed although nothing
    // appears here.
    if (all_hidden) continue;
    const std::unordered_map<std::string, Location>& backlinks = links[part.bib];
    cite_content::RenderContext context{
        &engine.routines,
        engine.world,
        engine.library,
        span,
        [&](size_t i) -> std::optional<Content> {
          if (i >= sub.citations.size()) return std::nullopt;
          return unpack<CiteElem>(*sub.citations[i]).supplement_with(StyleChain());
        },
        [&](size_t i) -> std::optional<Location> {
          if (i >= sub.citations.size()) return std::nullopt;
          auto found = backlinks.find(key_text(unpack<CiteElem>(*sub.citations[i])));
          // The links stay empty for a bibliography whose style gave no list, so its citations are
          // left without a link.
          if (found == backlinks.end()) return std::nullopt;
          return found->second;
        }};
    const csl::OutputElement& citation = rendered[part.bib].citations[part.sub];
    MessageResult<Content> content = cite_content::convert_nodes(context, citation.children, nullptr, true);
    if (content.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at(span, content.release_error())});
    if (note) {
      out.push_back(pack(FootnoteElem{{}, FootnoteBody::content(content.release_value())}));
      continue;
    }
    out.push_back(content.release_value());
  }
  return Content::sequence(std::move(out));
}

std::shared_ptr<const Works> generate_body(Engine& engine, const QueryResult& list) {
  TimingScope timing("generate works");
  std::vector<Assigned> bibs;
  std::unordered_map<Location, size_t, LocationHash> targets;
  for (const Content& item : list) {
    if (!item.is<BibliographyElem>()) continue;
    bibs.push_back(Assigned{&item, {}});
    Smart<LocatableSelector> target = unpack<BibliographyElem>(item).target_with(StyleChain());
    if (target.is_auto()) continue;
    QueryResult found =
        record_introspection(engine, QueryIntrospection{{target.custom_value().selector(), item.span()}});
    for (const Content& c : found) {
      // If the targets of two bibliographies match the same element, emplace keeps the earlier
      // bibliography.
      if (c.header().location) targets.emplace(*c.header().location, bibs.size() - 1);
    }
  }
  std::unordered_map<Location, GroupParts, LocationHash> groups = split_groups(list, bibs, targets);

  // Numbering groups: the count already used by earlier lists of the group; `auto` is the empty key.
  std::unordered_map<std::optional<std::string>, size_t> numbering;
  std::vector<Rendered> rendered;
  rendered.reserve(bibs.size());
  for (const Assigned& b : bibs) {
    std::optional<Smart<Str>> group = bib_of(b).group_with(StyleChain());
    std::optional<std::string> key;
    size_t* count = nullptr;
    // Lists of one group count on: a numbered list of 3 references makes the next one start at 3.
    // A list without a group starts at 0 and adds to no count, and a style without numbers leaves
    // the count as it is.
    if (group) {
      if (group->is_custom()) key = std::string(group->custom_value().view());
      count = &numbering[key];
    }
    // Has to run in list order, since each start depends on the counts added by the lists before
    // it.
    rendered.push_back(render_bibliography(b, count ? *count : 0));
    const Rendered& r = rendered.back();
    if (count && r.bibliography && numbers_citations(*r.bibliography, r.citations)) {
      *count += r.bibliography->references.size();
    }
  }

  auto works = std::make_shared<Works>();
  Links links(bibs.size());
  for (size_t i = 0; i < bibs.size(); i++) {
    const Assigned& b = bibs[i];
    if (!b.elem->header().location) continue;
    Location location = *b.elem->header().location;
    if (!rendered[i].bibliography) {
      works->bibliographies.emplace(
          location, Err(Diagnostics{CompilerDiagnostic::error_at(b.elem->span(), unsuitable(bib_of(b)))}));
      continue;
    }
    const csl::RenderedBibliography& list_out = *rendered[i].bibliography;
    // Filled before the groups are built below, and even if converting the references then fails,
    // so that citations can still link to entries.
    for (size_t k = 0; k < list_out.references.size(); k++) {
      links[i].emplace(list_out.references[k].key, location.variant(k + 1));
    }
    MessageResult<RenderedReferences> refs = build_references(engine, b, list_out);
    if (refs.is_err()) {
      works->bibliographies.emplace(
          location, Err(Diagnostics{CompilerDiagnostic::error_at(b.elem->span(), refs.release_error())}));
      continue;
    }
    works->bibliographies.emplace(location, refs.release_value());
  }
  // The groups come last because they need the renderings and links of the bibliographies their
  // runs point to.
  for (auto& [location, parts] : groups) {
    if (parts.is_err()) {
      works->citations.emplace(location, Err(parts.release_error()));
      continue;
    }
    works->citations.emplace(location, build_group(engine, bibs, rendered, links, parts.value()));
  }
  return works;
}

}  // namespace works_gen

SourceResult<std::shared_ptr<const Works>> Works::generate(Engine& engine, Span span) {
  static auto* cache = new EngineCache<std::shared_ptr<const Works>>("works");
  QueryResult list = introspector_of(engine).query(works_selector());
  // The record's own answer is only needed when the convergence check asks it again.
  engine.sink.introspection(std::make_shared<const RecordedKind<BibliographyIntrospection>>(BibliographyIntrospection{span}));
  // The key covers the queried list alone, which the body receives by reference; its engine comes
  // in as the tracked argument instead.
  StableHasher key;
  key.write_u128(works_gen::hash_once(list));
  // One level deeper than the caller: what the body evaluates counts against the nesting limits.
  Route route = Route::extend(engine.route);
  Engine deeper = engine.with_route(route);
  return memoized(*cache, std::move(key), deeper, [&](Engine& tracked) -> SourceResult<std::shared_ptr<const Works>> {
    return works_gen::generate_body(tracked, list);
  });
}

SourceResult<Content> Works::citation(Location location, Span span) const {
  auto found = citations.find(location);
  if (found == citations.end()) {
    return Err(Diagnostics{CompilerDiagnostic::error_at(span, SharedString("citation could not be located"))
                               .and_hint(SharedString("this citation is not stably present in the document"))
                               .and_hint(SharedString("this can be caused by measurement or introspection"))});
  }
  // The errors of a group were stored rather than raised, so one failing group does not stop the
  // others; they surface when that group is asked for.
  if (found->second.is_err()) return Err(found->second.error());
  return found->second.value();
}

SourceResult<const RenderedReferences*> Works::bibliography(Location location, Span span) const {
  auto found = bibliographies.find(location);
  if (found == bibliographies.end()) {
    return Err(Diagnostics{CompilerDiagnostic::error_at(span, SharedString("bibliography could not be located"))
                               .and_hint(SharedString("this bibliography is not stably present in the document"))
                               .and_hint(SharedString("this can be caused by measurement or introspection"))});
  }
  if (found->second.is_err()) return Err(found->second.error());
  // Points into this object, so the caller must keep the Works alive for as long as it uses the
  // references.
  return &found->second.value();
}

SourceResult<Content> CiteGroup::realize(const Content& elem, Engine& engine) {
  std::shared_ptr<const Works> works = RUNEL_TRY(Works::generate(engine, elem.span()));
  // Without a location there is no key to look the result up by.
  if (!elem.header().location) {
    return Err(diag::internal_error("citation group has no location").into_diagnostics(elem.span()));
  }
  return works->citation(*elem.header().location, elem.span());
}

}  // namespace runel
