/*
 * Picks the newest firmware file of each family from a plain list of names, so the choice itself
 * never touches the disk. ListFolder supplies such a list, and ScanNames runs it through
 * GetNewestMCURevision and GetNewestRevision, then fills one Result with revision texts, file
 * names and labels. Comparisons go through Value, so revisions compare as numbers while the text
 * from the name is kept for display. An empty revision text is the sign that a family has no file.
 */
#include "firmware/download/FirmwareScan.h"

#include "app/LeadingNumber.h"

#include <QDir>
#include <QFileInfo>

namespace FirmwareScan {

qint64 Value(const QString& text) {
    return LeadingNumber::Fixed(text, 6);
}

qint64 Hundredths(const QString& revisionText) {
    return Value(revisionText) / 1000000;
}

// Works on the whole-number part padded to four digits, so "117" becomes 117, then "0117", then
// "01.17".
QString FormatAvailable(const QString& revisionText) {
    QString digits = QString::number(Hundredths(revisionText));
    while (digits.size() < 4)
        digits.prepend(QLatin1Char('0'));
    return digits.left(digits.size() - 2) + QLatin1Char('.') + digits.right(2);
}

namespace {
bool startsWithCi(const QString& s, const QString& p) {
    return s.startsWith(p, Qt::CaseInsensitive);
}
bool endsWithCi(const QString& s, const QString& p) {
    return s.endsWith(p, Qt::CaseInsensitive);
}
const QString kHex = QStringLiteral(".hex");
} // namespace

QString GetNewestRevision(const QString& prefix, const QStringList& names, int& index) {
    QString best;
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        // Without the length test the prefix and ".hex" could overlap and give mid() a negative
        // length, which Qt takes as "up to the end".
        if (name.size() < prefix.size() + kHex.size() || !startsWithCi(name, prefix) ||
            !endsWithCi(name, kHex))
            continue;
        const QString rev = name.mid(prefix.size(), name.size() - prefix.size() - kHex.size());
        // An empty best counts as 0, so a name such as "hdsp.hex", with nothing between prefix and
        // ending, is never taken.
        if (Value(rev) > Value(best)) {
            best = rev;
            index = i;
        }
    }
    return best;
}

// Any suffix other than "b" selects the plain-or-"a" search. In a "b" search, plain and plainIndex
// hold the best "b" file, and revA and revO are left untouched.
QString GetNewestMCURevision(const QString& suffix, const QStringList& names, int& index, QString* revA,
                             QString* revO) {
    static const QString kPrefix = QStringLiteral("hmcu");
    static const QString kB = QStringLiteral("b.hex");
    QString plain, variantA;
    int plainIndex = 0, aIndex = 0;
    const bool bKind = suffix.compare(QLatin1String("b"), Qt::CaseInsensitive) == 0;
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        if (!startsWithCi(name, kPrefix))
            continue;
        if (bKind) {
            if (name.size() < kPrefix.size() + kB.size() || !endsWithCi(name, kB))
                continue;
            const QString rev = name.mid(kPrefix.size(), name.size() - kPrefix.size() - kB.size());
            if (Value(rev) > Value(plain)) {
                plain = rev;
                plainIndex = i;
            }
            continue;
        }
        if (name.size() < kPrefix.size() + kHex.size() || !endsWithCi(name, kHex))
            continue;
        const QString x = name.mid(kPrefix.size(), name.size() - kPrefix.size() - kHex.size());
        if (x.contains(QLatin1Char('b'), Qt::CaseInsensitive))
            continue;
        if (x.contains(QLatin1Char('a'), Qt::CaseInsensitive)) {
            // Drops the last character, so "0452a" is compared and returned as "0452"; the caller
            // can tell the variant only from the file name at index.
            const QString rev = x.left(x.size() - 1);
            if (Value(rev) > Value(variantA)) {
                variantA = rev;
                aIndex = i;
            }
        } else if (Value(x) > Value(plain)) {
            plain = x;
            plainIndex = i;
        }
    }
    if (!bKind) {
        if (revA)
            *revA = variantA;
        if (revO)
            *revO = plain;
    }
    // With no match both values are 0, so this branch returns an empty text and index 0. Callers
    // must test the text, since 0 is also a valid position.
    if (bKind || Value(plain) >= Value(variantA)) {
        index = plainIndex;
        return plain;
    }
    index = aIndex;
    return variantA;
}

