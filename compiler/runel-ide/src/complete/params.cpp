/*
 * Completes the arguments of calls and set rules. complete_params finds the argument list around
 * the leaf and the token that decides what is being typed: behind a colon it offers values for
 * that named parameter, behind an opening parenthesis or a comma the parameters still free. Both
 * paths resolve the callee to a function and meet in push_argument_value_entries, which adds
 * fonts, files or figure snippets by name and then follows the parameter's cast info down to
 * values and types. They share ctx.visited_casts, so that a cast met twice is listed once.
 */
#include "runel/ide/complete/params.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "runel/ide/analyze.h"
#include "runel/ide/complete/context.h"
#include "runel/ide/complete/field.h"
#include "runel/ide/complete/rules.h"
#include "runel/ide/complete/scope.h"
#include "runel/ide/docs.h"
#include "runel/ide/ide_world.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/value.h"
#include "runel/library/text/font/font_book.h"
#include "runel/syntax/ast.h"
#include "runel/syntax/syntax_kind.h"
#include "runel/utils/hash.h"

namespace runel {

namespace {

// Common form for the parameters of native functions and closures, which describe themselves
// differently.
struct Flags {
  bool positional = false;
  bool named = false;
  bool variadic = false;
  bool settable = false;
};

Flags flags_of(const ParamInfo& param) {
  if (const NativeParamInfo* info = param.native_info()) {
    return Flags{info->positional, info->named, info->variadic, info->settable};
  }
  // A closure parameter is either named or positional, never both, and a sink is positional and
  // variadic. None of them is settable, so a set rule on a closure offers no parameters.
  if (const ClosureParam* closure = param.closure_param()) {
    return Flags{closure->kind != ClosureParam::Kind::Named, closure->kind == ClosureParam::Kind::Named,
                 closure->kind == ClosureParam::Kind::Sink, false};
  }
  // A parameter with neither description counts as a plain positional one.
  return Flags{true, false, false, false};
}

// Null if the parameter has no native info; it then adds no values from casts.
const CastInfo* input_of(const ParamInfo& param) {
  const NativeParamInfo* info = param.native_info();
  return info != nullptr ? &info->input : nullptr;
}

// Returns the function by copy, since the value that holds it ends with this call. A callee that
// resolves to something other than a function gives nullopt.
std::optional<Func> callee_func(CompletionContext& ctx, const LinkedNode& callee) {
  std::optional<Value> value = resolve_callee_value(ctx.world, callee, ctx.analyses.get());
  if (!value) return std::nullopt;
  const Func* func = value->try_as<Func>();
  if (func == nullptr) return std::nullopt;
  return *func;
}

struct PathRow {
  std::string_view function;  // empty: a function without a name
  std::string_view param;
  std::array<std::string_view, 8> extensions;  // none: every file
};

// Tells which files suit which parameter. A function may have several rows, one per parameter, as
// bibliography and raw do.
constexpr std::array kPathRows = {
    PathRow{"image", "source", {"png", "jpg", "jpeg", "gif", "svg", "svgz", "webp", "pdf"}},
    PathRow{"csv", "source", {"csv"}},
    PathRow{"xml", "source", {"xml"}},
    PathRow{"cbor", "source", {"cbor"}},
    PathRow{"json", "source", {"json"}},
    PathRow{"toml", "source", {"toml"}},
    PathRow{"yaml", "source", {"yml", "yaml"}},
    PathRow{"plugin", "source", {"wasm"}},
    PathRow{"bibliography", "sources", {"bib", "yml", "yaml"}},
    PathRow{"bibliography", "style", {"csl"}},
    PathRow{"cite", "style", {"csl"}},
    PathRow{"raw", "theme", {"tmtheme"}},
    PathRow{"raw", "syntaxes", {"sublime-syntax"}},
    PathRow{"attach", "path", {}},
    PathRow{"", "path", {}},
};

bool push_path_row(CompletionContext& ctx, std::optional<std::string_view> function, std::string_view param) {
  for (const PathRow& row : kPathRows) {
    // A missing function name is compared as the empty one, so the last row fits unnamed
    // functions, and a named function does not fall through to it.
    if (row.param != param || row.function != function.value_or("")) continue;
    // Extensions fill the array from the front, so counting stops at the first empty place. The
    // image row uses all 8, which is why the bound is tested before the element. A row without
    // extensions passes on an empty span.
    size_t count = 0;
    while (count < row.extensions.size() && !row.extensions[count].empty()) count++;
    push_file_entries(ctx, std::span(row.extensions.data(), count));
    return true;
  }
  return false;
}

// Inside a show rule on `math.equation` (any field named equation), only math fonts make sense.
bool in_equation_context(const CompletionContext& ctx) {
  // Climbs through all enclosing show rules, not just the nearest, so an inner rule on something
  // else does not hide an outer one on equations. A rule without a selector is passed over.
  for (const LinkedNode* node = ctx.leaf.parent(); node != nullptr; node = node->parent()) {
    auto rule = ast::ShowRule::from_untyped(node->get());
    if (!rule) continue;
    std::optional<ast::Expr> selector = rule->selector();
    if (!selector) continue;
    auto access = ast::FieldAccess::from_untyped(selector->to_untyped());
    if (access && access->field().as_str() == "equation") return true;
  }
  return false;
}

void push_font_entries(CompletionContext& ctx) {
  bool equation = in_equation_context(ctx);
  for (const FontBookFamily& family : ctx.world.book().families()) {
    // One face with math support is enough to keep the whole family.
    bool math = std::any_of(family.infos.begin(), family.infos.end(),
                            [](const FontInfo* info) { return info->flags.has(FontFlags::kMath); });
    if (equation && !math) continue;
    SharedString detail = describe_font_family(family.infos);
    // No label is given, so the entry shows the repr of the name, quotes included, and
    // push_value_entry can drop the closing quote if one already follows the cursor.
    push_value_entry(ctx, std::nullopt, Value(SharedString(family.name)), false, CompletionEntryKind::Font,
                     detail.view());
  }
}

// Hashes the structure of a cast, so that equal casts from different parameters give the same
// result. Writing the kind first, and the size of a union before its members, keeps differently
// nested casts apart. The docs of a value count too: the same value with other docs stays a
// separate entry.
void hash_cast(StableHasher& h, const CastInfo& cast) {
  h.write_u8(static_cast<uint8_t>(cast.kind()));
  switch (cast.kind()) {
    case CastInfo::Kind::Any: break;
    case CastInfo::Kind::Value:
      cast.value().hash(h);
      h.write_str(cast.docs());
      break;
    case CastInfo::Kind::Type: h.write_str(cast.type_().long_name()); break;
    case CastInfo::Kind::Union:
      h.write_usize(cast.members().size());
      for (const CastInfo& member : cast.members()) hash_cast(h, member);
      break;
  }
}

// Special cases are told apart by the short name. Other types get one placeholder entry that
// carries the long name, followed by the values that offer_values_of_type finds.
void push_type_entries(CompletionContext& ctx, Type ty) {
  std::string_view name = ty.short_name();
  if (name == "none") {
    push_snippet_entry(ctx, "none", "none", "Nothing.");
  } else if (name == "auto") {
    push_snippet_entry(ctx, "auto", "auto", "A smart default.");
  } else if (name == "bool") {
    push_snippet_entry(ctx, "false", "false", "No / Disabled.");
    push_snippet_entry(ctx, "true", "true", "Yes / Enabled.");
  } else if (name == "color") {
    push_snippet_entry(ctx, "luma()", "luma(${v})", "A custom grayscale color.");
    push_snippet_entry(ctx, "rgb()", "rgb(${r}, ${g}, ${b}, ${a})", "A custom RGBA color.");
    push_snippet_entry(ctx, "cmyk()", "cmyk(${c}, ${m}, ${y}, ${k})", "A custom CMYK color.");
    push_snippet_entry(ctx, "oklab()", "oklab(${l}, ${a}, ${b}, ${alpha})", "A custom Oklab color.");
    push_snippet_entry(ctx, "oklch()", "oklch(${l}, ${chroma}, ${hue}, ${alpha})", "A custom Oklch color.");
    push_snippet_entry(ctx, "color.linear-rgb()", "color.linear-rgb(${r}, ${g}, ${b}, ${a})", "A custom linear RGBA color.");
    push_snippet_entry(ctx, "color.hsv()", "color.hsv(${h}, ${s}, ${v}, ${a})", "A custom HSVA color.");
    push_snippet_entry(ctx, "color.hsl()", "color.hsl(${h}, ${s}, ${l}, ${a})", "A custom HSLA color.");
    offer_values_of_type(ctx, ty);
  } else if (name == "label") {
    // Chooses its brackets by ctx.apply_from, so that has to be settled before values are pushed.
    push_label_entries(ctx);
  } else if (name == "function") {
    push_snippet_entry(ctx, "function", "(${params}) => ${output}", "A custom function.");
  } else {
    std::string long_name(ty.long_name());
    CompletionEntry entry;
    entry.kind = CompletionEntryKind::Syntax;
    entry.label = SharedString(long_name);
    // A type with the long name "integer" inserts `${integer}`, a placeholder that says what to
    // type.
    entry.apply_text = SharedString("${" + long_name + "}");
    entry.detail = SharedString("A value of type " + long_name + ".");
    ctx.entries.push_back(std::move(entry));
    offer_values_of_type(ctx, ty);
  }
}

// The range of an axis or a weight: "400", or "400–700" with an en dash.
template <class T>
std::string range_text(T low, T high, std::string (*write)(T)) {
  if (low == high) return write(low);
  return write(low) + "\u2013" + write(high);
}

std::string write_int(int64_t value) { return std::to_string(value); }

// Takes thousandths: 1000 gives "100%", while 875 leaves a remainder of 5 and gives "87.5%".
std::string write_percent(int64_t thousandths) {
  if (thousandths % 10 == 0) return std::to_string(thousandths / 10) + "%";
  return fmt::format("{}%", static_cast<double>(thousandths) / 10.0);
}

std::string write_scalar(double value) { return fmt::format("{}", value); }

// A NaN would pass through std::clamp unchanged, and stretch_of would then convert it to an
// integer, which is undefined.
double number_or_zero(float value) { return std::isnan(value) ? 0.0 : static_cast<double>(value); }

// Limits the ratio to 0.5 to 2.0 before scaling it to thousandths: 87.5 gives 875, 300 gives 2000,
// and a NaN gives 500.
int64_t stretch_of(float percent) {
  double ratio = std::clamp(number_or_zero(percent) / 100.0, 0.5, 2.0);
  return static_cast<int64_t>(std::trunc(std::clamp(ratio * 1000.0, 0.0, 65535.0)));
}

// describe_font_family reports these five as weight, stretch or a short sentence, so they are kept
// out of its list of other axes.
bool is_standard_axis(std::string_view tag) {
  return tag == "wght" || tag == "slnt" || tag == "opsz" || tag == "wdth" || tag == "ital";
}

}  // namespace

// Offers values for positional parameters that are still free and names for named ones not yet
// given; a parameter that is both gets both. Without a known function nothing is pushed.
void push_parameter_entries(CompletionContext& ctx, const LinkedNode& callee, bool is_set_rule,
                            const LinkedNode& args) {
  std::optional<Func> func = callee_func(ctx, callee);
  if (!func) return;
  size_t positional_present = 0;
  std::vector<std::string> named_present;
  if (auto list = ast::Args::from_untyped(args.get())) {
    for (const ast::Arg& arg : list->items()) {
      if (arg.kind() == ast::Arg::Kind::Pos) {
        std::optional<LinkedNode> node = args.find(arg.span());
        // An argument counts once it ends before the cursor, not when it touches it. In `f(ab`
        // with the cursor at 4, `ab` ends at 4 and is still being typed, so its parameter stays on
        // offer.
        if (node && node->offset() + node->get().len() < ctx.cursor) positional_present++;
      } else if (arg.kind() == ast::Arg::Kind::Named) {
        // Names count wherever they stand, even behind the cursor, so that a parameter already set
        // further on is not offered again.
        named_present.emplace_back(arg.named()->name().as_str());
      }
    }
  }
  size_t skipped = 0;
  for (const ParamInfo& param : func->params()) {
    Flags flags = flags_of(param);
    // Tested before the counting below, so a parameter that a set rule cannot take uses up none of
    // the given arguments.
    if (is_set_rule && !flags.settable) continue;
    if (flags.positional) {
      // With one argument given for a, b and c, a is skipped and both b and c are offered. A
      // variadic parameter can take further arguments and is not skipped.
      if (skipped < positional_present && !flags.variadic) {
        skipped++;
        continue;
      }
      push_argument_value_entries(ctx, *func, param);
    }
    std::optional<std::string_view> name = param.name();
    if (!flags.named || !name) continue;
    if (std::find(named_present.begin(), named_present.end(), *name) != named_present.end()) continue;
    CompletionEntry entry;
    entry.kind = CompletionEntryKind::Param;
    entry.label = SharedString(*name);
    // A caption gets content brackets at once, as `caption: [${}]`; other names end in a plain
    // placeholder.
    entry.apply_text = SharedString(std::string(*name) + (*name == "caption" ? ": [${}]" : ": ${}"));
    if (std::optional<Docs> docs = param_docs(ctx.world, param)) entry.detail = docs->summary();
    ctx.entries.push_back(std::move(entry));
  }
  // Directly behind a comma the space is still missing, so the entries bring it along. This has to
  // follow the loop, because wrapping reaches just the entries that already exist.
  if (ctx.text_before.ends_with(',')) wrap_all_applies(ctx, " ", "");
}

void complete_named_argument_value(CompletionContext& ctx, const LinkedNode& callee, std::string_view name) {
  std::optional<Func> func = callee_func(ctx, callee);
  if (!func) return;
  std::optional<ParamInfo> param = func->param(name);
  // A name that the function does not have, or that it takes by position alone, offers nothing.
  if (!param || !flags_of(*param).named) return;
  push_argument_value_entries(ctx, *func, *param);
  // With the cursor right behind `fill:`, an entry `red` is applied with a leading space and gives
  // `fill: red`.
  if (ctx.text_before.ends_with(':')) wrap_all_applies(ctx, " ", "");
}

void push_argument_value_entries(CompletionContext& ctx, const Func& func, const ParamInfo& param) {
  std::string_view name = param.name().value_or("");
  // At most one branch of this chain adds entries. push_path_row does its work inside the
  // condition, and its false leaves the figure case its turn. Values from the cast info are added
  // below in any case.
  if (name == "font") {
    push_font_entries(ctx);
  } else if (push_path_row(ctx, func.name(), name)) {
  } else if (func.name() == std::optional<std::string_view>("figure") && name == "body") {
    push_snippet_entry(ctx, "image", "image(\"${}\"),", "An image in a figure.");
    push_snippet_entry(ctx, "table", "table(\n  ${}\n),", "A table in a figure.");
  }
  if (const CastInfo* input = input_of(param)) push_cast_entries(ctx, *input);
}

void push_cast_entries(CompletionContext& ctx, const CastInfo& cast) {
  StableHasher h;
  hash_cast(h, cast);
  // The hash is stored before the walk goes on. If two parameters both accept auto, the second one
  // finds it here and adds nothing. As the set lives in ctx, this holds across parameters.
  if (!ctx.visited_casts.insert(h.finish128()).second) return;
  switch (cast.kind()) {
    case CastInfo::Kind::Any: return;
    case CastInfo::Kind::Value:
      push_value_entry(ctx, std::nullopt, cast.value(), false, std::nullopt, cast.docs());
      return;
    case CastInfo::Kind::Union:
      // Members pass through the same check one by one, so two different unions that overlap list
      // their common members once.
      for (const CastInfo& member : cast.members()) push_cast_entries(ctx, member);
      return;
    case CastInfo::Kind::Type: push_type_entries(ctx, cast.type_()); return;
  }
}

// Sums up a family in one line. Two faces of weight 400 and 700 at normal stretch, the second in
// italic style and neither variable, give "2 variants. Weight 400–700. Has italics."
SharedString describe_font_family(std::span<const FontInfo* const> faces) {
  bool variable = false, italic = false, oblique = false, optical = false;
  // The limits start out reversed, so that the first face sets both ends. With no faces they stay
  // that way, and the early return below keeps them from being printed.
  int64_t weight_low = INT64_MAX, weight_high = INT64_MIN, stretch_low = INT64_MAX, stretch_high = INT64_MIN;
  std::vector<std::pair<FontTag, std::pair<double, double>>> others;  // in order of first appearance
  for (const FontInfo* face : faces) {
    variable |= face->flags.has(FontFlags::kVariable);
    int64_t weight = face->variant.weight.value;
    int64_t stretch = face->variant.stretch.thousandths;
    weight_low = std::min(weight_low, weight);
    weight_high = std::max(weight_high, weight);
    stretch_low = std::min(stretch_low, stretch);
    stretch_high = std::max(stretch_high, stretch);
    italic |= face->variant.style == FontStyle::Italic || face->axis("ital") != nullptr;
    oblique |= face->variant.style == FontStyle::Oblique || face->axis("slnt") != nullptr;
    optical |= face->axis("opsz") != nullptr;
    // A face with this axis covers a span of weights, so the limits of the axis widen the range
    // beyond the face's own weight. The width axis below does the same for stretch.
    if (const FontAxis* wght = face->axis("wght")) {
      weight_low = std::min<int64_t>(weight_low, FontWeight::from_wght(wght->minimum).value);
      weight_high = std::max<int64_t>(weight_high, FontWeight::from_wght(wght->maximum).value);
    }
    if (const FontAxis* wdth = face->axis("wdth")) {
      stretch_low = std::min(stretch_low, stretch_of(wdth->minimum));
      stretch_high = std::max(stretch_high, stretch_of(wdth->maximum));
    }
    for (const FontAxis& axis : face->axes) {
      if (is_standard_axis(axis.tag.view())) continue;
      double low = number_or_zero(axis.minimum), high = number_or_zero(axis.maximum);
      // A tag found in several faces keeps one entry that spans them all: 0 to 50 and 20 to 100
      // become 0 to 100.
      auto found = std::find_if(others.begin(), others.end(), [&](const auto& entry) { return entry.first == axis.tag; });
      if (found == others.end()) {
        others.push_back({axis.tag, {low, high}});
      } else {
        found->second.first = std::min(found->second.first, low);
        found->second.second = std::max(found->second.second, high);
      }
    }
  }
  std::string out;
  if (variable) {
    out = "Variable.";
  } else {
    out = fmt::format("{} variant{}.", faces.size(), faces.size() == 1 ? "" : "s");
  }
  if (faces.empty()) return SharedString(out);
  // A family with weight 400 alone is not worth a remark, and neither is one with stretch 1000,
  // which is 100%. A range that merely includes such a value is printed.
  if (weight_low != 400 || weight_high != 400) out += " Weight " + range_text(weight_low, weight_high, write_int) + ".";
  if (stretch_low != 1000 || stretch_high != 1000) {
    out += " Stretch " + range_text(stretch_low, stretch_high, write_percent) + ".";
  }
  if (italic) out += " Has italics.";
  if (oblique) out += " Has obliques.";
  if (optical) out += " Supports optical sizing.";
  for (const auto& [tag, range] : others) {
    out += " " + tag.to_str_lossy() + " " + range_text(range.first, range.second, write_scalar) + ".";
  }
  return SharedString(out);
}

namespace complete {

// True ends the search in complete(), even if the callee could not be resolved and no entry was
// pushed. False passes the request on to the completer for the syntax mode.
bool complete_params(CompletionContext& ctx) {
  const LinkedNode* parent = ctx.leaf.parent();
  // In `f(a: b)` the leaves a and b sit in a Named node, one level below the argument list.
  if (parent != nullptr && parent->kind() == SyntaxKind::Named) parent = parent->parent();
  if (parent == nullptr || parent->kind() != SyntaxKind::Args) return false;
  const LinkedNode* owner = parent->parent();
  if (owner == nullptr) return false;
  std::optional<ast::Expr> callee_expr;
  bool is_set_rule = false;
  if (auto call = ast::FuncCall::from_untyped(owner->get())) {
    callee_expr = call->callee();
  } else if (auto rule = ast::SetRule::from_untyped(owner->get())) {
    callee_expr = rule->target();
    is_set_rule = true;
  } else {
    return false;
  }
  // The expression from the syntax tree has no link to its surroundings, so the linked node that
  // the analysis takes is looked up by its span.
  std::optional<LinkedNode> callee = owner->find(callee_expr->span());
  if (!callee) return false;

  LinkedNode deciding = ctx.leaf;
  // Walks back over what is being typed to the nearest punctuation: in `f(a, bc` from `bc` to the
  // comma. A closing parenthesis stops the walk as well but fits none of the cases below, so
  // nothing is offered here behind one.
  while (deciding.kind() != SyntaxKind::LeftParen && deciding.kind() != SyntaxKind::RightParen &&
         deciding.kind() != SyntaxKind::Comma && deciding.kind() != SyntaxKind::Colon) {
    std::optional<LinkedNode> previous = deciding.prev_leaf();
    if (!previous) break;
    deciding = std::move(*previous);
  }
  auto apply_from_next = [&](const LinkedNode& token) {
    // The text to replace starts at the next leaf, but not behind the cursor: with the cursor at
    // 7, a leaf at 5 gives 5 and a leaf at 9 gives 7. Without a next leaf apply_from stays as it
    // was.
    if (std::optional<LinkedNode> next = token.next_leaf()) ctx.apply_from = std::min(ctx.cursor, next->offset());
  };
  if (deciding.kind() == SyntaxKind::Colon) {
    std::optional<LinkedNode> name = deciding.prev_leaf();
    // A colon behind anything but an identifier does not introduce a named argument.
    if (!name || name->kind() != SyntaxKind::Ident) return false;
    apply_from_next(deciding);
    complete_named_argument_value(ctx, *callee, name->get().leaf_text().view());
    return true;
  }
  // A comma at 3 ends at 4. With the cursor at 4 it counts on explicit request alone; with the
  // cursor at 5 something already follows it, and the offer comes unasked.
  bool comma_before = deciding.kind() == SyntaxKind::Comma &&
                      (deciding.offset() + deciding.get().len() < ctx.cursor || ctx.requested_explicitly);
  if (deciding.kind() == SyntaxKind::LeftParen || comma_before) {
    apply_from_next(deciding);
    push_parameter_entries(ctx, *callee, is_set_rule, *parent);
    return true;
  }
  return false;
}

}  // namespace complete

}  // namespace runel
