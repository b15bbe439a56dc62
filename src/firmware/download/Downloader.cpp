/*
 * Compares the firmware files a server offers with the local revisions and brings newer ones into
 * the firmware folder through the curl program. Check::run drives it: RunCurl fetches a listing,
 * ParseListing filters it, MakePlan picks the files, a second RunCurl saves them in a temporary
 * folder, and InstallFetched checks each one before moving it. The firmware folder is written only
 * by that last step, after the whole fetch has succeeded. Curl's text passes through Redact before
 * it reaches the status callback.
 */
#include "firmware/download/Downloader.h"

#include "app/EasyPrefs.h"
#include "app/HexDigit.h"
#include "firmware/download/FirmwareScan.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <filesystem>
#include <system_error>

namespace Downloader {

namespace {
// An unset, unparsable, zero or negative variable leaves the fallback in force. Zero is refused
// because it would switch off curl's --max-time limit.
int envSeconds(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// Trailing slashes go first so that folderUrl can append its path without doubling them. Strict
// parsing leaves a malformed address invalid, which displayServer tests.
QUrl serverUrl(const QString& server) {
    QString s = server.trimmed();
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    if (!s.contains(QLatin1String("://")))
        s.prepend(QLatin1String("ftp://"));
    return QUrl(s, QUrl::StrictMode);
}
} // namespace

// The environment wins over the saved preference. Each time limit passes its own default as the
// fallback, so one bad variable does not disturb the others.
Settings Settings::current() {
    Settings s;
    s.server = qEnvironmentVariable("Z6_FIRMWARE_SERVER");
    if (s.server.isEmpty())
        s.server =
            EasyPrefs::GetPrefString(QStringLiteral("FirmwareServer"), QStringLiteral("ftp.zelmora.com"));
    s.connectTimeoutS = envSeconds("Z6_CURL_CONNECT_TIMEOUT", s.connectTimeoutS);
    s.listTimeoutS = envSeconds("Z6_CURL_LIST_TIMEOUT", s.listTimeoutS);
    s.fetchTimeoutS = envSeconds("Z6_CURL_FETCH_TIMEOUT", s.fetchTimeoutS);
    return s;
}

// The final slash matters: curl treats an FTP URL ending in one as a directory, and FetchArguments
// appends the bare file name to it. User information in the setting stays in this URL, so it must
// not be shown unredacted.
QString Settings::folderUrl() const {
    const QUrl url = serverUrl(server);
    return url.toString(QUrl::FullyEncoded) + QStringLiteral("/Z6/firmware/");
}

QString Settings::displayServer() const {
    const QUrl url = serverUrl(server);
    if (!url.isValid())
        return QStringLiteral("(invalid server address)");
    QUrl shown = url;
    shown.setUserInfo(QString());
    QString text = shown.toString(QUrl::RemoveUserInfo);
    // A plain host setting is shown as it was given.
    if (!server.contains(QLatin1String("://")))
        text.remove(0, int(QStringLiteral("ftp://").size()));
    return text;
}

// The pattern is anchored at both ends and admits no slash, so a name that matches it stays inside
// the folder it is joined to. Only the hmcu family may carry an a or b after its digits.
bool IsAcceptedServerName(const QString& name) {
    static const QRegularExpression firmware(
        QStringLiteral("^(?:hmcu[0-9]+[ab]?|tboot[0-9]+|hdsp[0-9]+|haux[0-9]+|dtbl[0-9]+|hfpf[0-9]+)\\.hex$"),
        QRegularExpression::CaseInsensitiveOption);
    if (name.compare(FirmwareScan::VersionFileName, Qt::CaseInsensitive) == 0 ||
        name.compare(FirmwareScan::ReleaseNotesName, Qt::CaseInsensitive) == 0)
        return true;
    return firmware.match(name).hasMatch();
}

// Trimming also removes the carriage return of a CR LF listing. Refused names are kept so that run
// can report them.
Listing ParseListing(const QByteArray& stdoutText) {
    Listing l;
    const QStringList lines = QString::fromUtf8(stdoutText).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        if (IsAcceptedServerName(name))
            l.names << name;
        else
            l.rejected << name;
    }
    return l;
}

// Cuts the revision out between prefix and suffix, keeps the highest by FirmwareScan::Value and
// compares it with the local one. fileName is set only on true. Both comparisons are strict: an
// equal local revision needs no fetch, and among equals the first listed wins.
bool NewerOnServer(const QStringList& names, const QString& prefix, const QString& suffix,
                   const QString& local, QString& fileName) {
    // The suffix ".hex" also fits names ending in "a.hex". Without this flag "hmcu0512a.hex" would
    // compete as revision "0512a" in the plain row, though the row with suffix "a.hex" handles it.
    const bool plainMcu = prefix.compare(QLatin1String("hmcu"), Qt::CaseInsensitive) == 0 &&
                          suffix.compare(QLatin1String(".hex"), Qt::CaseInsensitive) == 0;
    QString best;
    int bestIndex = 0;
    for (int i = 0; i < names.size(); ++i) {
        const QString n = names.at(i).trimmed();
        // The length test keeps prefix and suffix from overlapping, so the length given to mid
        // below is never negative.
        if (n.size() < prefix.size() + suffix.size() || !n.startsWith(prefix, Qt::CaseInsensitive) ||
            !n.endsWith(suffix, Qt::CaseInsensitive))
            continue;
        const QString rev = n.mid(prefix.size(), n.size() - prefix.size() - suffix.size());
        if (plainMcu && (rev.contains(QLatin1Char('a'), Qt::CaseInsensitive) ||
                         rev.contains(QLatin1Char('b'), Qt::CaseInsensitive)))
            continue;
        if (FirmwareScan::Value(rev) > FirmwareScan::Value(best)) {
            best = rev;
            bestIndex = i;
        }
    }
    if (FirmwareScan::Value(best) > FirmwareScan::Value(local)) {
        fileName = names.at(bestIndex).trimmed();
        return true;
    }
    return false;
}

// The version file is requested whenever it is listed, even with no newer firmware, while the
// notes come only along with firmware.
QStringList Plan::requests() const {
    QStringList r = firmware;
    if (versionFileListed)
        r << versionFileName;
    if (!firmware.isEmpty() && notesListed)
        r << notesName;
    return r;
}

Plan MakePlan(const QStringList& names, const LocalRevisions& local) {
    struct Row {
        const char* prefix;
        const char* suffix;
        const QString* local;
    };
    // The hmcu prefix takes three rows because its plain, a and b revisions are compared
    // separately, each with its own local value.
    const Row rows[] = {
        {"hmcu", ".hex", &local.mcuPlain}, {"hmcu", "a.hex", &local.mcuA}, {"hmcu", "b.hex", &local.mcuB},
        {"tboot", ".hex", &local.tboot},   {"hdsp", ".hex", &local.dsp1},  {"haux", ".hex", &local.dsp2},
        {"dtbl", ".hex", &local.dtbl},     {"hfpf", ".hex", &local.fpf},
    };
    Plan plan;
    for (const Row& row : rows) {
        QString name;
        if (NewerOnServer(names, QString::fromLatin1(row.prefix), QString::fromLatin1(row.suffix), *row.local,
                          name) &&
            !plan.firmware.contains(name, Qt::CaseInsensitive))
            plan.firmware << name;
    }
    for (const QString& n : names) {
        const QString t = n.trimmed();
        if (!plan.versionFileListed && t.compare(FirmwareScan::VersionFileName, Qt::CaseInsensitive) == 0) {
            plan.versionFileListed = true;
            // The server's own spelling is kept, because the fetch must ask for the name as
            // listed.
            plan.versionFileName = t;
        }
        if (!plan.notesListed && t.compare(FirmwareScan::ReleaseNotesName, Qt::CaseInsensitive) == 0) {
            plan.notesListed = true;
            plan.notesName = t;
        }
    }
    return plan;
}

// Reads record by record and returns true at the end-of-file record; what follows it is not looked
// at. A file cut off earlier fails even when each record so far is sound. why may be null and is
// written only on failure.
bool VerifyHex(const QByteArray& data, QString* why) {
    auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    int pos = 0;
    const int n = int(data.size());
    int lineEnds = 0;
    // Skips line ends (CR LF, LF or a lone CR each end one line).
    auto skipLineEnds = [&] {
        // In CR LF the CR is passed without counting and the LF counts, so the pair is one line.
        while (pos < n && (data[pos] == '\r' || data[pos] == '\n')) {
            if (data[pos] == '\n' || pos + 1 >= n || data[pos + 1] != '\n')
                ++lineEnds;
            ++pos;
        }
    };
    // Reads the next hex digit pair, line ends skipped; -1 at a fault.
    auto nextByte = [&]() -> int {
        int digits[2];
        for (int& d : digits) {
            skipLineEnds();
            if (pos >= n)
                return -1;
            d = HexDigitValue(data[pos++]);
            if (d < 0)
                return -1;
        }
        return digits[0] * 16 + digits[1];
    };
    while (true) {
        skipLineEnds();
        if (pos >= n)
            return fail(QStringLiteral("no end-of-file record"));
        // Taken before the record is read, since nextByte also skips line ends inside a record and
        // would move the count on.
        const int line = lineEnds + 1;
        if (data[pos] != ':')
            return fail(QStringLiteral("line %1 does not start with \":\"").arg(line));
        ++pos;
        int bytes[4];
        for (int& b : bytes) {
            b = nextByte();
            if (b < 0)
                return fail(
                    QStringLiteral("the record on line %1 is cut short or not hexadecimal").arg(line));
        }
        int sum = bytes[0] + bytes[1] + bytes[2] + bytes[3];
        const int length = bytes[0];
        const int type = bytes[3];
        for (int i = 0; i <= length; ++i) { // the data, then the checksum
            const int b = nextByte();
            if (b < 0)
                return fail(
                    QStringLiteral("the record on line %1 is cut short or not hexadecimal").arg(line));
            sum += b;
        }
        // The checksum brings the low eight bits of the sum to zero: for :00000001FF the bytes
        // give 0 + 0 + 0 + 1 + 255 = 256, and 256 & 0xFF is 0.
        if ((sum & 0xFF) != 0)
            return fail(QStringLiteral("the record on line %1 has a wrong checksum").arg(line));
        // This must come before the table lookup below, which has entries for types 0 to 5 only.
        if (type > 5)
            return fail(QStringLiteral("the record on line %1 has the unknown type %2").arg(line).arg(type));
        // Data records carry any count; the others one count each (an extended address two
        // bytes, a start address four, the end none).
        static constexpr int kLengthOfType[6] = {-1, 0, 2, 4, 2, 4};
        if (kLengthOfType[type] >= 0 && length != kLengthOfType[type])
            return fail(
                QStringLiteral("the record on line %1 holds %2 data bytes; a record of type %3 holds %4")
                    .arg(line)
                    .arg(length)
                    .arg(type, 2, 10, QLatin1Char('0'))
                    .arg(kLengthOfType[type]));
        if (type == 1)
            return true;
    }
}

// Runs curl to its end or to limitMs while the event loop keeps turning. With separate channels
// the output is gathered in stdoutText and the error text is searched for curl's message. With
// merged output nothing is read here: the caller must take it from proc, and curl's message is not
// put into errorText.
RunResult RunCurl(QProcess& proc, const QStringList& args, const QString& workDir, int limitMs,
                  bool mergeOutput) {
    RunResult r;
    // processEvents below can let a second request in while the first is still running, and a
    // QProcess runs one program at a time.
    if (proc.state() != QProcess::NotRunning) {
        r.errorText = QStringLiteral("curl is still running");
        return r;
    }
    proc.setProgram(QStringLiteral("curl"));
    proc.setArguments(args);
    proc.setWorkingDirectory(workDir);
    proc.setProcessChannelMode(mergeOutput ? QProcess::MergedChannels : QProcess::SeparateChannels);
    proc.start(QIODevice::ReadOnly);
    if (!proc.waitForStarted(5000)) {
        r.errorText = proc.errorString();
        return r;
    }
    r.started = true;
    QElapsedTimer clock;
    clock.start();
    QByteArray err;
    while (proc.state() != QProcess::NotRunning) {
        if (clock.elapsed() > limitMs) {
            proc.kill();
            proc.waitForFinished(2000);
            r.timedOut = true;
            break;
        }
        // The short wait keeps the loop from spinning, and processEvents lets windows repaint
        // between waits. Other handlers may run there, so proc must stay alive until this returns.
        proc.waitForFinished(20);
        if (!mergeOutput) {
            r.stdoutText += proc.readAllStandardOutput();
            err += proc.readAllStandardError();
        }
        QCoreApplication::processEvents();
    }
    if (!mergeOutput) {
        r.stdoutText += proc.readAllStandardOutput();
        err += proc.readAllStandardError();
    }
    // A time-out or a crash has no usable exit code and is reported as -1, which differs from
    // curl's success code 0.
    r.exitCode = (r.timedOut || proc.exitStatus() != QProcess::NormalExit) ? -1 : proc.exitCode();
    // curl's own error line ("curl: (7) Failed to connect ...") is the last of its text.
    const QStringList errLines =
        QString::fromUtf8(err).split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    for (const QString& l : errLines)
        if (l.startsWith(QLatin1String("curl:")))
            r.errorText = Redact(l.trimmed());
    return r;
}

namespace {
QStringList commonArguments(const Settings& s, int maxTimeS) {
    return {QStringLiteral("-#"), QStringLiteral("--connect-timeout"), QString::number(s.connectTimeoutS),
            QStringLiteral("--max-time"), QString::number(maxTimeS)};
}
} // namespace

// -l asks an FTP server for bare names, one to a line, the form ParseListing expects.
QStringList ListingArguments(const Settings& settings) {
    QStringList a = commonArguments(settings, settings.listTimeoutS);
    a << QStringLiteral("-l") << settings.folderUrl();
    return a;
}

// -v makes curl print the connection messages handleOutput looks for, and also the login commands
// that Redact masks. -O saves each file under its remote name in the working directory, which run
// sets to the temporary folder.
QStringList FetchArguments(const Settings& settings, const QStringList& requests) {
    QStringList a = commonArguments(settings, settings.fetchTimeoutS);
    // One failed file stops the whole run with its error code, so the code tells the truth.
    a << QStringLiteral("-v") << QStringLiteral("--fail-early");
    for (const QString& name : requests)
        a << QStringLiteral("-O") << settings.folderUrl() + name;
    return a;
}

// Made beside the firmware folder so that both normally lie on one file system, since rename
// cannot move a file across two. An empty string means failure.
QString MakeFetchFolder(const QString& firmwareFolder) {
    QDir parent(QDir(firmwareFolder).absolutePath());
    if (!parent.cdUp())
        return {};
    QTemporaryDir tmp(parent.absoluteFilePath(QStringLiteral(".z6-fetch-XXXXXX")));
    if (!tmp.isValid())
        return {};
    // Without this the folder would be deleted as tmp goes out of scope; run removes it instead.
    tmp.setAutoRemove(false);
    return tmp.path();
}

// Each request ends in exactly one list, installed or problems, and a failed file does not stop
// the rest. Names without the .hex suffix are checked only for being accepted, present and not
// empty.
Install InstallFetched(const QString& tempDir, const QString& firmwareFolder, const QStringList& requests) {
    Install result;
    for (const QString& name : requests) {
        if (!IsAcceptedServerName(name)) {
            result.problems << QStringLiteral("%1: not a firmware file name").arg(name);
            continue;
        }
        const QString fetched = QDir(tempDir).filePath(name);
        QFile f(fetched);
        if (!f.exists()) {
            result.problems << QStringLiteral("%1: did not arrive").arg(name);
            continue;
        }
        if (f.size() == 0) {
            result.problems << QStringLiteral("%1: arrived empty").arg(name);
            continue;
        }
        if (name.endsWith(QLatin1String(".hex"), Qt::CaseInsensitive)) {
            if (!f.open(QIODevice::ReadOnly)) {
                result.problems << QStringLiteral("%1: cannot be read (%2)").arg(name, f.errorString());
                continue;
            }
            QString why;
            const bool ok = VerifyHex(f.readAll(), &why);
            f.close();
            if (!ok) {
                result.problems << QStringLiteral("%1: not a complete Intel HEX file (%2)").arg(name, why);
                continue;
            }
        }
        // rename(2) replaces an older copy in one step: no half-written file in the folder.
        std::error_code ec;
        // The error_code form reports a failure in ec instead of throwing, so the loop goes on
        // with the next file.
        std::filesystem::rename(QFile::encodeName(fetched).toStdString(),
                                QFile::encodeName(QDir(firmwareFolder).filePath(name)).toStdString(), ec);
        if (ec) {
            result.problems << QStringLiteral("%1: cannot be moved into the firmware folder (%2)")
                                   .arg(name, QString::fromStdString(ec.message()));
            continue;
        }
        result.installed << name;
    }
    return result;
}

// Expects a single line, since the first two patterns match from its start. "> PASS word" becomes
// "> PASS ****", and user information between "://" and "@" becomes "****", leaving scheme and
// host readable.
QString Redact(const QString& line) {
    static const QRegularExpression pass(QStringLiteral("^(\\s*>\\s*PASS)\\s+.*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression user(QStringLiteral("^(\\s*>\\s*USER)\\s+.*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression userInfo(QStringLiteral("([a-z][a-z0-9+.-]*://)[^/@\\s]*@"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString s = line;
    s.replace(pass, QStringLiteral("\\1 ****"));
    s.replace(user, QStringLiteral("\\1 ****"));
    s.replace(userInfo, QStringLiteral("\\1****@"));
    return s;
}

// Output arrives in pieces that may break anywhere. Feeding "ab\ncd" returns "ab" and keeps "cd";
// feeding "e\n" next returns "cde". CR ends a line as well, because the progress meter redraws
// itself with it.
QStringList OutputLines::feed(const QString& chunk) {
    m_buffer += chunk;
    static const QRegularExpression separators(QStringLiteral("[\r\n]"));
    QStringList fields = m_buffer.split(separators);
    m_buffer = fields.takeLast(); // the unfinished last line waits for the next piece
    QStringList lines;
    // Takes a leading run of bar characters, digits, percent signs and blanks: "### 45.0% curl:
    // (7)" leaves "curl: (7)".
    static const QRegularExpression meter(QStringLiteral("^[#=\\-\\s0-9.%]*"));
    for (QString f : fields) {
        // The progress meter draws "#" bars; what follows a bar on the same line is curl's text.
        if (f.startsWith(QLatin1Char('#')))
            f.remove(meter);
        f = f.trimmed();
        if (f.isEmpty())
            continue;
        // Redaction needs the whole line: a login command split over two pieces might not be
        // recognised in either.
        lines << Redact(f);
    }
    return lines;
}

// Control characters in a name from the server are written out so that they do not act on the
// display: a tab becomes \x09.
QString Printable(const QString& name) {
    QString out;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// process is held by reference and must outlive this object. status is called without a test, so
// it must be callable; its second argument is true for curl's own text and false for messages made
// here.
Check::Check(QProcess& process, Settings settings, StatusFn status)
    : m_process(process), m_settings(std::move(settings)), m_status(std::move(status)) {}

// The first line containing "connected" announces the connection; m_connected keeps later ones
// from repeating it until run clears the flag.
void Check::handleOutput(const QByteArray& chunk) {
    for (const QString& line : m_lines.feed(QString::fromUtf8(chunk))) {
        m_status(line, true);
        if (!m_connected && line.contains(QLatin1String("connected"), Qt::CaseInsensitive)) {
            m_status(QStringLiteral("Connected to Zelmora server."), false);
            m_status(QStringLiteral("Copying files to \"%1\"").arg(m_folder), false);
            m_connected = true;
        }
    }
}

// A failed listing, nothing to request, or no temporary folder ends the run early, with a message
// and the fields filled so far returned.
Check::Outcome Check::run(const QString& firmwareFolder, const LocalRevisions& local) {
    Outcome out;
    m_folder = firmwareFolder;
    m_status(QStringLiteral("Connecting to %1. Please be patient, this takes a few seconds.")
                 .arg(m_settings.displayServer()),
             false);
    m_gettingDir = true;
    m_connected = false;
    // Drops an unfinished line of an earlier run, which would otherwise be joined to this run's
    // first output.
    m_lines.reset();

    // Added to curl's own limit so that a slow listing is normally ended by curl, with an error
    // code, before the kill. With 30 and 5 seconds, curl gives up at 30 and is killed past 35.
    const int graceMs = m_settings.killGraceS * 1000;
    // The channels stay separate so that progress text on stderr does not mix with the names on
    // stdout.
    const RunResult list = RunCurl(m_process, ListingArguments(m_settings), firmwareFolder,
                                   m_settings.listTimeoutS * 1000 + graceMs, false);
    if (!list.started || list.timedOut || list.exitCode != 0) {
        QString error;
        if (!list.started)
            error = QStringLiteral("curl could not be started (%1)").arg(list.errorText);
        else if (list.timedOut)
            error = QStringLiteral("no answer within %1 seconds").arg(m_settings.listTimeoutS);
        else
            error = QString::number(list.exitCode);
        m_status(QStringLiteral("Unable to connect to Zelmora server. Error: ") + error, false);
        if (!list.errorText.isEmpty() && list.started)
            m_status(list.errorText, true);
        return out;
    }
    out.listed = true;
    out.listing = ParseListing(list.stdoutText);
    out.listing.exitCode = list.exitCode;
    out.listing.ok = true;
    m_gettingDir = false;
    for (const QString& bad : out.listing.rejected)
        m_status(QStringLiteral("Ignored \"%1\" in the server's listing: not a Z6 firmware file name")
                     .arg(Printable(bad)),
                 false);

    out.plan = MakePlan(out.listing.names, local);
    const QStringList requests = out.plan.requests();
    if (requests.isEmpty()) {
        m_status(QStringLiteral("Your folder has the most recent Z6 firmware files from Zelmora."), false);
        return out;
    }

    const QString tempDir = MakeFetchFolder(firmwareFolder);
    if (tempDir.isEmpty()) {
        m_status(QStringLiteral("Unable to copy files from Zelmora server: no temporary folder beside \"%1\"")
                     .arg(firmwareFolder),
                 false);
        return out;
    }
    // Connected after the listing, whose output RunCurl reads itself; the merged fetch output is
    // left for this handler. When onOutputEvent is set it takes the place of handleOutput.
    auto connection = QObject::connect(&m_process, &QProcess::readyRead, [this] {
        if (onOutputEvent)
            onOutputEvent();
        else
            handleOutput(m_process.readAll());
    });
    const RunResult fetch = RunCurl(m_process, FetchArguments(m_settings, requests), tempDir,
                                    m_settings.fetchTimeoutS * 1000 + graceMs, true);
    // What is still buffered belongs to this fetch.
    if (m_process.bytesAvailable() > 0) {
        if (onOutputEvent)
            onOutputEvent();
        else
            handleOutput(m_process.readAll());
    }
    // Otherwise the next run would add a second handler to the same process.
    QObject::disconnect(connection);
    out.fetchRan = true;
    out.fetchExitCode = fetch.exitCode;
    // With --fail-early one failed file fails the whole fetch, and then nothing is installed, not
    // even files that arrived.
    out.fetchOk = fetch.started && !fetch.timedOut && fetch.exitCode == 0;
    if (!out.fetchOk) {
        QString error;
        if (!fetch.started)
            error = QStringLiteral("curl could not be started (%1)").arg(fetch.errorText);
        else if (fetch.timedOut)
            error = QStringLiteral("the copy did not end within %1 seconds").arg(m_settings.fetchTimeoutS);
        else
            error = QString::number(fetch.exitCode);
        m_status(QStringLiteral("Unable to copy files from Zelmora server. Error: %1. No file was changed.")
                     .arg(error),
                 false);
    } else {
        out.install = InstallFetched(tempDir, firmwareFolder, requests);
        for (const QString& name : out.install.installed)
            m_status(QStringLiteral("Copied \"%1\" from Zelmora").arg(name), false);
        for (const QString& problem : out.install.problems)
            m_status(QStringLiteral("Not copied: ") + problem, false);
    }
    // Also removes files that were refused or could not be moved.
    QDir(tempDir).removeRecursively();

    // The version file may have been fetched alone, which does not count as new firmware. The
    // number in the first message includes it and the notes when they were installed.
    if (!out.plan.firmware.isEmpty())
        m_status(QStringLiteral("Copied %1 files from Zelmora.").arg(out.install.installed.size()), false);
    else
        m_status(QStringLiteral("Your folder has the most recent Z6 firmware files from Zelmora."), false);
    return out;
}

} // namespace Downloader
