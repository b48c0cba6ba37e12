#include "runel/assets/linebreak.h"

#include "incbin.h"

// Aligned for ICU, which reads the rules' header as 32-bit words.
RUNEL_INCBIN(runel_cj_line_rules, RUNEL_CJ_LINE_RULES)

namespace runel::assets {

std::span<const uint8_t> cj_line_rules() { return {runel_cj_line_rules, runel_cj_line_rules_end}; }

}  // namespace runel::assets
