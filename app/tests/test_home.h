// Gives the test process its own home and XDG folders, so no test reads or writes the user's
// settings, caches or data. Call before the application object exists; the folder lives until the
// process ends and is then removed.
#pragma once

namespace vorel_test {

// Makes a fresh temporary folder and points HOME and the XDG variables beneath it.
void isolateHome();

// isolateHome(), then the light appearance, and the offscreen platform when there is no display.
void isolateWidgetTest();

// The folder that isolateHome() made.
const char* homeFolder();

}  // namespace vorel_test
