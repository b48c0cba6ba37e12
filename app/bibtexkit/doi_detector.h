// DOIDetector: finds Digital Object Identifiers in free text, cleans trailing punctuation off
// them, validates them and links them to the https://doi.org/ resolver. Stateless; the patterns
// are compiled once and shared, so every function may run on any thread.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class DOIDetector {
public:
  DOIDetector() = delete;

  static bool containsDOI(const QString& text);
  static std::optional<QString> extractDOI(const QString& text);
  static QStringList extractAllDOIs(const QString& text);
  static bool isValidDOI(const QString& text);
  static std::optional<QString> normalize(const QString& text);
  static std::optional<QUrl> doiURL(const QString& text);
};
