/*
 * Builds the standard library that documents are evaluated against: one global scope of types,
 * elements, functions, symbols and modules, packed with the math module into a Library. A builder
 * starts from a routines table, optionally takes features and inputs, and is used up by `build`,
 * which passes a single scope through the defining helpers one after another. The category is
 * state on that scope: a helper that sets one clears it before returning, so that it does not
 * carry over to the next helper's names. The feature set is shared by several steps of `build` and
 * ends up in the Library.
 */
#include "runel/library/library_builder.h"

#include "runel/library/engine/routines.h"
#include "runel/library/foundations/calc.h"
#include "runel/library/foundations/element_gen.h"
#include "runel/library/foundations/sys.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/gen/foundations/array.gen.h"
#include "runel/library/gen/foundations/assert.gen.h"
#include "runel/library/gen/foundations/eval.gen.h"
#include "runel/library/gen/foundations/plugin.gen.h"
#include "runel/library/gen/foundations/repr.gen.h"
#include "runel/library/gen/foundations/target.gen.h"
#include "runel/library/gen/introspection/location.gen.h"
#include "runel/library/gen/introspection/metadata.gen.h"
#include "runel/library/gen/introspection/query.gen.h"
#include "runel/library/gen/loading/cbor.gen.h"
#include "runel/library/gen/loading/csv.gen.h"
#include "runel/library/gen/loading/json.gen.h"
#include "runel/library/gen/loading/read.gen.h"
#include "runel/library/gen/loading/toml.gen.h"
#include "runel/library/gen/loading/xml.gen.h"
#include "runel/library/gen/loading/yaml.gen.h"
#include "runel/library/gen/text/case.gen.h"
#include "runel/library/gen/text/deco.gen.h"
#include "runel/library/gen/text/linebreak.gen.h"
#include "runel/library/gen/text/lorem.gen.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/library/gen/text/shift.gen.h"
#include "runel/library/gen/text/smallcaps.gen.h"
#include "runel/library/gen/text/smartquote.gen.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/gen/visualize/color.gen.h"
#include "runel/library/gen/visualize/curve.gen.h"
#include "runel/library/gen/visualize/image.gen.h"
#include "runel/library/gen/visualize/line.gen.h"
#include "runel/library/gen/visualize/polygon.gen.h"
#include "runel/library/gen/visualize/shape.gen.h"
#include "runel/library/layout/align.h"
#include "runel/library/layout/define.h"
#include "runel/library/layout/dir.h"
#include "runel/library/math/module.h"
#include "runel/library/model/define.h"
#include "runel/library/pdf/module.h"
#include "runel/library/symbols/symbols.h"
#include "runel/library/visualize/color.h"

