// The preferences file. Property: whatever a hand-edited file holds, a save and a reading
// give back what was read: the second save writes the same bytes as the first.

#include "FuzzSupport.h"

#include "app/EasyPrefs.h"

namespace {
QByteArray loadAndSave() {
    EasyPrefs::Reset();
    EasyPrefs::InitPrefFile(QStringLiteral("prefs"));
    // A lookup and a change, as the program makes them at start and at quit.
    EasyPrefs::GetPrefNumber(QStringLiteral("Tab"), 0);
    EasyPrefs::GetPrefBoolean(QStringLiteral("TraceMode"), false);
    EasyPrefs::SetPrefString(QStringLiteral("PortName"),
                             EasyPrefs::GetPrefString(QStringLiteral("PortName"), {}));
    FUZZ_CHECK(EasyPrefs::WritePrefsFile());
    return Fuzz::readScratch(QStringLiteral("prefs"));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const bool env = [] {
        qputenv("Z6_PREFS_DIR", Fuzz::scratch().path().toLocal8Bit());
        return true;
    }();
    (void)env;
    Fuzz::writeScratch(QStringLiteral("prefs"),
                       QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size)));
    const QByteArray first = loadAndSave();
    const QByteArray second = loadAndSave();
    FUZZ_CHECK(first == second);
    return 0;
}
