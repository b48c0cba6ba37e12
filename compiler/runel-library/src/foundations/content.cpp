#include "runel/library/foundations/content.h"

#include <optional>
#include <utility>
#include <vector>

#include "runel/library/errors.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/value_hash.h"

namespace runel {

ContentHeader* content_detail::g_empty_box = nullptr;
const ContentVtable* content_detail::g_empty_vtable = nullptr;

namespace {

// Through the shared queue, so that deep trees of content do not use stack in proportion to their
// depth.
void drop_box(ContentHeader* box, const ContentVtable* vtable) {
  destroy_block(
      box, [](void* b, const void* v) { static_cast<const ContentVtable*>(v)->drop(static_cast<ContentHeader*>(b)); },
      vtable);
}

// Never released: handles onto it may outlive every static destructor.
const Content& shared_empty() {
  static const Content* const kEmpty = [] {
    const Content* empty = new Content(pack(SequenceElem{}));
    ContentHeader* box = const_cast<ContentHeader*>(empty->raw_box());
    box->refs.retain();
    content_detail::g_empty_vtable = &empty->vtable();
    __atomic_store_n(&content_detail::g_empty_box, box, __ATOMIC_RELEASE);
    return empty;
  }();
  return *kEmpty;
}

}  // namespace

Content::Content() : Content(shared_empty()) {}

void Content::drop() { drop_box(m_box, m_vtable); }

void Content::become_first_empty() {
  const Content& empty = shared_empty();
  m_box = empty.m_box;
  m_vtable = empty.m_vtable;
  m_span = Span::detached();
}

Content Content::from_raw(ContentHeader* box, const ContentVtable& vtable, Span span) {
  return Content(box, &vtable, span);
}

Content Content::spanned(Span span) && {
  if (m_span.is_detached()) m_span = span;
  return std::move(*this);
}

ContentHeader& Content::header_mut() {
  // A count of 1 cannot rise behind our back: any new handle would be copied from this one.
  if (!m_box->refs.is_unique()) {
    ContentHeader* copy = m_vtable->clone(m_box);
    release();
    m_box = copy;
  }
  return *m_box;
}

ContentHeader* Content::raw_box_mut() {
  header_mut().hash.reset();
  return m_box;
}

Content Content::labelled(Label label) && {
  set_label(label);
  return std::move(*this);
}

Content Content::located(Location location) && {
  set_location(location);
  return std::move(*this);
}

Content Content::guarded(RecipeIndex recipe) && {
  header_mut().lifecycle.insert(recipe);
  return std::move(*this);
}

std::string Content::debug() const {
  if (m_vtable->debug) return m_vtable->debug(*this);
  return std::string(m_vtable->type_name);
}

namespace {

// How many element hashes this thread is computing inside one another. Past the limit, the
// descendants are hashed first, deepest first, from a list, so that deep content needs no stack.
thread_local int t_elem_hash_depth = 0;
constexpr int kElemHashNesting = 64;

bool hash_missing(const Content& content) { return content.header().hash.load() == 0; }

// The contents reachable through `value`'s arrays and dictionaries whose hash is still missing.
void push_missing_contents(const Value& value, std::vector<std::pair<Content, bool>>& out) {
  std::vector<const Value*> pending = {&value};
  while (!pending.empty()) {
    const Value* v = pending.back();
    pending.pop_back();
    switch (v->kind()) {
      case ValueKind::Content:
        if (hash_missing(v->as<Content>())) out.emplace_back(v->as<Content>(), false);
        break;
      case ValueKind::Array:
        for (const Value& item : v->as<Array>()) pending.push_back(&item);
        break;
      case ValueKind::Dict:
        for (const auto& entry : v->as<Dict>()) pending.push_back(&entry.second);
        break;
      default: break;
    }
  }
}

// Fills the hashes of `root`'s descendants bottom-up, then of `root`: each element is hashed once
// all the contents its fields hold are, so none of them recurses further.
void hash_bottom_up(const Content& root) {
  std::vector<std::pair<Content, bool>> stack;
  stack.emplace_back(root, false);
  while (!stack.empty()) {
    // Named members, not a structured binding: clang before 16 cannot capture one in a lambda.
    Content content = std::move(stack.back().first);
    const bool expanded = stack.back().second;
    stack.pop_back();
    if (!hash_missing(content)) continue;
    const ContentVtable& vtable = content.vtable();
    if (expanded) {
      // Clang 14 cannot capture a structured binding.
      const Content& hashed = content;
      content.header().hash.get_or_insert_with([&] { return vtable.hash(hashed); });
      continue;
    }
    stack.emplace_back(content, true);
    for (const FieldVtable& field : vtable.fields) {
      if (field.get == nullptr) continue;
      // The contents found are handles of their own, so they outlive the field value.
      std::optional<Value> value = field.get(content);
      if (value) push_missing_contents(*value, stack);
    }
  }
}

}  // namespace

u128 Content::elem_hash() const {
  // Out of line, so that the cached read, which nearly every call takes, saves no registers.
  auto compute = [this]() __attribute__((noinline)) {
    if (t_elem_hash_depth >= kElemHashNesting) {
      hash_bottom_up(*this);
      const u128 cached = m_box->hash.load();
      if (cached != 0) return cached;
    }
    t_elem_hash_depth++;
    const u128 hash = m_box->hash.get_or_insert_with([&] { return m_vtable->hash(*this); });
    t_elem_hash_depth--;
    return hash;
  };
  const u128 cached = m_box->hash.load();
  if (cached != 0) [[likely]] return cached;
  return compute();
}

void Content::hash(StableHasher& h) const { hash_content(h, *this); }

bool operator==(const Content& a, const Content& b) {
  if (a.m_vtable != b.m_vtable) return false;
  if (a.m_vtable->eq) return a.m_vtable->eq(a, b);
  for (const FieldVtable& field : a.m_vtable->fields) {
    if (!field.eq(a, b)) return false;
  }
  return true;
}

}  // namespace runel
