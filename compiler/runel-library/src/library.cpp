#include "runel/library/library.h"

namespace runel {

Library::Library(Module global, Module math)
    : m_global(std::move(global)), m_math(std::move(math)), m_std(Value(m_global), Span::detached()) {}

}  // namespace runel
