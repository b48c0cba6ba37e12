// The built-in CMYK profile and the 8-bit CMYK-to-sRGB transform of Little CMS.
//
// The profile is made here rather than shipped: an ICC 2.1 input profile (CMYK data, Lab connection
// space, D50 white) with one 16-bit lookup table, 6 grid points per ink. Its grid follows a plain
// subtractive model of uncoated stock (each ink removes its complement, black scales all three) in
// sRGB, turned into Lab; the profile is written to bytes and parsed back, so the engine reads it as it
// would read a file.
#include "runel/library/visualize/cmyk_profile.h"
#include "runel/library/visualize/cmyk_transform.h"
#include "runel/library/visualize/rendering_intent.h"

#include <lcms2.h>

#include <mutex>
#include <vector>

#include "runel/utils/fatal.h"

namespace runel {

namespace {

constexpr int kGridPoints = 6;
constexpr int kInputCurveEntries = 48;
constexpr auto kPerceptual = static_cast<cmsUInt32Number>(RenderingIntent::Perceptual);
static_assert(kPerceptual == INTENT_PERCEPTUAL &&
              static_cast<int>(RenderingIntent::AbsoluteColorimetric) == INTENT_ABSOLUTE_COLORIMETRIC);

[[noreturn]] void fail() { fatal("called `Result::unwrap()` on an `Err` value"); }

struct GridContext {
  cmsHTRANSFORM srgb_to_lab;
};

// CMYK (16-bit) to v2-encoded Lab for one grid point.
int sample(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  auto* ctx = static_cast<GridContext*>(cargo);
  double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
  double rgb[3] = {(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)};
  cmsCIELab lab;
  cmsDoTransform(ctx->srgb_to_lab, rgb, &lab, 1);
  cmsFloat2LabEncodedV2(out, &lab);
  return 1;
}

void write_text(cmsHPROFILE profile, cmsTagSignature tag, const char* text) {
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  if (mlu == nullptr || !cmsMLUsetASCII(mlu, "en", "US", text) || !cmsWriteTag(profile, tag, mlu)) fail();
  cmsMLUfree(mlu);
}

std::vector<uint8_t> build_profile() {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab2Profile(cmsD50_xyY());
  if (srgb == nullptr || lab == nullptr) fail();
  cmsHTRANSFORM to_lab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, kPerceptual, cmsFLAGS_NOCACHE);
  if (to_lab == nullptr) fail();

  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  if (profile == nullptr) fail();
  cmsSetProfileVersion(profile, 2.1);
  cmsSetDeviceClass(profile, cmsSigInputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsSetHeaderRenderingIntent(profile, kPerceptual);
  write_text(profile, cmsSigProfileDescriptionTag, "uCMY");
  write_text(profile, cmsSigCopyrightTag, "No copyright, use freely");
  if (!cmsWriteTag(profile, cmsSigMediaWhitePointTag, const_cast<cmsCIEXYZ*>(cmsD50_XYZ()))) fail();

  cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
  cmsToneCurve* in_curves[4];
  for (cmsToneCurve*& curve : in_curves) {
    cmsUInt16Number table[kInputCurveEntries];
    for (int i = 0; i < kInputCurveEntries; ++i)
      table[i] = static_cast<cmsUInt16Number>(i * 65535 / (kInputCurveEntries - 1));
    curve = cmsBuildTabulatedToneCurve16(nullptr, kInputCurveEntries, table);
  }
  cmsToneCurve* out_curves[3];
  for (cmsToneCurve*& curve : out_curves) {
    cmsUInt16Number table[2] = {0, 65535};
    curve = cmsBuildTabulatedToneCurve16(nullptr, 2, table);
  }
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, kGridPoints, 4, 3, nullptr);
  GridContext grid{to_lab};
  if (lut == nullptr || clut == nullptr || !cmsStageSampleCLut16bit(clut, sample, &grid, 0)) fail();
  if (!cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, in_curves)) ||
      !cmsPipelineInsertStage(lut, cmsAT_END, clut) ||
      !cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, out_curves)) ||
      !cmsWriteTag(profile, cmsSigAToB0Tag, lut)) {
    fail();
  }
  for (cmsToneCurve* curve : in_curves) cmsFreeToneCurve(curve);
  for (cmsToneCurve* curve : out_curves) cmsFreeToneCurve(curve);
  cmsPipelineFree(lut);

  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(profile, nullptr, &size)) fail();
  std::vector<uint8_t> bytes(size);
  if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) fail();
  cmsCloseProfile(profile);
  cmsDeleteTransform(to_lab);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
  return bytes;
}

const std::vector<uint8_t>& profile_bytes() {
  static const std::vector<uint8_t> bytes = build_profile();
  return bytes;
}

cmsHTRANSFORM build_transform() {
  const std::vector<uint8_t>& data = profile_bytes();
  cmsHPROFILE cmyk = cmsOpenProfileFromMem(data.data(), static_cast<cmsUInt32Number>(data.size()));
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  if (cmyk == nullptr || srgb == nullptr) fail();
  // No cache: the one-pixel cache would be written by concurrent callers.
  cmsHTRANSFORM transform =
      cmsCreateTransform(cmyk, TYPE_CMYK_8, srgb, TYPE_RGB_8, kPerceptual, cmsFLAGS_NOCACHE);
  if (transform == nullptr) fail();
  cmsCloseProfile(cmyk);
  cmsCloseProfile(srgb);
  return transform;
}

}  // namespace

std::span<const uint8_t> cmyk_profile_bytes() { return profile_bytes(); }

namespace {

std::array<uint8_t, 3> lcms_cmyk_to_srgb(std::array<uint8_t, 4> cmyk) {
  static const cmsHTRANSFORM transform = build_transform();
  std::array<uint8_t, 3> out{};
  cmsDoTransform(transform, cmyk.data(), out.data(), 1);
  return out;
}

[[maybe_unused]] const bool installed = (install_cmyk_to_srgb(&lcms_cmyk_to_srgb), true);

}  // namespace

}  // namespace runel
