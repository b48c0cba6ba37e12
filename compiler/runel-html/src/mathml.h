// MathML export: a resolved equation as MathML elements. Layout decisions (spacing, script sizes,
// cramping, stretching) were made by the resolver; the converter writes an attribute only where a
// MathML renderer would by itself decide otherwise.
#pragma once

#include <vector>

#include "runel/library/diag.h"

namespace runel {

class Content;
class MathItem;
class StyleChain;
struct Engine;

namespace html {

// The contents of the equation's root run, to be joined into the math element. Warnings for what
// MathML cannot show go to the engine's sink.
SourceResult<std::vector<Content>> convert_equation(const MathItem& root, Engine& engine, StyleChain styles,
                                                    bool block);

// One content stays itself; none or several become a row element of them.
Content into_content(std::vector<Content> contents);

}  // namespace html

}  // namespace runel
