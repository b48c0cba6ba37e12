// Writes the source of the writer's grey and sRGB ICC profiles, built with the lcms the program
// links: every export embeds them, and building them cost lcms about two million instructions in
// every process.
// Usage: runel-write-icc-profiles OUT.cpp
#include <lcms2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

std::vector<uint8_t> saved(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  std::vector<uint8_t> bytes;
  if (profile != nullptr && cmsSaveProfileToMem(profile, nullptr, &size)) {
    bytes.resize(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
  }
  if (profile != nullptr) cmsCloseProfile(profile);
  // The header's creation date, bytes 24 to 35, cleared: equal profiles give equal files.
  if (bytes.size() >= 36) std::fill(bytes.begin() + 24, bytes.begin() + 36, 0);
  return bytes;
}

std::vector<uint8_t> gray() {
  // sRGB's tone curve under its D65 white point.
  cmsFloat64Number params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, params);
  cmsCIExyY white{0.3127, 0.3290, 1.0};
  cmsHPROFILE profile = curve ? cmsCreateGrayProfile(&white, curve) : nullptr;
  if (curve) cmsFreeToneCurve(curve);
  return saved(profile);
}

void array(std::FILE* out, const char* name, const std::vector<uint8_t>& bytes) {
  std::fprintf(out, "extern const uint8_t %s[] = {", name);
  for (size_t i = 0; i < bytes.size(); ++i) std::fprintf(out, "%s%u,", i % 24 == 0 ? "\n" : "", bytes[i]);
  std::fprintf(out, "\n};\nextern const size_t %sSize = %zu;\n", name, bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::vector<uint8_t> g = gray(), s = saved(cmsCreate_sRGBProfile());
  if (g.empty() || s.empty()) return 1;
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "// Written by runel-write-icc-profiles (gen/write_icc_profiles.cpp) with lcms %d.\n",
               LCMS_VERSION);
  std::fprintf(out, "#include <cstddef>\n#include <cstdint>\n\nnamespace runel::pdf_writer {\n\n");
  array(out, "kGrayProfile", g);
  array(out, "kSrgbProfile", s);
  std::fprintf(out, "\n}  // namespace runel::pdf_writer\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
