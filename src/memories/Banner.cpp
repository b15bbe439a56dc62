#include "memories/Banner.h"

#include "app/Globals.h"
#include "app/Revisions.h"
#include "memories/CWMemories.h"
#include "radio/EepromBlocks.h"
#include "radio/PromIO.h"
#include "radio/SaveRestoreZ6Config.h"

namespace Banner {

namespace {

bool isMain() {
    return Globals::m_FirmwareStatus.compare(QLatin1String("Main"), Qt::CaseInsensitive) == 0;
}

bool blocks() {
    return Globals::m_dwMcuRevision >= Revisions::EepromBlocks;
}

} // namespace

QString Decode(const QByteArray& bytes) {
    QString text;
    for (int i = 0; i < qMin<qsizetype>(bytes.size(), MaxLength); ++i) {
        const auto b = static_cast<quint8>(bytes.at(i));
        if (b == 0 || b == 255)
            break;
        text += QChar(b);
    }
    return text;
}

bool Read(QString& text) {
    text.clear();
    if (!isMain())
        return false;
    if (blocks()) {
        QByteArray data;
        if (!EepromBlocks::ReadBlock(Page, FirstOffset, MaxLength, data))
            return false;
        text = Decode(data);
        return true;
    }
    SaveRestoreZ6Config::EnterHiddenCommandMode();
    bool ok = true;
    for (int offset = FirstOffset; offset < FirstOffset + MaxLength; ++offset) {
        quint8 b = 0;
        if (!PromIO::ReadByte(Page, offset, b)) {
            ok = false;
            break;
        }
        if (b == 0 || b == 255)
            break;
        text += QChar(b);
    }
    SaveRestoreZ6Config::LeaveHiddenCommandMode();
    return ok;
}

bool Write(const QString& text) {
    const int n = static_cast<int>(text.size());
    if (n > MaxLength || !isMain())
        return false;
    QByteArray codes;
    for (QChar c : text)
        codes.append(char(c.unicode() & 0xFF));
    if (blocks()) {
        if (n == 0)
            return EepromBlocks::WriteBlock(Page, FirstOffset, QByteArray(1, char(255)));
        return EepromBlocks::WriteBlock(Page, quint8(FirstOffset + n), QByteArray(1, '\0')) &&
               EepromBlocks::WriteBlock(Page, FirstOffset, codes);
    }
    SaveRestoreZ6Config::EnterHiddenCommandMode();
    bool ok = true;
    if (n == 0) {
        ok = CWMemories::WriteByteChecked(Page, FirstOffset, 255);
    } else {
        ok = CWMemories::WriteByteChecked(Page, FirstOffset + n, 0);
        for (int i = 0; ok && i < n; ++i)
            ok = CWMemories::WriteByteChecked(Page, FirstOffset + i, quint8(codes.at(i)));
    }
    SaveRestoreZ6Config::LeaveHiddenCommandMode();
    return ok;
}

} // namespace Banner
