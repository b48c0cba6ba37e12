// Bytes as a downloaded compiler library. The verifier, under a key made for this run, never
// accepts them (nobody here holds the key), answers one of its three refusals, and reads nothing
// outside them (the sanitizer watches). The same bytes signed with the key must then pass, and
// fail again with one bit of them changed.
#include <cstdint>
#include <cstdlib>

#include "core/compile/signed_file.h"
#include "signing_key.h"

namespace {

SignedFile::Verdict check(const QByteArray& bytes, const std::string& key) {
  return SignedFile::verify({reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size())}, key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vorel_test::SigningKey key;
  static const std::string hex = key.publicKeyHex().toStdString();
  using SignedFile::Verdict;
  const Verdict verdict = SignedFile::verify({data, size}, hex);
  if (verdict == Verdict::valid || verdict == Verdict::internal) std::abort();
  if (size == 0) return 0;
  const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
  QByteArray signed_ = key.sign(body);
  if (check(signed_, hex) != Verdict::valid) std::abort();
  signed_[qsizetype(data[0]) % signed_.size()] ^= char(1 << (data[size - 1] % 8));
  if (check(signed_, hex) == Verdict::valid) std::abort();
  return 0;
}
