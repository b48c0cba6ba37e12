// The colour behind the preview's pages: sRGB (33, 34, 46) in the dark appearance, white in the
// light one. The appearance is dark when the application palette's window colour is dark, or as
// VOREL_APPEARANCE (dark or light) forces it. Main thread.
#pragma once

#include <QColor>

QColor previewBackgroundColor();
