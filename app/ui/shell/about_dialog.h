// The About dialog: Vorel's name, icon and version over the credits, which say that Vorel is built
// on the Runel typesetting engine under the Apache License 2.0, link to the engine's website and
// source, and carry the licence and the notices of what this build ships and links. The credits
// are built anew for every showing. Main thread.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QTextBrowser;
class QTextDocument;

class AboutDialog : public QDialog {
  Q_OBJECT
public:
  struct Piece {
    enum class Style { title, body, link, sectionHeading, noticeBlock };
    Style style;
    QString text;  // as appended, line feeds included
    QString link;  // the target of a link piece
  };

  // The credits in order; only the source link's text is translated.
  static QList<Piece> creditsPieces();
  // The pieces as one styled document, owned by `parent`.
  static QTextDocument* makeCredits(QObject* parent);
  // The Apache License 2.0 without its appendix; no final line feed.
  static QString licenseText();
  static QString noticesText();

  explicit AboutDialog(QWidget* parent = nullptr);
  QTextBrowser* credits() const { return credits_; }
  // Builds the credits again and shows the dialog (raised when already shown).
  void present();

private:
  QTextBrowser* credits_;
};
