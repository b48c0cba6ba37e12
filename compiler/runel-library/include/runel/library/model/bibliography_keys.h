// Whether some bibliography of the document holds a key, which decides whether a reference is a
// citation. Bibliographies do not load their entries yet, so by default none holds a key.
//
// Tests of what references do with bibliography keys install a stand-in answer. It is one
// process-wide pointer: install it before a compile and remove it after, never during one. Its
// answers are not recorded, so a document compiled both with and without it may be laid out from
// memoised results of the other; give such tests documents of their own.
#pragma once

#include "runel/library/foundations/label.h"
#include "runel/syntax/span.h"

namespace runel {

struct Engine;

bool bibliography_has(Engine& engine, Label key, Span span);

namespace testing {

// A stand-in for the document's bibliographies: true for the keys they would hold.
using BibliographyKeys = bool (*)(Label key);

// Installs `keys` (null removes the stand-in) and returns the one installed before.
BibliographyKeys set_bibliography_keys(BibliographyKeys keys);

}  // namespace testing

}  // namespace runel
