/*
 * Turns build settings into strings; the fallbacks let the code compile when a setting is not
 * given.
 */
#include "core/shell/app_version.h"

#ifndef VOREL_VERSION
#define VOREL_VERSION ""
#endif
#ifndef VOREL_WEBSITE_URL
#define VOREL_WEBSITE_URL ""
#endif
#ifndef VOREL_REGISTRY_WEB_URL
#define VOREL_REGISTRY_WEB_URL ""
#endif
#ifndef VOREL_SOURCE_URL
#define VOREL_SOURCE_URL ""
#endif

// QStringLiteral needs a string literal, so the build must define these macros with their quotes.
QString compiledVersion() { return QStringLiteral(VOREL_VERSION); }
QString runelWebsiteURL() { return QStringLiteral(VOREL_WEBSITE_URL); }
QString runelSourceURL() { return QStringLiteral(VOREL_SOURCE_URL); }
QString runelRegistryWebURL() { return QStringLiteral(VOREL_REGISTRY_WEB_URL); }
