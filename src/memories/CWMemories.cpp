#include "memories/CWMemories.h"

#include "app/Globals.h"
#include "memories/Morse.h"
#include "radio/EepromBlocks.h"
#include "radio/EepromWriter.h"
#include "radio/PromIO.h"
#include "radio/RadioGuard.h"
#include "radio/SaveRestoreZ6Config.h"

#include <QStringList>

namespace CWMemories {

namespace {

bool isEnd(quint8 b) {
    return b == Morse::EndMarker || b == Morse::Erased;
}

bool asked(const Progress& p) {
    return p.cancelled && p.cancelled();
}

// Block reads from the top of the page: offsets 192-250, 128-191, 64-127, 0-63.
struct Span {
    int offset, count;
};
constexpr Span kSpans[4] = {{192, 59}, {128, 64}, {64, 64}, {0, 64}};

} // namespace

QString Name(int i) {
    return QStringLiteral("M%1 of bank %2").arg(i % 4 + 1).arg(i / 4 + 1);
}

QString Decode(const QByteArray& row) {
    return Morse::MorseToCString(row, RowSize - 1);
}

QVector<ByteWrite> DifferentialWrite(const QString& radio, const QString& text) {
    QVector<ByteWrite> out;
    const int length = static_cast<int>(qMin<qsizetype>(text.size(), MaxText));
    for (int k = 0; k < length; ++k) {
        if (k < radio.size() && radio.at(k).toUpper() == text.at(k).toUpper())
            continue;
        // A newly typed "|" is a character like any other: the text goes on after it.
        out.append({TopOffset - k, Morse::GetMorse(text.at(k))});
    }
    out.append({TopOffset - length, Morse::EndMarker});
    return out;
}

void Confirmed(QString& radio, const QString& text, const ByteWrite& w) {
    const int k = TopOffset - w.offset;
    if (w.value == Morse::EndMarker && k == text.size()) {
        if (radio.size() >= k)
            radio.truncate(k);
        else
            radio = text; // every place beyond the old text was written before the marker
        return;
    }
    if (k < 0 || k >= text.size())
        return;
    if (k < radio.size())
        radio[k] = text.at(k);
    else if (k == radio.size())
        radio.append(text.at(k));
}

bool ReadMemory(int i, bool blocks, Row& row, const Progress& progress) {
    row = Row{};
    const int page = Page(i);
    if (blocks) {
        for (const Span& s : kSpans) {
            if (asked(progress))
                return false;
            QByteArray data;
            if (!EepromBlocks::ReadBlock(quint8(page), quint8(s.offset), quint8(s.count), data))
                return false;
            // The block in text order: its highest offset first.
            for (int j = s.count - 1; j >= 0; --j) {
                const auto b = static_cast<quint8>(data.at(j));
                row.bytes.append(char(b));
                if (isEnd(b)) {
                    row.complete = true;
                    return true;
                }
            }
        }
        row.complete = true; // 251 characters without a marker
        return true;
    }
    for (int offset = TopOffset; offset >= 0; --offset) {
        if (asked(progress))
            return false;
        quint8 b = 0;
        if (!PromIO::ReadByte(page, offset, b))
            return false;
        row.bytes.append(char(b));
        if (isEnd(b)) {
            row.complete = true;
            return true;
        }
    }
    row.complete = true;
    return true;
}

QString FormatWriteByte(int bank, int offset, quint8 value) {
    auto d3 = [](int v) { return QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0')); };
    return QStringLiteral("LDPW") + d3(bank) + QLatin1Char('.') + d3(offset) + QLatin1Char('.') + d3(value) +
           QLatin1Char(';');
}

bool WriteByteChecked(int bank, int offset, quint8 value) {
    RadioLine& port = RadioGuard::HeldLine();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!port.IsOpen() || port.LineLost())
            return false;
        port.Write(FormatWriteByte(bank, offset, value));
        if (!port.XmitWait())
            return false;
        RadioGuard::HeldLine().ScaledPause(25); // the EEPROM's write time
        quint8 back = 0;
        if (PromIO::ReadByte(bank, offset, back) && back == value)
            return true;
    }
    return false;
}

