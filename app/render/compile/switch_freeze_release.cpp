/*
 * Supplies a first-render release with the function it subscribes through, which ties a compiler's
 * state-change signal to a callback.
 */
#include "render/compile/switch_freeze_release.h"

#include <QPointer>

#include "render/compile/runel_compiler.h"

SwitchFreezeGate::Release freezeUntilFirstRender(RunelCompiler& compiler, bool awaitPageRenders) {
  // Held weakly because the watch can run after the compiler is gone; it then returns an empty
  // connection.
  QPointer<RunelCompiler> source(&compiler);
  auto watch = [source](QObject* context, std::function<void(PreviewRenderState)> deliver) {
    if (!source) return QMetaObject::Connection();
    // The state is taken as it changes and handed over on a later turn.
    return QObject::connect(source, &RunelCompiler::previewStateChanged, context, [source, context, deliver] {
      const PreviewRenderState state = source->previewState();
      QMetaObject::invokeMethod(context, [deliver, state] { deliver(state); }, Qt::QueuedConnection);
    });
  };
  return SwitchFreezeGate::Release::firstRender(std::move(watch), awaitPageRenders);
}
