#include "runel/library/foundations/module.h"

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

Module Module::with_content(Content content) && {
  m_inner.make_mut().content = std::move(content);
  return std::move(*this);
}

Module Module::with_file_id(FileId id) && {
  m_inner.make_mut().file = id;
  return std::move(*this);
}

void Module::hash(StableHasher& h) const {
  stable_hash(h, name());
  m_inner->scope.hash(h);
  // TODO: the content's hash comes with content; until then contents add nothing, so modules that
  // differ only in content hash alike.
  stable_hash(h, m_inner->file);
}

}  // namespace runel
