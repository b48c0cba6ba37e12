// The strip under a text file's editor: the Vim mode badge, the formatting buttons and the word
// count of the document. The buttons hand their action to the editor through the format
// controller; the bar writes no model. Main thread.
#pragma once

#include <QLabel>
#include <QWidget>

#include "core/window/word_count.h"

class DocumentModel;
class QHBoxLayout;
class QToolButton;
class VimStateModel;
struct EditorFormatController;

// The mode as a capsule: NORMAL, INSERT, VISUAL or V-LINE; hidden with no mode.
class VimModeBadge : public QLabel {
  Q_OBJECT
public:
  explicit VimModeBadge(VimStateModel& model, QWidget* parent = nullptr);
  QColor ink() const { return ink_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void refresh();

  VimStateModel& model_;
  QColor ink_;
};

// "N words", recounted whenever the document's text changes while the label lives.
class WordCountLabel : public QLabel {
  Q_OBJECT
public:
  explicit WordCountLabel(DocumentModel& document, QWidget* parent = nullptr);
  const WordCounter& counter() const { return counter_; }

private:
  WordCounter counter_;
};

class EditorBottomBar : public QWidget {
  Q_OBJECT
public:
  struct Inputs {
    EditorFormatController* formats = nullptr;  // these three outlive the bar
    DocumentModel* document = nullptr;
    VimStateModel* vimState = nullptr;  // null: no badge
    bool showFormatting = true;
    bool showWordCount = true;
  };
  explicit EditorBottomBar(const Inputs& inputs, QWidget* parent = nullptr);

  void setShowFormatting(bool on);
  // Off, the label goes and nothing is counted.
  void setShowWordCount(bool on);

  VimModeBadge* badge() const { return badge_; }
  QWidget* formatting() const { return formatting_; }
  QToolButton* formatButton(int action) const;
  WordCountLabel* wordCount() const { return wordCount_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Inputs inputs_;
  QHBoxLayout* row_ = nullptr;
  VimModeBadge* badge_ = nullptr;
  QWidget* formatting_ = nullptr;
  WordCountLabel* wordCount_ = nullptr;
};
