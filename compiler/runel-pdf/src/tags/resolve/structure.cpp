// Which elements lists, tables and outlines may hold under PDF/UA-1.
#include "tags/resolve/structure.h"

#include <initializer_list>
#include <string>

namespace runel::pdf_export::tags {

namespace {

namespace pw = ::runel::pdf_writer;
using K = pw::StructKind;

// A Caption is not listed in `allowed`: `captions` lets it through the kind check, and its count
// is judged separately.
struct Rule {
  std::initializer_list<K> allowed;
  bool captions = false;
};

// None: the kind holds anything.
const Rule* rule_of(K kind) {
  // `allowed` refers to an array that lives as long as its Rule, so these stay static; the
  // returned pointers then stay valid too.
  static const Rule toc{{K::TOC, K::TOCI}};
  static const Rule toci{{K::TOC, K::P, K::Lbl, K::Reference, K::NonStruct}};
  static const Rule list{{K::L, K::LI}, true};
  static const Rule item{{K::Lbl, K::LBody}};
  static const Rule table{{K::TR, K::THead, K::TBody, K::TFoot}, true};
  static const Rule row{{K::TH, K::TD}};
  static const Rule section{{K::TR}};
  switch (kind) {
    case K::TOC: return &toc;
    case K::TOCI: return &toci;
    case K::L: return &list;
    case K::LI: return &item;
    case K::Table: return &table;
    case K::TR: return &row;
    case K::THead:
    case K::TBody:
    case K::TFoot: return &section;
    default: return nullptr;
  }
}

Span span_of(const pw::TagNode& node) { return node.location ? Span::from_raw(*node.location) : Span::detached(); }

}  // namespace

// Looks at direct children only, so `children` must be filled in before the call. Deeper levels
// had their own call when they were finished, as children finish before their parent.
void check_structure(const ProfileSet& profiles, const pw::TagTree& tree, uint32_t element, Diagnostics& errors) {
  const pw::TagNode& parent = tree.nodes[element];
  const Rule* rule = rule_of(parent.kind);
  if (rule == nullptr) return;
  std::string p(pw::struct_description(parent.kind));
  std::string message = profiles.list() + " error: invalid " + p + " structure";
  auto error = [&](Span span, std::string hint, std::string_view second) {
    errors.push(CompilerDiagnostic::error_at_str(span, message).and_hint_str(hint).and_hint_str(second));
  };
  constexpr std::string_view show_rule = "this is probably caused by a show rule";
  bool marked = false;
  std::vector<std::optional<Span>> captions;
  for (uint32_t c : parent.children) {
    const pw::TagNode& child = tree.nodes[c];
    // Bare leaves, annotations among them, reach lists and tables as they are and give one error
    // however many there are. In a TOC or TOCI the resolver has already gathered them into a Span,
    // which fails the kind check below instead.
    if (child.leaf) {
      marked = true;
      continue;
    }
    if (rule->captions && child.kind == K::Caption) {
      captions.push_back(child.location ? std::optional(Span::from_raw(*child.location)) : std::nullopt);
      continue;
    }
    bool allowed = false;
    for (K k : rule->allowed) allowed = allowed || k == child.kind;
    if (allowed) continue;
    // Elements made for text attributes have no location: a Strong straight inside a TR is
    // reported at the TR.
    Span at = child.location ? Span::from_raw(*child.location) : span_of(parent);
    error(at, p + " may not contain " + std::string(pw::struct_description(child.kind)), show_rule);
  }
  if (captions.size() > 1) {
    std::string several = p + " may not contain multiple caption (Caption) tags";
    bool unknown = false;
    for (const auto& at : captions) unknown = unknown || !at || at->is_detached();
    // One caption without a usable span turns the whole set into a single error at the parent;
    // otherwise three captions give three errors, the first included.
    if (unknown)
      error(span_of(parent), several, show_rule);
    else
      for (const auto& at : captions) error(*at, several, "avoid manually calling `figure.caption`");
  }
  if (marked) error(span_of(parent), p + " may not contain marked content directly", show_rule);
}

}  // namespace runel::pdf_export::tags
