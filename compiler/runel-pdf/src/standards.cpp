/*
 * Turns a request for a PDF version, a PDF/A profile and PDF/UA-1 into one configuration with a
 * single version to write, or an error. The list parser collects at most one version, one PDF/A
 * profile and a UA flag, then hands them to build, which narrows a range of versions by the
 * profiles and picks from it. A structured error from build becomes text through message(). The
 * text and name tables are indexed by enum value, so their order must follow the enums'.
 */
#include "runel/pdf/standards.h"

#include <algorithm>
#include <iterator>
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
  // PDF/A-1 profiles lower the top of the range, A-4 profiles raise the bottom, and the rest stop
  // at 1.7.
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
  // Combined with an A-4 profile this leaves low at 2.0 and high at 1.7, the empty range rejected
  // below.
  if (ua && high > PdfVersion::V1_7) high = PdfVersion::V1_7;
  ProfileSet set{pdfa, ua};
  if (low > high) return Err(ConfigurationError{ConfigurationError::Kind::NoCommonVersion, set});
  if (version) {
    if (*version < low || *version > high)
      return Err(ConfigurationError{ConfigurationError::Kind::VersionOutsideProfiles, set, *version});
    return PdfConfiguration(ua, pdfa, *version);
  }
  // With profiles the newest allowed version wins: a-1b gives 1.4, a-2b gives 1.7, a-4 gives 2.0.
  // With none it is 1.7, although the range reaches 2.0.
  return PdfConfiguration(ua, pdfa, !pdfa && !ua ? PdfVersion::V1_7 : high);
}

std::string ConfigurationError::message() const {
  if (kind == Kind::NoCommonVersion)
    return profiles.joined() + (profiles.pdfa && profiles.ua ? " allow" : " allows") + " no common PDF version";
  // build fills in the version for this kind of error only.
  return std::string(version_text(version)) + " is not allowed by " + profiles.joined();
}

Result<PdfConfiguration, std::string> pdf_standards_from_list(std::string_view list) {
  static constexpr std::string_view versions[] = {"1.4", "1.5", "1.6", "1.7", "2.0"};
  static constexpr std::string_view profiles[] = {"a-1a", "a-1b", "a-2a", "a-2b", "a-2u", "a-3a",
                                                  "a-3b", "a-3u", "a-4",  "a-4f", "a-4e"};
  bool ua = false;
  std::optional<PdfA> pdfa;
  std::optional<PdfVersion> version;
  size_t at = 0;
  // The bound is inclusive so that an empty list or a trailing comma yields an empty name, which
  // is rejected as unknown.
  while (at <= list.size()) {
    size_t end = std::min(list.find(',', at), list.size());
    std::string_view name = list.substr(at, end - at);
    at = end + 1;
    bool known = false;
    for (size_t i = 0; i < std::size(versions) && !known; ++i) {
      if (name != versions[i]) continue;
      // Repeats are harmless, conflicts are not: "1.7,1.7" passes, "1.6,1.7" fails.
      if (version && *version != static_cast<PdfVersion>(i)) return Err(std::string("more than one PDF version given"));
      version = static_cast<PdfVersion>(i);
      known = true;
    }
    for (size_t i = 0; i < std::size(profiles) && !known; ++i) {
      if (name != profiles[i]) continue;
      if (pdfa && *pdfa != static_cast<PdfA>(i)) return Err(std::string("more than one PDF/A standard given"));
      pdfa = static_cast<PdfA>(i);
      known = true;
    }
    if (name == "ua-1") known = ua = true;
    if (known) continue;
    std::string accepted;
    for (std::string_view v : versions) accepted += std::string(v) + ", ";
    for (std::string_view p : profiles) accepted += std::string(p) + ", ";
    return Err("unknown PDF standard `" + std::string(name) + "` (accepted: " + accepted + "ua-1)");
  }
  auto built = PdfConfiguration::build(ua, pdfa, version);
  if (built.is_err()) return Err(built.error().message());
  return built.value();
}

// Matches what build returns when given no profile and no version.
PdfConfiguration PdfConfiguration::default_() { return PdfConfiguration(false, std::nullopt, PdfVersion::V1_7); }

}  // namespace runel
