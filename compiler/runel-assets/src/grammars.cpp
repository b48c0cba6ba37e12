/*
 * Embeds the grammar files and tabulates them: the list is expanded once to assemble the bytes and
 * once to build rows over their start and end labels.
 */
#include "runel/assets/grammars.h"

#include "incbin.h"

#define RUNEL_GRAMMAR(sym, file, scope) RUNEL_INCBIN(runel_grammar_##sym, RUNEL_ASSETS_GRAMMARS "/" file)
#include "grammars.def"
#undef RUNEL_GRAMMAR

namespace runel::assets {

namespace {
#define RUNEL_GRAMMAR(sym, file, scope) \
  GrammarFile{file, scope, std::span<const uint8_t>(runel_grammar_##sym, runel_grammar_##sym##_end)},
const GrammarFile kGrammars[] = {
#include "grammars.def"
};
#undef RUNEL_GRAMMAR
}  // namespace

std::span<const GrammarFile> grammars() { return kGrammars; }

}  // namespace runel::assets
