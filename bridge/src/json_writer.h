// The few JSON pieces the bridge writes, appended to a growing text: strings with the usual
// escapes (control characters as \b \t \n \f \r or \u00XX; everything else, non-ASCII included, as
// its UTF-8 bytes) and numbers in the shortest form that reads back as the same double, null when
// not finite. No white space is ever written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace runel::bridge {

void json_string(std::string& out, std::string_view text);
void json_number(std::string& out, double value);
void json_unsigned(std::string& out, uint64_t value);

}  // namespace runel::bridge
