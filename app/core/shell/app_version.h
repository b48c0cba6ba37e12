// What the build says about itself: the version compiled in (the project's version; empty when the
// build gave none) and the Runel project's addresses (build settings VOREL_WEBSITE_URL and
// VOREL_SOURCE_URL).
#pragma once

#include <QString>

QString compiledVersion();
QString runelWebsiteURL();
QString runelSourceURL();
// The package registry's public web address the add-template popover names (VOREL_REGISTRY_WEB_URL).
QString runelRegistryWebURL();
