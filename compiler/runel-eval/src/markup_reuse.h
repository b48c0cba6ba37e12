// Contents of the evaluations before, given back for markup they meet again unchanged.
#pragma once

#include <optional>

#include "runel/library/foundations/content.h"
#include "runel/syntax/span.h"
#include "runel/syntax/syntax_node.h"
#include "runel/utils/shared_string.h"

namespace runel::markup_reuse {

// An edit evaluates its document again, and most of it is words and plain strong or emphasised
// text that the reparse left alone, with their spans. Giving back the content made for them last
// time keeps that content's cached hash, so what hashes the evaluated document afterwards pays
// only for what the edit made new.
//
// Only markup whose content follows from its syntax alone is kept: a text leaf (by its span and
// text) and a strong or emphasis node whose body holds text and spaces only (by its record, which
// the entry keeps alive, and its span). Entries live for two generations; evaluating a main file
// starts the next one. Any thread may ask.

// The next generation: what the one before last did not use again is dropped.
void next_generation();

std::optional<Content> find_text(Span span, const SharedString& text);
void keep_text(Span span, const SharedString& text, const Content& content);

// Whether the node (a strong or emphasis node) is one whose content may be kept.
bool plain(const SyntaxNode& node);
std::optional<Content> find_node(const SyntaxNode& node);
void keep_node(const SyntaxNode& node, const Content& content);

}  // namespace runel::markup_reuse
