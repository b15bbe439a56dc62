#pragma once
// The user's preferences as ordered name/value pairs in one text file of the user's
// preferences folder: read whole when the main window opens, rewritten whole when it
// closes. Names match without regard to case; unknown names are kept and written back.

#include <QString>
#include <QStringList>

namespace EasyPrefs {

// Locates the file in the preferences folder ($Z6_PREFS_DIR when set, else the
// desktop's configuration folder), loads its pairs, or creates it empty.
void InitPrefFile(const QString& name);

QString GetPrefString(const QString& name, const QString& defaultValue);
qint64 GetPrefNumber(const QString& name, qint64 defaultValue);
bool GetPrefBoolean(const QString& name, bool defaultValue);

void SetPrefString(const QString& name, const QString& value);
void SetPrefNumber(const QString& name, qint64 value);
void SetPrefBoolean(const QString& name, bool value);

// Replaces the file's contents with all pairs through an atomic save: a failed write
// leaves the old file whole, is reported on stderr and returns false.
bool WritePrefsFile();

// The folder InitPrefFile looks in, and the file it chose.
QString PreferencesFolder();
QString PrefFilePath();

// The leading-number rule of GetPrefNumber (LeadingNumber::Integer): "42abc" is 42, "-3.7"
// is -3, "abc" is 0.
qint64 LeadingNumber(const QString& text);

// Forgets every pair and the file (for tests that load several files in one process).
void Reset();

} // namespace EasyPrefs
