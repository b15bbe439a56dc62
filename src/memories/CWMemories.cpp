#include "memories/CWMemories.h"

#include "app/Globals.h"
#include "memories/Morse.h"
#include "radio/EepromBlocks.h"
#include "radio/PromIO.h"
#include "radio/RadioGuard.h"
#include "radio/SaveRestoreZ6Config.h"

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
                 bool* cancelled) {
    if (cancelled)
        *cancelled = false;
    const int page = Page(i);
    int n = 0;
    while (n < writes.size()) {
        if (asked(progress)) {
            if (cancelled)
                *cancelled = true;
            return false;
        }
        if (!blocks) {
            if (!WriteByteChecked(page, writes[n].offset, writes[n].value))
                return false;
            if (progress.confirmed)
                progress.confirmed(writes[n]);
            ++n;
            continue;
        }
        // Neighbouring places go in one block (at most 64 bytes), lowest offset first
        // within it; the writes run from the first character down.
        int end = n + 1;
        while (end < writes.size() && end - n < 64 && writes[end].offset == writes[end - 1].offset - 1)
            ++end;
        QByteArray data;
        for (int j = end - 1; j >= n; --j)
            data.append(char(writes[j].value));
        if (!EepromBlocks::WriteBlock(quint8(page), quint8(writes[end - 1].offset), data))
            return false;
        for (int j = n; j < end; ++j)
            if (progress.confirmed)
                progress.confirmed(writes[j]);
        n = end;
    }
    return true;
}

} // namespace CWMemories
