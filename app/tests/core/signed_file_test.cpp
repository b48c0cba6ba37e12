// The trailer check on bytes as they would arrive: only an intact file signed by the built-in key
// passes; each way of falling short has its one answer.
#include "core/compile/signed_file.h"

#include <gtest/gtest.h>

#include <QProcess>

#include "signing_key.h"
#include "temp_folder.h"

namespace signed_file_test {

using SignedFile::Verdict;

// Passes each array as pointer and length, so a zero byte in the data doesn't end it early.
Verdict check(const QByteArray& bytes, const QByteArray& key) {
  return SignedFile::verify({reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size())},
                            std::string_view(key.constData(), size_t(key.size())));
}

TEST(SignedFile, OnlyAnIntactFileSignedByTheKeyPasses) {
  const vorel_test::SigningKey ours;
  const vorel_test::SigningKey theirs;
  // The literal is split because a hex escape takes in all hex digits that follow, and the E would
  // be read as one.
  const QByteArray body = QByteArray("\x7f" "ELF library bytes", 18);
  const QByteArray signed_ = ours.sign(body);
  QByteArray flippedBody = signed_;
  flippedBody[3] = char(flippedBody[3] ^ 1);
  QByteArray flippedSignature = signed_;
  // The trailer starts right after the body with the signature, so this changes the signature's
  // sixth byte.
  flippedSignature[body.size() + 5] = char(flippedSignature[body.size() + 5] ^ 1);
  QByteArray otherMagic = signed_;
  // The magic ends the file. With another last byte the trailer isn't recognised, so the answer is
  // notSigned and not signatureInvalid.
  otherMagic[otherMagic.size() - 1] = '2';
  // Their signature under our key's id: the id matches, the signature cannot.
  QByteArray forgedId = theirs.sign(body);
  // The key id is the 8 bytes after the 64-byte signature. With 8 more for the magic the trailer
  // is 80 bytes long, so right(79) below is one short.
  forgedId.replace(body.size() + 64, 8, signed_.mid(body.size() + 64, 8));
  const QByteArray key = ours.publicKeyHex();

  // A file counts as signed only with a trailer and a body before it. The key must be 64 hex
  // digits in either case; anything else gives internal, which keeps a bad key apart from a bad
  // file.
  const struct {
    const char* name;
    QByteArray bytes;
    QByteArray key;
    Verdict expected;
  } cases[] = {
      {"signed", signed_, key, Verdict::valid},
      {"upper-case key", signed_, key.toUpper(), Verdict::valid},
      {"body changed", flippedBody, key, Verdict::signatureInvalid},
      {"signature changed", flippedSignature, key, Verdict::signatureInvalid},
      {"another key", theirs.sign(body), key, Verdict::signatureInvalid},
      {"another key under our id", forgedId, key, Verdict::signatureInvalid},
      {"no trailer", body, key, Verdict::notSigned},
      {"another magic", otherMagic, key, Verdict::notSigned},
      {"empty", QByteArray(), key, Verdict::notSigned},
      {"only a trailer", ours.sign(QByteArray()), key, Verdict::notSigned},
      {"one byte short of a trailer", signed_.right(79), key, Verdict::notSigned},
      {"no key", signed_, QByteArray(), Verdict::internal},
      {"key one digit short", signed_, key.chopped(1), Verdict::internal},
      {"key not hex", signed_, QByteArray(64, 'g'), Verdict::internal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check(c.bytes, c.key), c.expected);
  }
}

TEST(SignedFile, FilesAreReadWhole) {
  const vorel_test::SigningKey key;
  vorel_test::TempFolder folder;
  // 3 << 20 is 3 MiB. The trailer is at the very end, so a read that stopped early would miss it
  // and give notSigned.
  folder.write("lib.so", key.sign(QByteArray(3 << 20, 'x')));
  folder.write("empty.so", QByteArray());
  // On Linux a folder can be opened for reading and fails only at the read, so it takes another
  // path than the missing file, with the same answer.
  QDir().mkpath(folder.path("folder.so"));
  const std::string hex = key.publicKeyHex().toStdString();
  EXPECT_EQ(SignedFile::verifyFile(folder.path("lib.so").toStdString(), hex), Verdict::valid);
  EXPECT_EQ(SignedFile::verifyFile(folder.path("empty.so").toStdString(), hex), Verdict::notSigned);
  EXPECT_EQ(SignedFile::verifyFile(folder.path("folder.so").toStdString(), hex), Verdict::notSigned);
  EXPECT_EQ(SignedFile::verifyFile(folder.path("missing.so").toStdString(), hex), Verdict::notSigned);
}

// The release tool and the check agree on the trailer.
TEST(SignedFile, TheSigningScriptsFilesPass) {
  vorel_test::TempFolder folder;
  const QString script = QStringLiteral(VOREL_CORE_TEST_DATA "/../../../../scripts/sign-compat.sh");
  // Waits up to 30 seconds, expects exit code 0 and returns the output trimmed. Without the
  // trimming, a line feed after the printed key would upset the size check below.
  const auto run = [](const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().trimmed();
  };
  // The key file has to exist before either call of the script, which reads it both to sign and to
  // print the public key.
  run("openssl", {"genpkey", "-algorithm", "ed25519", "-out", folder.path("key.pem")});
  folder.write("in.so", QByteArray("library bytes"));
  run("bash", {script, folder.path("key.pem"), folder.path("in.so"), folder.path("out.so")});
  // An Ed25519 public key is 32 bytes, hence 64 hex digits, the form verifyFile takes.
  const QByteArray hex = run("bash", {script, "--public-key", folder.path("key.pem")});
  EXPECT_EQ(hex.size(), 64);
  EXPECT_EQ(SignedFile::verifyFile(folder.path("out.so").toStdString(), hex.toStdString()), Verdict::valid);
}

}  // namespace signed_file_test
