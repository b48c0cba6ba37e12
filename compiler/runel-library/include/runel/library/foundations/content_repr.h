// The source-code form of content, as `repr` and printed arrays and dictionaries show it.
//
// An element prints as its name and the fields it holds, unless its descriptor has a form of its
// own (sequence, styled, space, text, symbol). The label is never shown. Printing only reads and
// never fails.
#pragma once

#include <string_view>

#include "runel/library/foundations/content.h"
#include "runel/utils/shared_string.h"

namespace runel {

SharedString repr_content(const Content& content);
// Text as markup: "[" + text + "]".
SharedString repr_markup(std::string_view text);
// "[]" for no children, else "sequence(" and the children's forms.
SharedString repr_sequence(const Content& content);
// "styled(child: " and the child's form, then ", ..)": the styles are not shown.
SharedString repr_styled(const Content& content);

}  // namespace runel
