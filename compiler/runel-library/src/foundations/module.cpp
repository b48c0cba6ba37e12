#include "runel/library/foundations/module.h"

namespace runel {

Module::Module(std::optional<Str> name)
    : m_name(name.value_or(Str())), m_inner(Arc<Inner>::make(Inner{Content::empty(), std::nullopt})) {}

std::optional<std::string_view> Module::name() const {
  if (m_name.empty()) return std::nullopt;
  return m_name.view();
}

Module Module::with_content(Content content) && {
  m_inner.make_mut().content = std::move(content);
  return std::move(*this);
}

Module Module::with_file(FileId file) && {
  m_inner.make_mut().file = file;
  return std::move(*this);
}

}  // namespace runel
