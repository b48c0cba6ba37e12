/*
 * Runs completion on one worker thread and reports through `answered`. Each request or cancel
 * raises a token, and an answer carrying an older one is dropped on delivery.
 */
#include "core/editor/services/completion_requester.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

CompletionRequester::CompletionRequester(CompletionEngine::Request request, QObject* parent)
    : QObject(parent), m_request(request), m_queue(std::make_unique<QThreadPool>()) {
  m_queue->setObjectName(QStringLiteral("com.vorel.completion"));
  m_queue->setMaxThreadCount(1);
}

CompletionRequester::~CompletionRequester() {
  // Dropping queued jobs first leaves only the running one to wait for.
  m_queue->clear();
  m_queue->waitForDone();
}

void CompletionRequester::request(const QString& text, qint64 caret) {
  const quint64 token = ++m_token;
  // Requests still queued behind the running one are already stale.
  m_queue->clear();
  QPointer<CompletionRequester> guard(this);
  // Copied so that the worker does not read the requester's members.
  CompletionEngine::Request ask = m_request;
  m_queue->start([guard, token, text, caret, ask] {
    std::optional<CompletionEngine::Context> context = CompletionEngine::makeContext(text, caret, ask);
    // Posted to the application, not to the requester, which may be going away meanwhile.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, token, caret, context = std::move(context)] {
          if (!guard || guard->m_token != token) return;
          Q_EMIT guard->answered(caret, context);
        },
        Qt::QueuedConnection);
  });
}

void CompletionRequester::cancel() {
  // A running job is not interrupted; the raised token makes its answer stale, even one already
  // posted.
  ++m_token;
  m_queue->clear();
}
