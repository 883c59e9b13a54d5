#pragma once

// Makes the toolkit's own words Japanese, as every message of this window is,
// whatever the user's locale: the buttons of a message box ("Show Details..."
// and the like). Returns false when the system has no such translation
// (Debian's qt6-translations-l10n), and the toolkit keeps its English. Call it
// once the application object exists and before any window is made.
bool LoadToolkitJapanese();
