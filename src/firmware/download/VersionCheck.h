#pragma once
// The utility's own version against the version-information file that the maker's server
// keeps beside the firmware: is a newer utility available, and does the latest firmware
// need a newer one than this? The file names both versions on "Linux_C" and "Linux_M"
// lines; the verdict comes back as two flags for the main window to show.

#include <QString>

namespace VersionCheck {

struct Versions {
    QString current; // "Linux_C": newest utility for this platform (all such lines joined)
    QString minimum; // "Linux_M": lowest utility that can install the latest firmware
};
Versions Parse(const QString& fileText);

// "1.18.6.28" gives 1180628: four point-separated fields, one-character fields padded with
// a "0", joined; the leading digits of that are the number (0 without any).
double Number(const QString& version);

struct Verdict {
    bool newerRequired = false;  // minimum above our own version
    bool newerAvailable = false; // current above our own version
};
Verdict Judge(const QString& fileText, const QString& ownVersion);

// Where the user gets a new utility: $Z6_DOWNLOAD_PAGE, else the preference
// "DownloadPage", else the maker's page. Never taken from a downloaded file.
QString DownloadPageAddress();

} // namespace VersionCheck