Result ScanNames(const QStringList& names) {
    Result r;
    auto nameAt = [&](int i) { return (i >= 0 && i < names.size()) ? names.at(i) : NoFile; };

    // MCU: the plain-or-"a" file, and the "b" file, which alone serves both.
    int iA = 0, iB = 0;
    r.hMcuRevision = GetNewestMCURevision(QStringLiteral("a"), names, iA, &r.hMcuRevisionA, &r.hMcuRevisionO);
    r.hMcuRevisionB = GetNewestMCURevision(QStringLiteral("b"), names, iB);
    // With only "hmcu0452b.hex" present, its revision and index take the main place, and the
    // comparison further down then matches it as the "b" file too.
    if (r.hMcuRevision.isEmpty() && !r.hMcuRevisionB.isEmpty()) {
        r.hMcuRevision = r.hMcuRevisionB;
        iA = iB;
    }
    if (!r.hMcuRevision.isEmpty()) {
        r.mcuLabel = FormatAvailable(r.hMcuRevision);
        r.mcuFile = nameAt(iA);
        r.mcuBFileSet = true;
        // The "b" file counts only when its revision text equals the main one: "0453" beside
        // "0452b" leaves NoFile. Texts are compared here, not values, so "452" does not match
        // "0452".
        r.mcuBFile =
            (!r.hMcuRevisionB.isEmpty() && r.hMcuRevisionB.compare(r.hMcuRevision, Qt::CaseInsensitive) == 0)
                ? nameAt(iB)
                : NoFile;
    } else {
        r.mcuLabel = Missing;
        r.mcuFile = NoFile;
        r.anyMissing = true;
    }

    // The other families: one file each, chosen alike.
    struct Family {
        const char* prefix;
        QString* revision;
        QString* file;
        QString* label;
    };
    // Each row points into r, so the loop writes the result directly; a null label marks a family
    // that has no "available" label.
    const Family families[] = {
        {"tboot", &r.tbootRevision, &r.tbootFile, nullptr},
        {"hdsp", &r.hDspRevision, &r.dsp1File, &r.dsp1Label},
        {"haux", &r.hauxRevision, &r.dsp2File, &r.dsp2Label},
        {"dtbl", &r.Dtbl1Revision, &r.dtblFile, nullptr},
        {"hfpf", &r.hFpfRevision, &r.fpfFile, &r.fpfLabel},
    };
    for (const Family& f : families) {
        int index = -1;
        *f.revision = GetNewestRevision(QString::fromLatin1(f.prefix), names, index);
        const bool found = !f.revision->isEmpty();
        *f.file = found ? nameAt(index) : NoFile;
        if (f.label)
            *f.label = found ? FormatAvailable(*f.revision) : Missing;
        if (!found)
            r.anyMissing = true;
    }
    // One data-table file serves both DSPs, so both revisions come from it.
    r.Dtbl2Revision = r.Dtbl1Revision;

    // The version-information file, found whatever the case of its name.
    r.versionFile = NoFile;
    // utilVersion keeps the spelling found in the folder, while versionFile gets the fixed
    // spelling. The first match ends the search.
    for (const QString& name : names) {
        if (name.trimmed().compare(VersionFileName, Qt::CaseInsensitive) == 0) {
            r.utilVersion = name.trimmed();
            r.versionFile = VersionFileName;
            break;
        }
    }
    if (r.versionFile == NoFile)
        r.anyMissing = true;
    return r;
}

QStringList ListFolder(const QString& folderPath) {
    // Unsorted matters for ties: of two names with equal value, the one the platform lists first
    // is chosen.
    return QDir(folderPath)
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
}

bool HomeFolderAvailable() {
    const QString home = QDir::homePath();
    return !home.isEmpty() && QFileInfo(home).isDir();
}

QString DefaultFirmwareFolder(bool create) {
    if (!HomeFolderAvailable())
        return {};
    QDir dir(QDir::homePath());
    // Here the path is only put together; whether the folder exists is not checked.
    if (!create)
        return dir.absoluteFilePath(QStringLiteral("Zelmora/Z6_Firmware")) + QLatin1Char('/');
    for (const char* level : {"Zelmora", "Z6_Firmware"}) {
        const QString name = QString::fromLatin1(level);
        if (!dir.exists(name))
            dir.mkdir(name);
        // The result of mkdir is not needed, because cd fails both when the folder could not be
        // made and when a plain file has its name.
        if (!dir.cd(name))
            return {};
    }
    QString path = dir.absolutePath();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

} // namespace FirmwareScan