namespace runel {

namespace {

// Takes the inputs by value because they are handed on to the `sys` module; nothing else here
// reads them. Type names are spelled out, while the functions are defined from their data alone,
// so renaming one of those is done where its data is declared.
void define_foundations(Scope& scope, Dict inputs) {
  scope.set_category(DefinitionCategory::Foundations);
  scope.define_type("bool", types::bool_);
  scope.define_type("int", types::int_);
  scope.define_type("float", types::float_);
  scope.define_type("str", types::str);
  scope.define_type("label", types::label);
  scope.define_type("bytes", types::bytes);
  scope.define_type("content", types::content);
  scope.define_type("array", types::array);
  scope.define_type("dictionary", types::dictionary);
  scope.define_type("function", types::function);
  scope.define_type("arguments", types::arguments);
  scope.define_type("type", types::type);
  scope.define_type("module", types::module);
  scope.define_type("regex", types::regex);
  scope.define_type("selector", types::selector);
  scope.define_type("datetime", types::datetime);
  scope.define_type("decimal", types::decimal);
  scope.define_type("symbol", types::symbol);
  scope.define_type("duration", types::duration);
  scope.define_type("version", types::version);
  scope.define_type("path", types::path);
  scope.define_func_with_data(kRepr);
  scope.define_func_with_data(kPanic);
  scope.define_func_with_data(kAssert);
  scope.define_func_with_data(kEval);
  scope.define_func_with_data(kPlugin);
  scope.define_func_with_data(kTarget);
  // These two are modules bound as plain values, made anew for each library, still under the
  // Foundations category.
  scope.define_value("calc", Value(calc::module()));
  scope.define_value("sys", Value(sys::module(std::move(inputs))));
  scope.clear_category();
}

// The category has to be set before the first definition and cleared after the last; a new text
// element or function belongs between the two calls.
void define_text(Scope& scope) {
  scope.set_category(DefinitionCategory::Text);
  // Elements are listed as vtable addresses because an initializer list cannot hold references;
  // the loop hands on the vtable itself, not a copy.
  for (const ContentVtable* element :
       {&TextElem::vtable(), &LinebreakElem::vtable(), &SmartQuoteElem::vtable(), &SubElem::vtable(),
        &SuperElem::vtable(), &UnderlineElem::vtable(), &OverlineElem::vtable(), &StrikeElem::vtable(),
        &HighlightElem::vtable(), &SmallcapsElem::vtable(), &RawElem::vtable()}) {
    define_element(scope, *element);
  }
  scope.define_func_with_data(kLower);
  scope.define_func_with_data(kUpper);
  scope.define_func_with_data(kLorem);
  scope.clear_category();
}

// Only types and elements are defined here. The colour constructors that work without the `color`
// prefix come from the prelude, which sets no category.
void define_visualize(Scope& scope) {
  scope.set_category(DefinitionCategory::Visualize);
  scope.define_type("color", types::color);
  scope.define_type("gradient", types::gradient);
  scope.define_type("tiling", types::tiling);
  scope.define_type("stroke", types::stroke);
  for (const ContentVtable* element :
       {&ImageElem::vtable(), &LineElem::vtable(), &RectElem::vtable(), &SquareElem::vtable(),
        &EllipseElem::vtable(), &CircleElem::vtable(), &PolygonElem::vtable(), &CurveElem::vtable()}) {
    define_element(scope, *element);
  }
  scope.clear_category();
}

void define_introspection(Scope& scope) {
  scope.set_category(DefinitionCategory::Introspection);
  scope.define_type("location", types::location);
  scope.define_type("counter", types::counter);
  scope.define_type("state", types::state);
  // A single element needs no list; it still has to stand between the setting and the clearing of
  // the category.
  define_element(scope, MetadataElem::vtable());
  scope.define_func_with_data(kHere);
  scope.define_func_with_data(kQuery);
  scope.define_func_with_data(kLocate);
  scope.clear_category();
}

void define_data_loading(Scope& scope) {
  scope.set_category(DefinitionCategory::DataLoading);
  // Adding a loader means adding its data to this list; the loop then files it under DataLoading
  // like the others.
  for (const NativeFuncData* func : {&kRead, &kCsv, &kJson, &kToml, &kYaml, &kCbor, &kXml}) {
    scope.define_func_with_data(*func);
  }
  scope.clear_category();
}

// The names every document has without a module: colours, colour constructors, `range`, the
// directions and the alignments. Colour components are the exact floats, not bytes over 255.
void define_prelude(Scope& scope) {
  struct NamedColor {
    const char* name;
    ProcessColor color;
  };
  // Keep these literals as they are: navy's green is 0.121569, while 31 / 255 is about 0.1215686,
  // so recomputing a component from a byte would give a different float and change the colour's
  // value.
  const NamedColor colors[] = {
      {"black", ProcessColor::luma(0.0f)},
      {"gray", ProcessColor::luma(0.6666666f)},
      {"silver", ProcessColor::luma(0.8666667f)},
      {"white", ProcessColor::luma(1.0f)},
      {"navy", ProcessColor::rgb(0.0f, 0.121569f, 0.247059f)},
      {"blue", ProcessColor::rgb(0.0f, 0.454902f, 0.85098f)},
      {"aqua", ProcessColor::rgb(0.4980392f, 0.858823f, 1.0f)},
      {"teal", ProcessColor::rgb(0.223529f, 0.8f, 0.8f)},
      {"eastern", ProcessColor::rgb(0.13725f, 0.615686f, 0.678431f)},
      {"purple", ProcessColor::rgb(0.694118f, 0.05098f, 0.788235f)},
      {"fuchsia", ProcessColor::rgb(0.941177f, 0.070588f, 0.745098f)},
      {"maroon", ProcessColor::rgb(0.521569f, 0.078431f, 0.294118f)},
      {"red", ProcessColor::rgb(1.0f, 0.254902f, 0.211765f)},
      {"orange", ProcessColor::rgb(1.0f, 0.521569f, 0.105882f)},
      {"yellow", ProcessColor::rgb(1.0f, 0.8627451f, 0.0f)},
      {"olive", ProcessColor::rgb(0.239216f, 0.6f, 0.4392157f)},
      {"green", ProcessColor::rgb(0.1803922f, 0.8f, 0.2509804f)},
      {"lime", ProcessColor::rgb(0.0039216f, 1.0f, 0.4392157f)},
  };
  // Each process colour is wrapped twice, first as a Color and then as a Value, so that the names
  // hold ordinary colour values.
  for (const NamedColor& named : colors) scope.define_value(named.name, Value(Color(named.color)));
  // No names are passed, so each function is bound under the name its own data carries.
  for (const NativeFuncData* func : {&kColorLuma, &kColorOklab, &kColorOklch, &kColorRgb, &kColorCmyk, &kArrayRange}) {
    scope.define_func_with_data(*func);
  }
  scope.define_value("ltr", IntoValue<Dir>::into_value(Dir::LTR));
  scope.define_value("rtl", IntoValue<Dir>::into_value(Dir::RTL));
  scope.define_value("ttb", IntoValue<Dir>::into_value(Dir::TTB));
  scope.define_value("btt", IntoValue<Dir>::into_value(Dir::BTT));
  // Both loops convert to the common Alignment type, so that a horizontal name such as `left` and
  // a vertical one such as `top` give values of one type. The bound name comes from
  // `alignment_name`, which keeps it the same as the name used wherever else that function is
  // called.
  for (HAlignment x : {HAlignment::Start, HAlignment::Left, HAlignment::Center, HAlignment::Right, HAlignment::End}) {
    scope.define_value(alignment_name(x), IntoValue<Alignment>::into_value(x));
  }
  for (VAlignment y : {VAlignment::Top, VAlignment::Horizon, VAlignment::Bottom}) {
    scope.define_value(alignment_name(y), IntoValue<Alignment>::into_value(y));
  }
}

}  // namespace

// The table is kept by pointer, not copied, and `build` passes the same table on to the Library,
// which stores its address. It must therefore outlive both the builder and every library made from
// it.
LibraryBuilder LibraryBuilder::from_routines(const Routines& routines) {
  // Before `build` calls into the table; the library checks it again when it is made.
  check_complete(routines);
  return LibraryBuilder(routines);
}

// Replaces the whole feature set instead of adding to it. Like `with_inputs`, it works on an
// rvalue and returns a reference to the same builder, so a chain on a temporary has to reach
// `build` within the same expression.
LibraryBuilder&& LibraryBuilder::with_features(Features features) && {
  m_features = std::move(features);
  return std::move(*this);
}

// A second call replaces the earlier inputs. Without a call, `build` uses an empty dictionary.
LibraryBuilder&& LibraryBuilder::with_inputs(Dict inputs) && {
  m_inputs = std::move(inputs);
  return std::move(*this);
}

// Moves the inputs and features out of the builder, so it may be called once per builder.
Library LibraryBuilder::build() && {
  // Made once and used twice: a copy is bound as `math` in the global scope and the original goes
  // to the Library. `Library::hash128` compares the two and skips the second hashing when they are
  // equal, which two separately built modules might not be.
  Module math = math::module();
  Dict inputs = m_inputs ? std::move(*m_inputs) : Dict();
  Scope global = Scope::deduplicating();
  define_foundations(global, std::move(inputs));
  // The features are read here, by the pdf module and by the Html test below, so they may only be
  // moved out in the return statement.
  model::define(global, m_features);
  define_text(global);
  layout::define(global);
  define_visualize(global);
  define_introspection(global);
  define_data_loading(global);
  // The symbols go straight into the global scope. The category is cleared right after them, so
  // that the modules and the prelude below are not filed under Symbols.
  global.set_category(DefinitionCategory::Symbols);
  extend_scope_from_table(global, symbol_tables::kRoot);
  global.clear_category();
  global.define_value("math", Value(math));
  global.define_value("pdf", Value(pdf::module(m_features)));
  // Without the Html feature the routine is not called and `html` stays unbound. If the routine
  // answers with an error, the name stays unbound too and the build goes on.
  if (m_features.contains(Feature::Html)) {
    HintedResult<Module> html = m_routines->html_module();
    if (html.is_ok()) global.define_value("html", Value(html.release_value()));
  }
  define_prelude(global);

  // The scope is finished at this point, since the module takes it over; any further definition
  // has to come before this. The default styles start out empty.
  return Library(Module::new_(SharedString("global"), std::move(global)), std::move(math), *m_routines, Styles(),
                 std::move(m_features));
}

}  // namespace runel
