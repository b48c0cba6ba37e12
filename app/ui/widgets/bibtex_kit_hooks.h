// Fills the BibTeX kit's hooks from the app: the colour scheme from Appearance, symbols from
// SymbolCatalog and delayed calls from TimerSource. Call once, after the application object
// exists. Main thread.
#pragma once

namespace BibTeXKitHooks {

void install();

}  // namespace BibTeXKitHooks
