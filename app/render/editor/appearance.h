// Appearance: whether the app draws light or dark. Qt 6.4 names no colour scheme, so the answer
// is the lightness of the application palette's window colour; VOREL_APPEARANCE=dark or light
// forces it (tests, screenshots). Widgets follow QEvent::ApplicationPaletteChange. GUI thread.
#pragma once

namespace Appearance {

bool isDark();

}  // namespace Appearance
