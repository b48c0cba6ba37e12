/*
 * Checks a file against an Ed25519 public key by reading a fixed-size trailer from its end.
 * verifyFile maps the file and hands the bytes to verify, which tests the cheap things first:
 * length, magic, key, key id, and only then the signature over the whole body.
 */
#include "core/compile/signed_file.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <optional>

namespace SignedFile {
namespace {

using RawKey = std::array<unsigned char, 32>;

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Either all 64 digits parse or there is no key. Both letter cases are accepted, so "fF" gives 15
// * 16 + 15 = 255.
std::optional<RawKey> parseKey(std::string_view hex) {
  if (hex.size() != 64) return std::nullopt;
  RawKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int high = hexDigit(hex[2 * i]);
    const int low = hexDigit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    key[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return key;
}

// Compares only the first 8 digest bytes. A match merely says which key was meant; the signature
// check still decides.
bool keyIdMatches(const RawKey& key, const unsigned char* id) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(key.data(), key.size(), digest, &length, EVP_sha256(), nullptr) != 1 || length < keyIdSize)
    return false;
  return std::memcmp(digest, id, keyIdSize) == 0;
}

}  // namespace

Verdict verify(std::span<const unsigned char> bytes, std::string_view publicKeyHex) {
  // A trailer alone signs nothing that could be loaded.
  if (bytes.size() <= trailerSize) return Verdict::notSigned;
  // For a 1000-byte file the body is bytes 0 to 919, the signature 920 to 983, the key id 984 to
  // 991 and the magic 992 to 999.
  const std::size_t bodySize = bytes.size() - trailerSize;
  const unsigned char* trailer = bytes.data() + bodySize;
  if (std::memcmp(trailer + signatureSize + keyIdSize, magic.data(), magic.size()) != 0) return Verdict::notSigned;

  const std::optional<RawKey> key = parseKey(publicKeyHex);
  // Tested after the magic, so an unsigned file is reported as notSigned even when the key is
  // unusable.
  if (!key) return Verdict::internal;
  EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key->data(), key->size());
  if (!pkey) return Verdict::internal;
  if (!keyIdMatches(*key, trailer + signatureSize)) {
    EVP_PKEY_free(pkey);
    return Verdict::signatureInvalid;
  }
  // Ed25519 hashes the whole message itself: one-shot, with no digest of our own.
  Verdict verdict = Verdict::internal;
  if (EVP_MD_CTX* context = EVP_MD_CTX_new()) {
    // Only a result of 1 counts as valid; 0 and OpenSSL's negative error codes both become
    // signatureInvalid. If the setup fails, the verdict stays internal.
    if (EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, pkey) == 1)
      verdict = EVP_DigestVerify(context, trailer, signatureSize, bytes.data(), bodySize) == 1
                    ? Verdict::valid
                    : Verdict::signatureInvalid;
    EVP_MD_CTX_free(context);
  }
  EVP_PKEY_free(pkey);
  return verdict;
}

Verdict verifyFile(const std::string& path, std::string_view publicKeyHex) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Verdict::notSigned;
  struct stat info {};
  // Directories and devices are turned away, and so is an empty file, since mmap rejects a length
  // of zero.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
    ::close(fd);
    return Verdict::notSigned;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  // The mapping stays valid after the descriptor is closed, so it must last only until verify
  // returns.
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return Verdict::notSigned;
  const Verdict verdict = verify({static_cast<const unsigned char*>(map), size}, publicKeyHex);
  ::munmap(map, size);
  return verdict;
}

}  // namespace SignedFile
