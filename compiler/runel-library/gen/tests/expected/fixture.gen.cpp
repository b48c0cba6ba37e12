// Generated from defs/fixture.toml; edit that file.
#include "runel/library/gen/fixture.gen.h"

#include <optional>
#include <utility>
#include <vector>

namespace runel {

namespace {

constexpr std::string_view kFile = "testing/fixture";

SourceResult<Value> call_fixture_pad_left(Engine& engine, Context& context, Args& args) {
  (void)engine;
  (void)context;
  Span span = args.span();
  Str text = RUNEL_TRY(args.expect_positional<Str>("text"));
  std::optional<int64_t> width_given = RUNEL_TRY(args.take_named<int64_t>("width"));
  int64_t width = width_given ? std::move(*width_given) : int64_t(4);
  std::optional<Str> fill_given = RUNEL_TRY(args.take_named<Str>("fill"));
  Str fill = fill_given ? std::move(*fill_given) : Str(" ");
  RUNEL_TRY(finish_native_args(args));
  return native_result(span, fixture::pad_left(std::move(text), std::move(width), std::move(fill)));
}

Value default_fixture_pad_left_width() { return into_value<int64_t>(int64_t(4)); }

Value default_fixture_pad_left_fill() { return into_value<Str>(Str(" ")); }

std::vector<NativeParamInfo> params_fixture_pad_left() {
  std::vector<NativeParamInfo> params;
  params.reserve(3);
  params.push_back(NativeParamInfo{
      .input = Reflect<Str>::input(),
      .name = "text",
      .docs = "The text to pad.",
      .file = kFile,
      .key = "fixture::pad_left::text",
      .positional = true,
      .required = true,
  });
  params.push_back(NativeParamInfo{
      .input = Reflect<int64_t>::input(),
      .name = "width",
      .docs = "How wide the result is.",
      .file = kFile,
      .key = "fixture::pad_left::width",
      .default_ = default_fixture_pad_left_width,
      .named = true,
  });
  params.push_back(NativeParamInfo{
      .input = CastInfo::type(types::str) + CastInfo::value(Value::str("none"), "No padding."),
      .name = "fill",
      .docs = "",
      .file = kFile,
      .key = "fixture::pad_left::fill",
      .default_ = default_fixture_pad_left_fill,
      .named = true,
  });
  return params;
}

CastInfo returns_fixture_pad_left() { return Reflect<Str>::output(); }

SourceResult<Value> call_fixture_sum(Engine& engine, Context& context, Args& args) {
  (void)engine;
  (void)context;
  Span span = args.span();
  std::vector<int64_t> values = RUNEL_TRY(args.take_all<int64_t>());
  RUNEL_TRY(finish_native_args(args));
  return native_result(span, fixture::sum(span, std::move(values)));
}

std::vector<NativeParamInfo> params_fixture_sum() {
  std::vector<NativeParamInfo> params;
  params.reserve(1);
  params.push_back(NativeParamInfo{
      .input = Reflect<int64_t>::input(),
      .name = "values",
      .docs = "The integers.",
      .file = kFile,
      .key = "fixture::sum::values",
      .positional = true,
      .variadic = true,
      .required = true,
  });
  return params;
}

CastInfo returns_fixture_sum() { return CastInfo::type(types::int_); }

SourceResult<Value> call_fixture_window(Engine& engine, Context& context, Args& args) {
  (void)engine;
  (void)context;
  Span span = args.span();
  Str text = RUNEL_TRY(args.expect_positional<Str>("text"));
  std::optional<int64_t> start_given = RUNEL_TRY(args.take_positional<int64_t>());
  int64_t start = start_given ? std::move(*start_given) : int64_t(0);
  std::optional<int64_t> end = RUNEL_TRY(args.take_positional<int64_t>());
  std::optional<Str> mark = RUNEL_TRY(args.take_named<Str>("mark"));
  RUNEL_TRY(finish_native_args(args));
  return native_result(span, fixture::window(std::move(text), std::move(start), std::move(end), std::move(mark)));
}

Value default_fixture_window_start() { return into_value<int64_t>(int64_t(0)); }

std::vector<NativeParamInfo> params_fixture_window() {
  std::vector<NativeParamInfo> params;
  params.reserve(4);
  params.push_back(NativeParamInfo{
      .input = Reflect<Str>::input(),
      .name = "text",
      .docs = "",
      .file = kFile,
      .key = "fixture::window::text",
      .positional = true,
      .required = true,
  });
  params.push_back(NativeParamInfo{
      .input = Reflect<int64_t>::input(),
      .name = "start",
      .docs = "Where the window starts.",
      .file = kFile,
      .key = "fixture::window::start",
      .default_ = default_fixture_window_start,
      .positional = true,
  });
  params.push_back(NativeParamInfo{
      .input = Reflect<int64_t>::input(),
      .name = "end",
      .docs = "Where the window ends, if not at the end.",
      .file = kFile,
      .key = "fixture::window::end",
      .positional = true,
  });
  params.push_back(NativeParamInfo{
      .input = Reflect<Str>::input(),
      .name = "mark",
      .docs = "",
      .file = kFile,
      .key = "fixture::window::mark",
      .named = true,
  });
  return params;
}

CastInfo returns_fixture_window() { return Reflect<Str>::output(); }

SourceResult<Value> call_fixture_raw(Engine& engine, Context& context, Args& args) {
  Span span = args.span();
  return native_result(span, fixture::detail::raw(engine, context, args));
}

std::vector<NativeParamInfo> params_fixture_raw() {
  std::vector<NativeParamInfo> params;
  params.reserve(1);
  params.push_back(NativeParamInfo{
      .input = Reflect<Value>::input(),
      .name = "self",
      .docs = "",
      .file = kFile,
      .key = "Fixture::raw::self_",
      .positional = true,
      .required = true,
  });
  return params;
}

CastInfo returns_fixture_raw() { return Reflect<Value>::output(); }

}  // namespace

constexpr std::string_view kKeywordsFixturePadLeft[] = {"indent", "fill"};

const NativeFuncData kFixturePadLeft{
    .function = call_fixture_pad_left,
    .name = "pad-left",
    .title = "Pad Left",
    .docs = "Pads a text on the left.\n"
            "\n"
            "The second paragraph says \"more\".",
    .keywords = kKeywordsFixturePadLeft,
    .file = kFile,
    .ident = "fixture::pad_left",
    .params = Lazy<std::vector<NativeParamInfo>>(params_fixture_pad_left),
    .returns = Lazy<CastInfo>(returns_fixture_pad_left),
};

const NativeFuncData kFixtureSum{
    .function = call_fixture_sum,
    .name = "sum",
    .title = "Sum",
    .docs = "Adds integers.",
    .keywords = {},
    .file = kFile,
    .ident = "fixture::sum",
    .params = Lazy<std::vector<NativeParamInfo>>(params_fixture_sum),
    .returns = Lazy<CastInfo>(returns_fixture_sum),
};

const NativeFuncData kFixtureWindow{
    .function = call_fixture_window,
    .name = "window",
    .title = "Window",
    .docs = "Cuts a window out of a text.",
    .keywords = {},
    .file = kFile,
    .ident = "fixture::window",
    .params = Lazy<std::vector<NativeParamInfo>>(params_fixture_window),
    .returns = Lazy<CastInfo>(returns_fixture_window),
};

const NativeFuncData kFixtureRaw{
    .function = call_fixture_raw,
    .name = "raw",
    .title = "Raw",
    .docs = "Reads its argument record itself.",
    .keywords = {},
    .file = kFile,
    .ident = "Fixture::raw",
    .params = Lazy<std::vector<NativeParamInfo>>(params_fixture_raw),
    .returns = Lazy<CastInfo>(returns_fixture_raw),
    .contextual = true,
};

}  // namespace runel
