// CompletionRequester: runs the completion engine for an editor on a serial queue of its own
// ("com.vorel.completion") and hands back only the answer to the latest request. Every request
// and every cancel moves the token on, so an answer that arrives after either is dropped, as is one
// that arrives after the requester is gone. Lives on the main thread; the request function runs
// on the queue.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "core/editor/services/completion_engine.h"

class QThreadPool;

class CompletionRequester : public QObject {
  Q_OBJECT

 public:
  explicit CompletionRequester(CompletionEngine::Request request = &RunelBridge::requestCompletions,
                               QObject* parent = nullptr);
  // Waits for the request in progress; its answer is dropped.
  ~CompletionRequester() override;

  // Asks for the context at `caret` of `text`; supersedes every earlier request.
  void request(const QString& text, qint64 caret);
  // Drops the answers still on their way.
  void cancel();

  quint64 completionRequestToken() const { return m_token; }
  QThreadPool& completionQueue() const { return *m_queue; }

 Q_SIGNALS:
  // The latest request's answer; no context means nothing to show.
  void answered(qint64 caret, const std::optional<CompletionEngine::Context>& context);

 private:
  CompletionEngine::Request m_request;
  quint64 m_token = 0;
  std::unique_ptr<QThreadPool> m_queue;
};
