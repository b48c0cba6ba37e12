// Raster decoding: a 2000 × 2000 PNG and JPEG decoded through the library (goal: within twice the
// codec's own decode time, which the *Codec benchmarks measure with the plain library calls), and
// a decoding-cache hit (goal: under 1 µs). The images are encoded with the tests' fixture writers.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>  // jpeglib.h needs FILE
// clang-format off
#include <jpeglib.h>
// clang-format on

#include <cstdlib>
#include <vector>

#include "raster_fixtures.h"
#include "runel/library/visualize/raster.h"
#include "visualize/image/raster_cache.h"

namespace runel {
namespace {

constexpr uint32_t kSize = 2000;

// A smooth gradient with some noise, so that neither codec sees a trivial image.
std::vector<uint8_t> rgb_samples() {
  std::vector<uint8_t> out(size_t{kSize} * kSize * 3);
  uint32_t noise = 1;
  for (size_t i = 0; i < out.size(); i++) {
    noise = noise * 1103515245 + 12345;
    size_t pixel = i / 3;
    out[i] = static_cast<uint8_t>((pixel % kSize) / 8 + (pixel / kSize) / 16 + ((noise >> 16) & 15));
  }
  return out;
}

const std::vector<uint8_t>& png_file() {
  static const std::vector<uint8_t> file = fixtures::png(kSize, kSize, 2, 8, rgb_samples());
  return file;
}

const std::vector<uint8_t>& jpeg_file() {
  static const std::vector<uint8_t> file = [] {
    fixtures::JpegOptions options;
    options.quality = 90;
    return fixtures::jpeg(kSize, kSize, 3, rgb_samples(), options);
  }();
  return file;
}

void BM_DecodePng(benchmark::State& state) {
  Bytes data(png_file());
  for (auto _ : state) {
    raster_cache::clear();
    benchmark::DoNotOptimize(RasterImage::new_impl(data, ExchangeFormat::Png, std::nullopt));
  }
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);

void BM_DecodePngCodec(benchmark::State& state) {
  const std::vector<uint8_t>& file = png_file();
  std::vector<uint8_t> out(size_t{kSize} * kSize * 3);
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, file.data(), file.size());
    image.format = PNG_FORMAT_RGB;
    png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_DecodePngCodec)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg(benchmark::State& state) {
  Bytes data(jpeg_file());
  for (auto _ : state) {
    raster_cache::clear();
    benchmark::DoNotOptimize(RasterImage::new_impl(data, ExchangeFormat::Jpg, std::nullopt));
  }
}
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);

void BM_DecodeJpegCodec(benchmark::State& state) {
  const std::vector<uint8_t>& file = jpeg_file();
  std::vector<uint8_t> out(size_t{kSize} * kSize * 3);
  for (auto _ : state) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = out.data() + size_t{cinfo.output_scanline} * kSize * 3;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_DecodeJpegCodec)->Unit(benchmark::kMillisecond);

void BM_CacheHit(benchmark::State& state) {
  Bytes data(png_file());
  raster_cache::clear();
  (void)RasterImage::new_impl(data, ExchangeFormat::Png, std::nullopt);
  for (auto _ : state) benchmark::DoNotOptimize(RasterImage::new_impl(data, ExchangeFormat::Png, std::nullopt));
}
BENCHMARK(BM_CacheHit);

}  // namespace
}  // namespace runel
