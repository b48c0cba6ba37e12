#include "runel/library/foundations/module.h"

#include "runel/library/foundations/value_hash.h"
#include "runel/utils/hash.h"

namespace runel {

Module Module::new_(SharedString name, Scope scope) {
  return Module(std::move(name), Arc<Inner>::make(Inner{std::move(scope), Content::empty(), std::nullopt, true}));
}

Module Module::anonymous(Scope scope) {
  return Module(SharedString(), Arc<Inner>::make(Inner{std::move(scope), Content::empty(), std::nullopt, false}));
}

Module::Module(std::optional<Str> name)
    : m_name(name.value_or(Str())),
      m_inner(Arc<Inner>::make(Inner{Scope::new_(), Content::empty(), std::nullopt, name.has_value()})) {}

std::optional<std::string_view> Module::name() const {
  if (!m_inner->has_name) return std::nullopt;
  return m_name.view();
}

Content Module::content() && {
  Arc<Inner> inner = std::move(m_inner);
  m_name = SharedString();
  // The only holder may take the content; nobody else can gain a reference meanwhile.
  if (inner.is_unique()) return std::move(inner.make_mut().content);
  return inner->content;
}

SharedString Module::repr() const {
  std::optional<std::string_view> n = name();
  if (!n) return "<module>";
  SharedString out("<module ");
  out.push_str(*n);
  out.push('>');
  return out;
}

Module Module::with_content(Content content) && {
  m_inner.make_mut().content = std::move(content);
  return std::move(*this);
}

Module Module::with_file_id(FileId id) && {
  m_inner.make_mut().file = id;
  return std::move(*this);
}

Module Module::with_name(SharedString name) && {
  // The record says whether a name is present, so one without gets a copy that does.
  if (!m_inner->has_name) m_inner.make_mut().has_name = true;
  m_name = std::move(name);
  return std::move(*this);
}

// By contents, never by identity: evaluating one source twice gives equal keys.
template <class H>
void Module::hash(H& h) const {
  std::optional<std::string_view> own_name = name();
  h.write_usize(own_name ? 1 : 0);
  if (own_name) h.write_str(*own_name);
  m_inner->scope.hash(h);
  hash_content(h, m_inner->content);
  h.write_usize(m_inner->file ? 1 : 0);
  if (m_inner->file) h.write_u16(m_inner->file->raw());
}
template void Module::hash(StableHasher&) const;
template void Module::hash(DynHasher&) const;

}  // namespace runel
