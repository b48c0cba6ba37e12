#include "runel/utils/scalar.h"

#include <charconv>
#include <ostream>

namespace runel {

// The shortest digits that read back as the same float, written positionally (never with an
// exponent), as the standard decimal form of floats is.
std::string Scalar::to_string() const {
  char buffer[400];  // the longest fixed form of a double is about 330 characters
  auto result = std::to_chars(buffer, buffer + sizeof buffer, m_value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

std::ostream& operator<<(std::ostream& out, Scalar s) { return out << s.to_string(); }

}  // namespace runel
