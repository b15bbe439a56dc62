// The firmware file names the program meets: the server's listing, the names it accepts,
// the revisions a name carries, the choice of the newest files, and the version file.
// Property: a name the listing accepts is a plain file name (no folder, no blank).

#include "FuzzSupport.h"

#include "firmware/download/Downloader.h"
#include "firmware/download/FirmwareScan.h"
#include "firmware/download/VersionCheck.h"
#include "firmware/loaders/RevisionedFilename.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const QByteArray data(reinterpret_cast<const char*>(bytes), qsizetype(size));
    const Downloader::Listing listing = Downloader::ParseListing(data);
    for (const QString& name : listing.names) {
        FUZZ_CHECK(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char(' ')) &&
                   !name.contains(QLatin1String("..")) && !name.isEmpty());
        RevisionedFilename::RevisionOf(name);
    }
    FirmwareScan::ScanNames(listing.names + listing.rejected);
    Downloader::MakePlan(listing.names, Downloader::LocalRevisions());
    VersionCheck::Parse(QString::fromUtf8(data));
    FirmwareScan::Hundredths(QString::fromLatin1(data.left(64)));
    return 0;
}
