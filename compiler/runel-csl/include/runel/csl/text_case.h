// CSL's text-case on plain text: lowercase, uppercase, capitalize-first, capitalize-all, sentence
// and title case, with Unicode case mapping. Parts of the text may be protected (a title's «{DNA}»),
// and keep their case whatever is asked. A pure function of its inputs.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runel/csl/formatting.h"
#include "runel/formats/byte_range.h"

namespace runel::csl {

// `protect` lists byte ranges of `text` to leave as they are, sorted and not overlapping. Title
// case applies only to English (`english`); other languages keep the text as it is. `language`
// (a language tag, or empty) chooses the case mapping where it differs: Turkish and Azerbaijani
// map the dotted and dotless i apart.
std::string apply_text_case(std::string_view text, TextCase text_case, bool english,
                            std::span<const formats::ByteRange> protect = {}, std::string_view language = {});
// The same over text made of runs (of rich text): `cuts` are the sorted byte offsets where one run
// ends and the next begins; the result holds one text per run, so that each run keeps its own
// formatting while the case rules see the whole text.
std::vector<std::string> apply_text_case_split(std::string_view text, TextCase text_case, bool english,
                                               std::span<const formats::ByteRange> protect,
                                               std::span<const size_t> cuts, std::string_view language = {});

}  // namespace runel::csl
