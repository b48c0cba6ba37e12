#include "runel/pdf/standards.h"

#include <utility>

namespace runel {

std::string_view version_text(PdfVersion version) {
  static constexpr std::string_view texts[] = {"PDF 1.4", "PDF 1.5", "PDF 1.6", "PDF 1.7", "PDF 2.0"};
  return texts[static_cast<size_t>(version)];
}

std::string_view pdfa_text(PdfA profile) {
  static constexpr std::string_view texts[] = {"PDF/A-1a", "PDF/A-1b", "PDF/A-2a", "PDF/A-2b",
                                               "PDF/A-2u", "PDF/A-3a", "PDF/A-3b", "PDF/A-3u",
                                               "PDF/A-4",  "PDF/A-4f", "PDF/A-4e"};
  return texts[static_cast<size_t>(profile)];
}

std::string ProfileSet::joined() const {
  std::string out;
  if (pdfa) out = pdfa_text(*pdfa);
  if (ua) out += pdfa ? " and PDF/UA-1" : "PDF/UA-1";
  return out;
}

std::string ProfileSet::list() const {
  std::string out;
  if (pdfa) out = pdfa_text(*pdfa);
  if (ua) out += pdfa ? ", PDF/UA-1" : "PDF/UA-1";
  return out;
}

Result<PdfConfiguration, ConfigurationError> PdfConfiguration::build(bool ua, std::optional<PdfA> pdfa,
                                                                     std::optional<PdfVersion> version) {
  PdfVersion low = PdfVersion::V1_4;
  PdfVersion high = PdfVersion::V2_0;
  if (pdfa) {
    switch (*pdfa) {
      case PdfA::A1a:
      case PdfA::A1b: high = PdfVersion::V1_4; break;
      case PdfA::A4:
      case PdfA::A4f:
      case PdfA::A4e: low = PdfVersion::V2_0; break;
      default: high = PdfVersion::V1_7; break;
    }
  }
  if (ua && high > PdfVersion::V1_7) high = PdfVersion::V1_7;
  ProfileSet set{pdfa, ua};
  if (low > high) return Err(ConfigurationError{ConfigurationError::Kind::NoCommonVersion, set});
  if (version) {
    if (*version < low || *version > high)
      return Err(ConfigurationError{ConfigurationError::Kind::VersionOutsideProfiles, set, *version});
    return PdfConfiguration(ua, pdfa, *version);
  }
  return PdfConfiguration(ua, pdfa, !pdfa && !ua ? PdfVersion::V1_7 : high);
}

PdfConfiguration PdfConfiguration::default_() { return PdfConfiguration(false, std::nullopt, PdfVersion::V1_7); }

}  // namespace runel
