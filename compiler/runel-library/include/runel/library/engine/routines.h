// Routines: the table through which the library calls back into the evaluator and layout, which
// sit above it and so cannot be linked from here.
//
// A table of plain function pointers and the native rule map, put together once from the entries
// of the packages a program links (`link_routines`; the compiler's table is `routines()`) and never
// changed; every library holds it and every engine borrows it, so any thread may read it. Every entry is set: a library checks its table when it is built
// (`check_complete`), so callers use the entries without testing them. Tests may fill a table of
// their own. The rule map counts towards the hash of each library that holds the table.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/library/diag.h"

namespace runel {

class Args;
class Color;
class Content;
class Context;
class Frame;
class Func;
class Locator;
class Route;
class Sink;
class StyleChain;
class Value;
struct ClosureRecord;
struct Engine;
struct Size;
template <class T>
struct Axes;

class World;
class Introspector;
class TraceTarget;
class Library;
class Module;

class Scope;
class StringSpan;
class NativeRuleMap;
class RealizeMode;
class SplitLocator;
struct RealizeArenas;
enum class SyntaxMode : uint8_t;

struct Routines {
  // Binds the arguments to the closure's parameters and evaluates its body. `func` is the function
  // value being called, so that the body can refer to itself; the library serves the body's imports
  // and string evaluations.
  using EvalClosure = SourceResult<Value> (*)(const Func& func, const ClosureRecord& closure,
                                              const Routines& routines, const World* world,
                                              const Library* library, const Introspector* introspector, const TraceTarget* trace_target,
                                              Sink& sink, const Route& route, Context& context, Args args);

  // Parses the text in `mode` and evaluates it with the extra bindings of `scope`, under a route
  // of its own.
  using EvalString = SourceResult<Value> (*)(const World* world, const Library& library, Sink& sink,
                                             const Introspector* introspector, const Context& context,
                                             std::string_view text, const StringSpan& span, SyntaxMode mode,
                                             const Scope& scope);

  // Lays the content out into exactly one frame, in one region of `size` that the content fills
  // on each axis whose `expand` flag is set, and shrinks to fit on the others.
  using LayoutFrame = SourceResult<Frame> (*)(Engine& engine, const Content& content, const Locator& locator,
                                              StyleChain styles, Size size, Axes<bool> expand);

  // Realizes the content in the mode into (content, styles) pairs that point into `content`,
  // `styles` and `arenas` (engine/realize_mode.h).
  using Realize = SourceResult<std::vector<std::pair<const Content*, StyleChain>>> (*)(
      RealizeMode mode, Engine& engine, SplitLocator& locator, RealizeArenas& arenas, const Content& content,
      StyleChain styles);

  // The HTML target's entries: its module, the MathML body of an element and a filled span. The
  // module answers an internal error until that target exists, the MathML body never answers, and
  // the span leaves the content as it is.
  using HtmlModule = HintedResult<Module> (*)();
  // Whether the element is a MathML element of the HTML target and, when so, its body (null for
  // none), which lives in the element.
  struct MathmlBody {
    bool answered = false;
    const Content* body = nullptr;
  };
  using HtmlMathmlBody = MathmlBody (*)(const Content& content, StyleChain styles);
  // The content in a span whose text takes the colour, spanned like the content.
  using HtmlSpanFilled = Content (*)(Content content, const Color& color);

  // The native show rules of every target, built once and then only read.
  const NativeRuleMap* rules = nullptr;
  EvalString eval_string = nullptr;
  EvalClosure eval_closure = nullptr;
  Realize realize = nullptr;
  LayoutFrame layout_frame = nullptr;
  HtmlModule html_module = nullptr;
  HtmlMathmlBody html_mathml_body = nullptr;
  HtmlSpanFilled html_span_filled = nullptr;
};

// Ends the process, naming every unset entry in one message, unless all of them are set.
void check_complete(const Routines& routines);

}  // namespace runel
