// The Intel HEX reader the loaders share, their whole-file and shape checks, and the
// download's check of a fetched file: no crash, no undefined behaviour, no hang.

#include "FuzzSupport.h"

#include "firmware/download/Downloader.h"
#include "firmware/loaders/MCULoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    Fuzz::quiet();
    const QByteArray data(reinterpret_cast<const char*>(bytes), qsizetype(size));

    MCULoader::OpenHexData(data);
    int records = 0;
    while (MCULoader::ReadNext() && !MCULoader::m_fIsEndOfFile && ++records < 100000) {
    }
    MCULoader::CloseHex();

    const QString path = Fuzz::writeScratch(QStringLiteral("f.hex"), data);
    MCULoader::Verify(path);
    QString reason;
    MCULoader::CheckShape(path, MCULoader::Shape::Mcu, reason);
    MCULoader::CheckShape(path, MCULoader::Shape::Fpf, reason);

    QString why;
    const bool fetched = Downloader::VerifyHex(data, &why);
    FUZZ_CHECK(fetched == why.isEmpty());
    return 0;
}
