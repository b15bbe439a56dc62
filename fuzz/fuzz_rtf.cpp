// The RTF reader behind the licence, the release notes and the help texts.

#include "FuzzSupport.h"

#include "app/RtfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    RtfReader::parse(QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size)));
    return 0;
}
