// The parser: Runel text in, a lossless syntax tree out.
//
// Free functions, each running one private parser over a borrowed text on the calling thread; they
// share nothing but constant tables, so parses of different texts may run concurrently. The
// returned nodes own their texts (SharedString), so the input may go away afterwards.
//
// Parsing never fails: the leaves of the result read back the input byte for byte, and every
// problem sits in the tree as an error node (or, for an empty strong or emphasized span, a
// warning). Nesting deeper than 256 grammar levels becomes one error node instead of stack depth.
//
// `parse_block_alone` and `parse_markup_run` are the incremental reparser's entry points: they
// parse a part of a text and answer none when that part does not parse on its own.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "runel/syntax/syntax_node.h"

namespace runel {

// A whole source file: a node of kind Markup.
SyntaxNode parse(std::string_view text);
// Text in code mode (a string evaluated as code): a node of kind Code.
SyntaxNode parse_code(std::string_view text);
// Text in math mode: a node of kind Math.
SyntaxNode parse_math(std::string_view text);

// The code block or content block that opens at range.first, or none when it does not end exactly
// at range.second or a bracket, brace or parenthesis inside it was rejected or missing.
std::optional<SyntaxNode> parse_block_alone(std::string_view text, IndexRange range);

// Markup from range.first up to range.second, starting in the given at-start and bracket-nesting
// state and leaving both as they stand after the last node. None when the run does not stop
// exactly at range.second or its brackets did not balance. Outside the top level (`top_level`
// false) the run also stops in front of a "]" that no bracket of the run opened.
std::optional<std::vector<SyntaxNode>> parse_markup_run(std::string_view text, IndexRange range, bool& at_start,
                                                        size_t& nesting, bool top_level);

}  // namespace runel
