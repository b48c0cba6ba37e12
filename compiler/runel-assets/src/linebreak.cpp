#include "runel/assets/linebreak.h"

// Aligned for ICU, which reads the rules' header as 32-bit words.
__asm__(".pushsection .rodata\n"
        ".balign 16\n"
        "runel_cj_line_rules:\n"
        ".incbin \"" RUNEL_CJ_LINE_RULES "\"\n"
        "runel_cj_line_rules_end:\n"
        ".popsection\n");
extern "C" const uint8_t runel_cj_line_rules[] __asm__("runel_cj_line_rules");
extern "C" const uint8_t runel_cj_line_rules_end[] __asm__("runel_cj_line_rules_end");

namespace runel::assets {

std::span<const uint8_t> cj_line_rules() { return {runel_cj_line_rules, runel_cj_line_rules_end}; }

}  // namespace runel::assets