bool WriteMemory(int i, const QVector<ByteWrite>& writes, bool blocks, const Progress& progress,
                 bool* cancelled, const QByteArray& asRead, EepromWriter::Result* result) {
    if (cancelled)
        *cancelled = false;
    const int page = Page(i);
    // What the radio held at an offset, from the bytes read in text order; -1 unknown.
    auto held = [&](int offset) {
        const int k = TopOffset - offset;
        return k >= 0 && k < asRead.size() ? int(quint8(asRead.at(k))) : -1;
    };
    // The changes in the order of `writes` (from the first character down). On the block
    // path neighbouring places go in one block of at most 64 bytes, lowest offset first
    // within it; on the byte path every byte alone. Each change remembers its writes.
    QVector<EepromWriter::Change> changes;
    QVector<QVector<ByteWrite>> parts;
    int n = 0;
    while (n < writes.size()) {
        int end = n + 1;
        if (blocks)
            while (end < writes.size() && end - n < 64 && writes[end].offset == writes[end - 1].offset - 1)
                ++end;
        EepromWriter::Change c;
        c.bank = quint8(page);
        c.offset = quint8(writes[end - 1].offset);
        bool known = true;
        for (int j = end - 1; j >= n; --j) {
            c.bytes.append(char(writes[j].value));
            const int h = held(writes[j].offset);
            known = known && h >= 0;
            c.old.append(char(h < 0 ? 0 : h));
        }
        if (!known)
            c.old.clear(); // not all read: no earlier values to promise
        changes.push_back(c);
        parts.push_back(writes.mid(n, end - n));
        n = end;
    }
    EepromWriter::Options o;
    o.transport = blocks ? EepromWriter::Transport::Blocks : EepromWriter::Transport::Bytes;
    o.enterHiddenMode = false; // the caller holds the mode around the transfer
    o.cancelled = progress.cancelled;
    o.confirmed = [&](int c) {
        if (progress.confirmed)
            for (const ByteWrite& w : parts[c])
                progress.confirmed(w);
    };
    const EepromWriter::Result r = EepromWriter::Write(changes, o);
    if (cancelled)
        *cancelled = r.cancelled;
    if (result)
        *result = r;
    return r.ok();
}

void SaveResult::add(int i, const EepromWriter::Result& r) {
    using EepromWriter::Outcome;
    memories[i] = r.outcome == Outcome::Written      ? Holds::New
                  : r.outcome == Outcome::NotWritten ? Holds::Old
                                                     : Holds::Part;
    writer = r;
    // The whole Save: new only when every memory written is, earlier values only when none is.
    bool anyNew = false, anyOld = false, anyPart = false;
    for (const Holds h : memories) {
        anyNew = anyNew || h == Holds::New;
        anyOld = anyOld || h == Holds::Old;
        anyPart = anyPart || h == Holds::Part;
    }
    writer.outcome = !anyOld && !anyPart   ? Outcome::Written
                     : !anyNew && !anyPart ? Outcome::NotWritten
                                           : Outcome::MayBePartial;
}

void SaveResult::notReached(int i) {
    memories[i] = Holds::Old;
}

QString Describe(const SaveResult& r) {
    QString text = EepromWriter::Describe(r.writer, QStringLiteral("CW memory text"), QStringLiteral("Save"));
    if (r.writer.ok())
        return text;
    auto named = [&](Holds h) {
        QStringList names;
        for (int i = 0; i < Count; ++i)
            if (r.memories[i] == h)
                names << Name(i);
        return names.join(QStringLiteral(", "));
    };
    const QString fresh = named(Holds::New), part = named(Holds::Part), old = named(Holds::Old);
    if (!fresh.isEmpty())
        text += QStringLiteral("\n\nThese memories hold their new text: %1.").arg(fresh);
    if (!part.isEmpty())
        text += QStringLiteral("\n\nThese memories may hold part of their new text: %1.").arg(part);
    if (!old.isEmpty())
        text += QStringLiteral("\n\nThese memories still hold their earlier text: %1.").arg(old);
    return text;
}

} // namespace CWMemories
