// The configuration file reader. Properties: a file it accepts, written again the way the
// save writes it, is accepted again with the same bytes and serial number; and nothing
// after the CRC line but blank lines is accepted (the CRC does not cover it).

#include "FuzzSupport.h"

#include "radio/ConfigFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const QByteArrayView text(reinterpret_cast<const char*>(bytes), qsizetype(size));
    const ConfigFile::Contents c = ConfigFile::Parse(text);
    if (c.verdict != ConfigFile::Verdict::Valid)
        return 0;

    // The last CRC line ends the file, but for line ends.
    const QByteArray all = text.toByteArray();
    const qsizetype crcAt = all.lastIndexOf("CRC32 ");
    FUZZ_CHECK(crcAt >= 0);
    const qsizetype lineEnd = all.indexOf('\n', crcAt);
    FUZZ_CHECK(lineEnd >= 0);
    for (qsizetype i = lineEnd; i < all.size(); ++i)
        FUZZ_CHECK(all[i] == '\r' || all[i] == '\n');

    ConfigFile::Header h;
    h.created = QDateTime(QDate(2026, 12, 22), QTime(1, 2, 3));
    h.appVersion = QStringLiteral("1.18.6.28");
    h.mcuRevision = QStringLiteral("04.60");
    h.hasSerial = c.hasSerial;
    h.serialNumber = c.serialNumber;
    const ConfigFile::Contents again = ConfigFile::Parse(ConfigFile::Format(h, c.image));
    FUZZ_CHECK(again.verdict == ConfigFile::Verdict::Valid);
    FUZZ_CHECK(again.hasSerial == c.hasSerial && again.serialNumber == c.serialNumber);
    for (const ConfigFile::MEMORYRANGE& r : ConfigFile::Ranges())
        for (int o = r.first; o <= r.last; ++o)
            FUZZ_CHECK(again.image[r.bank][o] == c.image[r.bank][o]);
    return 0;
}
