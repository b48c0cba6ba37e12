// SignedFile: the check a downloaded compiler library passes before the app installs or registers
// it. Linux has no code signing, so a signed library is the library followed by an 80-byte
// trailer: an Ed25519 signature over every byte before the trailer, the first 8 bytes of the
// SHA-256 of the signing key, and the magic "VRLSIG01". The dynamic loader ignores the trailer.
//
// Plain C++ over OpenSSL, without Qt, so the fuzzer can take it alone. Stateless; any thread.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace SignedFile {

inline constexpr std::size_t signatureSize = 64;
inline constexpr std::size_t keyIdSize = 8;
inline constexpr std::string_view magic = "VRLSIG01";
inline constexpr std::size_t trailerSize = signatureSize + keyIdSize + 8;

enum class Verdict {
  valid,
  notSigned,         // too short for a trailer, nothing before it, or not our magic
  signatureInvalid,  // signed with another key, or the signature does not hold
  internal,          // the built-in public key is not 64 hex digits of an Ed25519 key
};

// `publicKeyHex` is the raw 32-byte Ed25519 public key as 64 hex digits.
[[nodiscard]] Verdict verify(std::span<const unsigned char> bytes, std::string_view publicKeyHex);

// The same over a file, read through a memory map so a large library is never copied. A file
// that cannot be opened or mapped is not signed.
[[nodiscard]] Verdict verifyFile(const std::string& path, std::string_view publicKeyHex);

}  // namespace SignedFile
