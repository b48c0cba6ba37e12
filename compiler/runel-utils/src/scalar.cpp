#include "runel/utils/scalar.h"

#include <fmt/format.h>

#include <ostream>

namespace runel {

std::string Scalar::to_string() const { return fmt::format("{}", m_value); }

std::ostream& operator<<(std::ostream& out, Scalar s) { return out << s.to_string(); }

}  // namespace runel
