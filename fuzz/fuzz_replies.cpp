// The parsers of the radio's replies: EEPROM block reads and writes, hidden-mode byte
// reads, revision replies. The first bytes choose the command the reply answers.

#include "FuzzSupport.h"

#include "radio/EepromBlocks.h"
#include "radio/PromIO.h"
#include "radio/RadioState.h"
#include "radio/SaveRestoreZ6Config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    Fuzz::quiet();
    if (size < 4)
        return 0;
    const quint8 bank = bytes[0], offset = bytes[1], count = quint8(bytes[2] % 65);
    const QString reply = QString::fromLatin1(reinterpret_cast<const char*>(bytes + 3), qsizetype(size - 3));

    const QString er = SaveRestoreZ6Config::FormatERCommand(bank, offset, count);
    if (SaveRestoreZ6Config::ParseResponse(bank, count, offset, er, reply)) {
        // An accepted reply is the full answer, terminator included, and nothing more.
        FUZZ_CHECK(reply.size() == 2 * count + 11 && reply.endsWith(QLatin1Char(';')));
    }
    const QString ew = SaveRestoreZ6Config::FormatEWCommand(bank, offset, count, QByteArray(count, '\x5A'));
    EepromBlocks::IsEWReplyValid(ew, reply);

    quint8 value = 0;
    const QString read = QStringLiteral("LDPR%1.%2;")
                             .arg(bank % 4, 3, 10, QLatin1Char('0'))
                             .arg(offset, 3, 10, QLatin1Char('0'));
    PromIO::ParseReadResponse(read, reply, value);

    qint64 hundredths = 0;
    RadioState::ParseRevision(reply, hundredths);
    for (const char* command : {"RVM;", "RVD;", "RVA;", "RVF;", "OM;"})
        RadioState::CleanReply(reply, QString::fromLatin1(command));
    return 0;
}
