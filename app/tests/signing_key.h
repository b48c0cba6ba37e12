// A throwaway Ed25519 key pair that signs files the way the app checks them: the bytes, then the
// signature, the first 8 bytes of the key's SHA-256 and "VRLSIG01".
#pragma once

#include <openssl/evp.h>

#include <QByteArray>

namespace vorel_test {

class SigningKey {
public:
  SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
  ~SigningKey() { EVP_PKEY_free(key_); }
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;

  QByteArray publicKey() const {
    QByteArray raw(32, '\0');
    size_t length = size_t(raw.size());
    EVP_PKEY_get_raw_public_key(key_, reinterpret_cast<unsigned char*>(raw.data()), &length);
    return raw;
  }
  QByteArray publicKeyHex() const { return publicKey().toHex(); }

  QByteArray sign(const QByteArray& body) const {
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_);
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(body.constData()), size_t(body.size()));
    EVP_MD_CTX_free(context);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    const QByteArray raw = publicKey();
    EVP_Digest(raw.constData(), size_t(raw.size()), digest, &digestLength, EVP_sha256(), nullptr);
    return body + signature + QByteArray(reinterpret_cast<const char*>(digest), 8) + QByteArray("VRLSIG01");
  }

private:
  EVP_PKEY* key_;
};

}  // namespace vorel_test
