/*
 * Builds the table of translation files at compile time and publishes it through one
 * constant-initialised span.
 */
#include "runel/assets/translations.h"

#include <iterator>

namespace runel::assets {

namespace {
constexpr TranslationFile kTranslationFiles[] = {
#include "translations.inc"
};
static_assert(std::size(kTranslationFiles) == 100);
}  // namespace

constinit const std::span<const TranslationFile> TRANSLATION_FILES(kTranslationFiles);

}  // namespace runel::assets
