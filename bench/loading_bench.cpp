// The data loaders on data already in memory: 10 MB of JSON (goal: under 150 ms), 100,000 CSV rows
// (goal: under 60 ms), 1 MB of TOML (goal: under 20 ms), writing the 10 MB JSON value back as JSON
// (goal: under 100 ms), and that value as CBOR (goal: under 50 ms) and as YAML (goal: under
// 400 ms), decoded; and 10 MB of XML (goal: under 150 ms).
#include <string>

#include <benchmark/benchmark.h>

#include "loading/mod.h"

namespace runel {
namespace {

// Generates input text in memory, wraps it as `LoadedData` with a detached span, and times one
// loader or encoder over it. The JSON text is the shared root: the CBOR and YAML cases parse it
// and re-encode the value before their loops, so they decode the same records. XML, CSV and TOML
// build their own text, also before the loop.
LoadedData loaded(std::string text) { return LoadedData{Span::detached(), std::nullopt, Bytes::from_string(text)}; }

// Records of mixed items, about 10 MB.
const LoadedData& json_data() {
  // Built on the first call and kept for the life of the process, so every benchmark that calls
  // this reads the same bytes.
  static const LoadedData data = [] {
    std::string text = "[";
    // The size is tested before each append, so the text passes 10 MiB (10,485,760 bytes) by less
    // than one record.
    for (int i = 0; text.size() < (10u << 20); i++) {
      if (i > 0) text += ",\n";
      // `std::to_string` of a double prints six decimals, so record 3 has the price 0.750000. The
      // tag `b\\n` reaches the JSON as an escape sequence, which the parser has to decode.
      text += "{\"id\": " + std::to_string(i) + ", \"name\": \"item number " + std::to_string(i) +
              "\", \"price\": " + std::to_string(i * 0.25) +
              ", \"tags\": [\"a\", \"b\\n\", \"c\"], \"ok\": true, "
              "\"note\": null}";
    }
    return loaded(text + "]");
  }();
  return data;
}

void BM_Json(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(loading::parse_json(json_data()));
  state.SetBytesProcessed(state.iterations() * json_data().data.size());
}
BENCHMARK(BM_Json)->Unit(benchmark::kMillisecond);

void BM_JsonEncode(benchmark::State& state) {
  Value value = loading::parse_json(json_data()).release_value();
  for (auto _ : state) benchmark::DoNotOptimize(loading::encode_json(value, true));
}
BENCHMARK(BM_JsonEncode)->Unit(benchmark::kMillisecond);

void BM_Cbor(benchmark::State& state) {
  Value value = loading::parse_json(json_data()).release_value();
  LoadedData data{Span::detached(), std::nullopt, loading::encode_cbor(value).release_value()};
  for (auto _ : state) benchmark::DoNotOptimize(loading::parse_cbor(data));
  state.SetBytesProcessed(state.iterations() * data.data.size());
}
BENCHMARK(BM_Cbor)->Unit(benchmark::kMillisecond);

void BM_Yaml(benchmark::State& state) {
  Value value = loading::parse_json(json_data()).release_value();
  LoadedData data = loaded(loading::encode_yaml(value).release_value());
  for (auto _ : state) benchmark::DoNotOptimize(loading::parse_yaml(data));
  state.SetBytesProcessed(state.iterations() * data.data.size());
}
BENCHMARK(BM_Yaml)->Unit(benchmark::kMillisecond);

void BM_Xml(benchmark::State& state) {
  std::string text = "<?xml version=\"1.0\"?>\n<items xmlns=\"urn:bench\">\n";
  for (int i = 0; text.size() < (10u << 20); i++) {
    // Each item carries an attribute pair, an entity and a comment, so the parser meets more than
    // plain text; item 100 has the price 3.5.
    text += "  <item id=\"" + std::to_string(i) + "\" kind=\"plain\"><name>Item &amp; " + std::to_string(i) +
            "</name><price>" + std::to_string(i % 97) + ".5</price><!-- note --></item>\n";
  }
  LoadedData data = loaded(text + "</items>\n");
  for (auto _ : state) benchmark::DoNotOptimize(loading::parse_xml(data));
  state.SetBytesProcessed(state.iterations() * data.data.size());
}
BENCHMARK(BM_Xml)->Unit(benchmark::kMillisecond);

void BM_Csv(benchmark::State& state) {
  std::string text = "id,name,price,city\n";
  for (int i = 0; i < 100000; i++) {
    // The quoted name contains a comma, so a row splits into the header's four fields only if
    // quotes are honoured: row 100 is `100,"Name, 100",3.5,Berlin`.
    text += std::to_string(i) + ",\"Name, " + std::to_string(i) + "\"," + std::to_string(i % 97) + ".5,Berlin\n";
  }
  LoadedData data = loaded(text);
  // Argument 0 asks for rows as arrays, 1 for rows as dictionaries.
  RowType type = state.range(0) ? RowType::Dict : RowType::Array;
  for (auto _ : state) benchmark::DoNotOptimize(loading::parse_csv(data, loading::Delimiter{}, type));
}
BENCHMARK(BM_Csv)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Toml(benchmark::State& state) {
  std::string text = "title = \"bench\"\n";
  for (int i = 0; text.size() < (1u << 20); i++) {
    // `[item.meta]` attaches to the latest `[[item]]` and must come last, since keys written after
    // it would belong to `meta`.
    text += "\n[[item]]\nid = " + std::to_string(i) + "\nname = \"item " + std::to_string(i) +
            "\"\nsize = 1.5\ntags = [\"x\", \"y\"]\nwhen = 1979-05-27T07:32:00Z\n[item.meta]\nok = true\n";
  }
  LoadedData data = loaded(text);
  for (auto _ : state) benchmark::DoNotOptimize(loading::parse_toml(data));
}
BENCHMARK(BM_Toml)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace runel
