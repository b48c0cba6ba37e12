// Generated from defs/fixture.toml; edit that file.
#pragma once

#include "runel/library/foundations/native.h"
#include "runel/library/foundations/str.h"

namespace runel {

extern const NativeFuncData kFixturePadLeft;
extern const NativeFuncData kFixtureSum;
extern const NativeFuncData kFixtureWindow;
extern const NativeFuncData kFixtureRaw;

namespace fixture {
Str pad_left(Str text, int64_t width, Str fill);
MessageResult<int64_t> sum(Span span, std::vector<int64_t> values);
Str window(Str text, int64_t start, std::optional<int64_t> end, std::optional<Str> mark);
}  // namespace fixture

namespace fixture::detail {
SourceResult<Value> raw(Engine& engine, Context& context, Args& args);
}  // namespace fixture::detail

}  // namespace runel
