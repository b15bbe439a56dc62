#pragma once
// Keeping the firmware folder current from the maker's FTP server through curl: the
// server setting, the listing (names read from curl's standard output only), the choice
// of newer files per family, the fetch into a fresh temporary folder beside the firmware
// folder, and the install of each fetched file that arrived whole (an Intel HEX file must
// verify up to its end-of-file record). curl always runs through QProcess with an
// argument list and a working folder set on the process; every run is bounded in time
// and keeps the event loop running. Results come back as values for the window to show.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace Downloader {

struct Settings {
    QString server;           // as configured: a host ("ftp.zelmora.com") or a URL with scheme
    int connectTimeoutS = 20; // curl --connect-timeout
    int listTimeoutS = 60;    // curl --max-time for the listing
    int fetchTimeoutS = 900;  // curl --max-time for the fetch
    int killGraceS = 5;       // the process is killed this long after curl's own limit

    // $Z6_FIRMWARE_SERVER, else the preference "FirmwareServer", else the maker's server;
    // $Z6_CURL_CONNECT_TIMEOUT, $Z6_CURL_LIST_TIMEOUT, $Z6_CURL_FETCH_TIMEOUT (seconds).
    static Settings current();
    // The server's firmware folder as curl takes it ("ftp://host/Z6/firmware/").
    QString folderUrl() const;
    // The server for the status log, without any user name or password.
    QString displayServer() const;
};

// A name from the server's listing may be used only when it is one of the firmware names
// (family prefix, digits, for the MCU an optional "a" or "b", ".hex") or one of the two
// fixed names; nothing with "/", "..", blanks or control characters passes.
bool IsAcceptedServerName(const QString& name);

struct Listing {
    bool ok = false;
    bool timedOut = false;
    int exitCode = -1;
    QStringList names;    // accepted names, trimmed, in listing order
    QStringList rejected; // names the listing held that are not firmware names
};
// Splits curl's standard output into names and sorts out the ones not to be used.
Listing ParseListing(const QByteArray& stdoutText);

// Local revision texts of the newest file of each family (empty when none).
struct LocalRevisions {
    QString mcuPlain, mcuA, mcuB, tboot, dsp1, dsp2, dtbl, fpf;
};
// The newest server file of one family whose revision is strictly higher than `local`;
// false (fileName untouched) when there is none. The plain MCU row skips "a" and "b" names.
bool NewerOnServer(const QStringList& names, const QString& prefix, const QString& suffix,
                   const QString& local, QString& fileName);

struct Plan {
    QStringList firmware; // chosen firmware names in family order
    bool versionFileListed = false;
    QString versionFileName; // as listed
    bool notesListed = false;
    QString notesName; // as listed
    // What the fetch asks for: the firmware, the version file when listed, and with new
    // firmware the release notes when listed.
    QStringList requests() const;
};
Plan MakePlan(const QStringList& names, const LocalRevisions& local);

// Intel HEX text: every record well formed with a correct checksum, types 00 to 05, and
// an end-of-file record. why gets the first fault.
bool VerifyHex(const QByteArray& data, QString* why = nullptr);

struct RunResult {
    bool started = false;
    bool timedOut = false; // killed after the limit
    int exitCode = -1;
    QByteArray stdoutText;
    QString errorText; // what curl said on standard error (last lines), for the log
};
// Runs curl with `args` in `workDir` on `proc`, waiting (event loop running) until it ends or
// `limitMs` passed, then kills it. With mergeOutput the caller reads the output itself
// through the process's readyRead; otherwise standard output is collected.
RunResult RunCurl(QProcess& proc, const QStringList& args, const QString& workDir, int limitMs,
                  bool mergeOutput);

// curl arguments of the listing and of the fetch of `requests` from `settings`.
QStringList ListingArguments(const Settings& settings);
QStringList FetchArguments(const Settings& settings, const QStringList& requests);

struct Install {
    QStringList installed; // names moved into the firmware folder
    QStringList problems;  // one line per file left out, with the reason
};
// Moves each requested file that arrived in tempDir, is not empty and (".hex") verifies,
// into the firmware folder under its name, replacing an older copy.
Install InstallFetched(const QString& tempDir, const QString& firmwareFolder, const QStringList& requests);
// A fresh folder beside the firmware folder for one fetch; empty when none can be made.
QString MakeFetchFolder(const QString& firmwareFolder);

// curl's verbose lines with passwords and user names blanked.
QString Redact(const QString& line);

// Turns the fetch output into log lines: complete lines only (an unfinished last line is
// kept for the next piece), progress-meter lines (holding "#") and empty lines skipped.
class OutputLines {
public:
    // Returns the complete lines of `chunk` appended to what was kept.
    QStringList feed(const QString& chunk);
    QString pending() const { return m_buffer; }
    void reset() { m_buffer.clear(); }

private:
    QString m_buffer;
};

// One check of the server: listing, choice, fetch and install, with the status lines the
// user sees. The window runs it and then rescans the folder and asks the radio again.
class Check {
public:
    using StatusFn = std::function<void(const QString& line, bool verboseOnly)>;
    Check(QProcess& process, Settings settings, StatusFn status);

    struct Outcome {
        bool listed = false; // the listing came back (exit code 0)
        Listing listing;
        Plan plan;
        bool fetchRan = false;
        bool fetchOk = false; // curl ended with 0 within its time
        int fetchExitCode = -1;
        Install install;
    };
    Outcome run(const QString& firmwareFolder, const LocalRevisions& local);

    // The fetch output, as the process delivers it: complete lines go to the log
    // (verbose only), the first line that tells of the connection also as a normal line.
    void handleOutput(const QByteArray& chunk);
    // When set, called on each output event instead of reading the process here (the main
    // window reads its shell itself and passes the text to handleOutput).
    std::function<void()> onOutputEvent;

    bool gettingDir() const { return m_gettingDir; }
    bool connected() const { return m_connected; }

private:
    QProcess& m_process;
    Settings m_settings;
    StatusFn m_status;
    OutputLines m_lines;
    QString m_folder;
    bool m_gettingDir = false;
    bool m_connected = false;
};

// A name from outside shown in the log with control characters made visible.
QString Printable(const QString& name);

} // namespace Downloader
