// The main-thread stall log: once installed (once per process, for the rest of it), every turn of
// the main event loop that stays busy for more than 40 ms writes "⏱ MAIN-STALL …ms (one busy
// runloop iteration)" to the editor log. Needs the application object; main thread.
#pragma once

void installMainStallLog();
