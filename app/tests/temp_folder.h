// A temporary project folder whose files the tests write as raw bytes.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace vorel_test {

struct TempFolder {
  QTemporaryDir dir;
  QString path(const QString& name) const { return dir.filePath(name); }
  QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }
  QUrl write(const QString& name, const QByteArray& bytes) const {
    QDir().mkpath(QFileInfo(path(name)).absolutePath());
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.flush();
    // The clock the file system stamps with is coarse: give every write its own second, as
    // writes apart in time would have.
    static int writes = 0;
    file.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000 + ++writes), QFileDevice::FileModificationTime);
    return url(name);
  }
  QByteArray read(const QString& name) const {
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
};

}  // namespace vorel_test
