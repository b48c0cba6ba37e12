// The resolver DOIs are linked to, shared by the detector and the APA citation. Private to the kit.
#pragma once

namespace BibTeXDOI {
inline constexpr const char* resolverAddress = "https://doi.org/";
}
