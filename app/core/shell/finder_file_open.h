// Open requests for source files: from the command line at launch and from later `vorel FILE…`
// runs, which hand their paths to the running process. Each file opens its folder's project
// window with the file selected. Requests that arrive before any window can open wait until the
// first welcome or project window is shown. Toolkit-free; main thread only.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class RecentProjects;

// Opens the project window of a folder (or raises it); set by the first window shown, replaced
// by every later one, never cleared.
std::function<void(const QUrl& folder)>& openProjectHandler();
// Accepted files that came while no handler was set, in arrival order.
QList<QUrl>& pendingFinderURLs();

// Keeps the «.rnl» file URLs (case aside) and opens each one's folder with it selected, or keeps
// them for later without a handler. Everything else is dropped silently.
void openFinderURLs(const QList<QUrl>& urls, RecentProjects& recents);
void openFinderURLs(const QList<QUrl>& urls);
// Sets the handler and replays what waited.
void registerOpenProjectHandler(std::function<void(const QUrl& folder)> handler);

// What a command-line argument names: a path (relative ones against `workingFolder`) or a
// «file:» URI become a file URL; other schemes give none.
std::optional<QUrl> openArgumentURL(const QString& argument, const QString& workingFolder);

// The message between two processes: one JSON array of absolute paths, then a line break.
struct OpenRequestLimits {
  static constexpr qsizetype maximumBytes = 64 * 1024;
  static constexpr qsizetype maximumPaths = 1000;
};
// None when the request is too large (the reason in `error`).
std::optional<QByteArray> encodeOpenRequest(const QStringList& paths, QString* error);
// The message's paths, or none with the reason when it is refused whole: too large, not an
// array of strings, or a path that is not absolute.
std::optional<QStringList> decodeOpenRequest(const QByteArray& message, QString* error);
