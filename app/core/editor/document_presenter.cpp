/*
 * Keeps two links in step: the document's presenter and its storage's edit observer. Both are
 * cleared only while the document still names this view, so a document another view has taken over
 * keeps its new links.
 */
#include "core/editor/document_presenter.h"

#include "core/workspace/open_document.h"

DocumentPresenter::~DocumentPresenter() {
  if (presentedDocument && presentedDocument->presenter() == this) {
    presentedDocument->storage().setEditObserver({});
    presentedDocument->setPresenter(nullptr);
  }
}

void DocumentPresenter::attach(std::shared_ptr<OpenDocument> document) {
  if (presentedDocument && presentedDocument->presenter() == this) {
    presentedDocument->storage().setEditObserver({});
    presentedDocument->setPresenter(nullptr);
  }
  presentedDocument = std::move(document);
  if (!presentedDocument) return;
  presentedDocument->setPresenter(this);
  presentedDocument->storage().setEditObserver(
      [this](TextRange edited, qint64 changeInLength) { textStorageDidEdit(edited, changeInLength); });
}
