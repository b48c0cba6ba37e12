#include "ui/widgets/bibtex_kit_hooks.h"

#include "bibtexkit/views/bibtex_view_environment.h"
#include "core/shell/timer_source.h"
#include "render/editor/appearance.h"
#include "ui/symbols/symbol_catalog.h"

namespace BibTeXKitHooks {

void install() {
  BibTeXViewEnvironment::setColorSchemeSource(
      [] { return Appearance::isDark() ? BibTeXColorScheme::dark : BibTeXColorScheme::light; });
  BibTeXViewEnvironment::setIconProvider([](const QString& name, const QColor& color, double points, double ratio) {
    return SymbolCatalog::image(name, color, points, ratio);
  });
  BibTeXViewEnvironment::setScheduler([](int ms, QObject* context, std::function<void()> fire) {
    if (!context) return;
    // The timer's handle lives with the context until it has fired, so that dropping it here
    // cancels nothing and a view that goes away takes its timers along.
    auto* holder = new QObject(context);
    std::unique_ptr<QObject> handle =
        TimerSource::current().singleShot(ms, context, [holder, fire = std::move(fire)] {
          fire();
          holder->deleteLater();
        });
    handle.release()->setParent(holder);
  });
}

}  // namespace BibTeXKitHooks
