#include "memories/Banner.h"

#include "app/Globals.h"
#include "app/Revisions.h"
#include "radio/EepromBlocks.h"
#include "radio/PromIO.h"
#include "radio/RadioGuard.h"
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

QByteArray Image(const QByteArray& before, const QString& text) {
    QByteArray after = before.leftJustified(Bytes, '\0', true);
    const int n = static_cast<int>(qMin<qsizetype>(text.size(), MaxLength));
    if (n == 0) {
        after[0] = char(255);
        return after;
    }
    for (int i = 0; i < n; ++i)
        after[i] = char(text.at(i).unicode() & 0xFF);
    after[n] = '\0';
    return after;
}

QVector<EepromWriter::Change> Plan(const QByteArray& before, const QByteArray& after, int used, bool blocks) {
    if (blocks) {
        // The text and its end as one block: the radio takes it whole or not at all.
        return {{Page, FirstOffset, after.left(used), before.isEmpty() ? QByteArray() : before.left(used)}};
    }
    if (before.isEmpty()) { // not read: every byte, the end last
        QVector<EepromWriter::Change> all;
        for (int i = 0; i < used; ++i)
            all.push_back({Page, quint8(FirstOffset + i), after.mid(i, 1), QByteArray()});
        return all;
    }
    // Where the old banner ends (its 0 or 255; past the last byte when it has none).
    int end = 0;
    while (end < Bytes && quint8(before.at(end)) != 0 && quint8(before.at(end)) != 255)
        ++end;
    const QVector<EepromWriter::Change> single =
        EepromWriter::Difference(Page, FirstOffset, before, after, 0, 1);
    QVector<EepromWriter::Change> beyond, within, ending;
    for (const EepromWriter::Change& c : single) {
        const int at = c.offset - FirstOffset;
        (at > end ? beyond : at < end ? within : ending).push_back(c);
    }
    // Bytes beyond the old end change nothing the radio shows; the old end goes last, so
    // the old banner is cut only by the write that completes the new one.
    return beyond + within + ending;
}

EepromWriter::Result Write(const QString& text) {
    EepromWriter::Result result;
    result.outcome = EepromWriter::Outcome::NotWritten;
    if (text.size() > MaxLength || !isMain()) {
        result.detail = text.size() > MaxLength ? QStringLiteral("the banner is longer than 22 characters")
                                                : QStringLiteral("the Z6 is not running its main firmware");
        return result;
    }
    const bool useBlocks = blocks();
    const auto transport = useBlocks ? EepromWriter::Transport::Blocks : EepromWriter::Transport::Bytes;
    if (!useBlocks)
        EepromWriter::EnterHiddenMode();
    // The bytes as they are, for the put-back and the order; a banner that cannot be read
    // is written whole, without either.
    QByteArray before;
    if (!EepromWriter::Read(Page, FirstOffset, Bytes, before, transport))
        before.clear();
    if (!RadioGuard::HeldLine().LineLost()) {
        EepromWriter::Options o;
        o.transport = transport;
        o.putBack = !before.isEmpty();
        o.enterHiddenMode = false; // held around the read and the write
        const int used = text.isEmpty() ? 1 : int(text.size()) + 1;
        const QByteArray after = Image(before.isEmpty() ? QByteArray(Bytes, '\0') : before, text);
        result = EepromWriter::Write(Plan(before, after, used, useBlocks), o);
    } else {
        result.lineLost = true;
        result.detail = QStringLiteral("the line to the Z6 was lost");
    }
    if (!useBlocks && !result.lineLost)
        result.hiddenModeLeft = EepromWriter::LeaveHiddenMode();
    return result;
}

QString FailureText(const EepromWriter::Result& r) {
    const QString why = EepromWriter::Reason(r);
    const QString because = why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')');
    QString text = QStringLiteral("Unable to write to Z6: ");
    if (r.outcome == EepromWriter::Outcome::MayBePartial)
        text += QStringLiteral("the banner may hold part of its new text");
    else
        text += QStringLiteral("the Z6 still holds its earlier banner");
    text += because + QStringLiteral(". Press Save to try again.");
    if (!r.hiddenModeLeft && !r.lineLost)
        text += QStringLiteral(
            " The Z6 did not confirm leaving its hidden command mode; if it does not answer as "
            "usual, switch it off and on again.");
    return text;
}

} // namespace Banner
