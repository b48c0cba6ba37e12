// The PDF target: a version, at most one PDF/A profile and optionally PDF/UA-1, with their texts.
//
// Plain byte-sized values. A configuration is only made by `PdfConfiguration::build`, so a stored
// one is always consistent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runel/utils/result.h"

namespace runel {

enum class PdfVersion : uint8_t { V1_4 = 0, V1_5 = 1, V1_6 = 2, V1_7 = 3, V2_0 = 4 };

enum class PdfA : uint8_t { A1a = 0, A1b, A2a, A2b, A2u, A3a, A3b, A3u, A4, A4f, A4e };

// "PDF 1.4" ... "PDF 2.0".
std::string_view version_text(PdfVersion version);
// "PDF/A-1a" ... "PDF/A-4e".
std::string_view pdfa_text(PdfA profile);

struct ProfileSet {
  std::optional<PdfA> pdfa;
  bool ua = false;

  // "PDF/A-2b and PDF/UA-1", one of them alone, or nothing.
  std::string joined() const;
  // "PDF/A-2b, PDF/UA-1", one of them alone, or nothing.
  std::string list() const;
  friend bool operator==(const ProfileSet&, const ProfileSet&) = default;
};

struct ConfigurationError {
  enum class Kind : uint8_t { NoCommonVersion, VersionOutsideProfiles };
  Kind kind;
  ProfileSet profiles;
  // The requested version, for the second kind.
  PdfVersion version = PdfVersion::V1_7;

  // "PDF/A-4 and PDF/UA-1 allow no common PDF version", "PDF 2.0 is not allowed by PDF/A-3b".
  std::string message() const;
  friend bool operator==(const ConfigurationError&, const ConfigurationError&) = default;
};

class PdfConfiguration {
 public:
  // The version given, or the highest the profiles allow (PDF 1.7 without profiles).
  [[nodiscard]] static Result<PdfConfiguration, ConfigurationError> build(bool ua, std::optional<PdfA> pdfa,
                                                                          std::optional<PdfVersion> version);
  // No profiles, PDF 1.7.
  static PdfConfiguration default_();

  bool ua() const { return m_ua; }
  std::optional<PdfA> pdfa() const { return m_pdfa; }
  PdfVersion version() const { return m_version; }
  ProfileSet profiles() const { return {m_pdfa, m_ua}; }
  friend bool operator==(const PdfConfiguration&, const PdfConfiguration&) = default;

 private:
  PdfConfiguration(bool ua, std::optional<PdfA> pdfa, PdfVersion version)
      : m_ua(ua), m_pdfa(pdfa), m_version(version) {}

  bool m_ua = false;
  std::optional<PdfA> m_pdfa;
  PdfVersion m_version = PdfVersion::V1_7;
};

// The configuration of a comma-separated list of names ("a-2b,ua-1", "1.4", "a-4e"), or the
// message saying why there is none: a name not known (with the known ones), a second version or
// PDF/A profile, or the builder's error.
[[nodiscard]] Result<PdfConfiguration, std::string> pdf_standards_from_list(std::string_view list);

}  // namespace runel
