#include "runel/library/layout/length_methods.h"

#include <vector>

#include <fmt/format.h>

#include "runel/library/errors.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/ty.h"

namespace runel {

namespace {

constexpr std::string_view kFile = "layout/length";

HintedString em_units_error(const Length& length, std::string_view unit) {
  return HintedString(SharedString(fmt::format("cannot convert a length with non-zero em units (`{}`) to {}",
                                               length.repr().view(), unit)))
      .and_hint_str("use `length.to-absolute()` to resolve its em component (requires context)")
      .and_hint_str(fmt::format("or use `length.abs.{}()` instead to ignore its em component", unit));
}

// The receiver, once nothing else is left in the arguments.
SourceResult<Length> take_self(Args& args) {
  Length self = RUNEL_TRY(args.expect_positional<Length>("self"));
  RUNEL_TRY(std::move(args).finish());
  return self;
}

// The receiver's absolute part; a receiver with ems fails at the call's arguments.
SourceResult<Abs> take_abs_only(Args& args, std::string_view unit) {
  Span span = args.span();
  Length self = RUNEL_TRY(take_self(args));
  if (!self.em.is_zero()) return Err(em_units_error(self, unit).into_diagnostics(span));
  return self.abs;
}

SourceResult<Value> to_pt_entry(Engine&, Context&, Args& args) {
  Abs abs = RUNEL_TRY(take_abs_only(args, "pt"));
  return Value(abs.to_pt());
}

SourceResult<Value> to_mm_entry(Engine&, Context&, Args& args) {
  Abs abs = RUNEL_TRY(take_abs_only(args, "mm"));
  return Value(abs.to_mm());
}

SourceResult<Value> to_cm_entry(Engine&, Context&, Args& args) {
  Abs abs = RUNEL_TRY(take_abs_only(args, "cm"));
  return Value(abs.to_cm());
}

SourceResult<Value> to_inches_entry(Engine&, Context&, Args& args) {
  Abs abs = RUNEL_TRY(take_abs_only(args, "inches"));
  return Value(abs.to_inches());
}

SourceResult<Value> to_absolute_entry(Engine&, Context& context, Args& args) {
  Span span = args.span();
  Length self = RUNEL_TRY(take_self(args));
  // Asked even for a length without ems, so that the method behaves the same for every length.
  HintedResult<StyleChain> styles = context.styles();
  if (styles.is_err()) return Err(styles.error().into_diagnostics(span));
  return Value(Length(self.resolve(styles.value())));
}

std::vector<NativeParamInfo> self_params(std::string_view key) {
  std::vector<NativeParamInfo> params;
  params.push_back(NativeParamInfo{
      .input = CastInfo::type(types::length),
      .name = "self",
      .docs = {},
      .file = kFile,
      .key = key,
      .positional = true,
      .required = true,
  });
  return params;
}

std::vector<NativeParamInfo> to_pt_params() { return self_params("Length::to_pt::self_"); }
std::vector<NativeParamInfo> to_mm_params() { return self_params("Length::to_mm::self_"); }
std::vector<NativeParamInfo> to_cm_params() { return self_params("Length::to_cm::self_"); }
std::vector<NativeParamInfo> to_inches_params() { return self_params("Length::to_inches::self_"); }
std::vector<NativeParamInfo> to_absolute_params() { return self_params("Length::to_absolute::self_"); }

CastInfo float_returns() { return CastInfo::type(types::float_); }
CastInfo length_returns() { return CastInfo::type(types::length); }

}  // namespace

const NativeFuncData kLengthToPt{
    .function = to_pt_entry,
    .name = "pt",
    .title = "Points",
    .docs = "Converts this length to points.",
    .keywords = {},
    .file = kFile,
    .ident = "Length::to_pt",
    .params = Lazy<std::vector<NativeParamInfo>>(to_pt_params),
    .returns = Lazy<CastInfo>(float_returns),
};

const NativeFuncData kLengthToMm{
    .function = to_mm_entry,
    .name = "mm",
    .title = "Millimeters",
    .docs = "Converts this length to millimeters.",
    .keywords = {},
    .file = kFile,
    .ident = "Length::to_mm",
    .params = Lazy<std::vector<NativeParamInfo>>(to_mm_params),
    .returns = Lazy<CastInfo>(float_returns),
};

const NativeFuncData kLengthToCm{
    .function = to_cm_entry,
    .name = "cm",
    .title = "Centimeters",
    .docs = "Converts this length to centimeters.",
    .keywords = {},
    .file = kFile,
    .ident = "Length::to_cm",
    .params = Lazy<std::vector<NativeParamInfo>>(to_cm_params),
    .returns = Lazy<CastInfo>(float_returns),
};

const NativeFuncData kLengthToInches{
    .function = to_inches_entry,
    .name = "inches",
    .title = "Inches",
    .docs = "Converts this length to inches.",
    .keywords = {},
    .file = kFile,
    .ident = "Length::to_inches",
    .params = Lazy<std::vector<NativeParamInfo>>(to_inches_params),
    .returns = Lazy<CastInfo>(float_returns),
};

const NativeFuncData kLengthToAbsolute{
    .function = to_absolute_entry,
    .name = "to-absolute",
    .title = "To Absolute",
    .docs = "Resolves this length to an absolute length, turning its em units into points at the "
            "current text size.",
    .keywords = {},
    .file = kFile,
    .ident = "Length::to_absolute",
    .params = Lazy<std::vector<NativeParamInfo>>(to_absolute_params),
    .returns = Lazy<CastInfo>(length_returns),
};

std::span<const NativeFuncData* const> length_methods() {
  static const NativeFuncData* const methods[] = {
      &kLengthToPt, &kLengthToMm, &kLengthToCm, &kLengthToInches, &kLengthToAbsolute,
  };
  return methods;
}

HintedResult<Value> length_field(const Length& length, std::string_view field) {
  if (field == "abs") return Value(Length(length.abs));
  if (field == "em") return Value(length.em.get());
  return Err(HintedString(missing_field_error("length", field)));
}

}  // namespace runel
