// The Morse codec and the CW memory pages. Properties: every code decodes to its own
// character or to a blank, and every character that has a code encodes to one that
// decodes back to it; the text kept is what it keeps again; and the differential write
// of a memory, laid over the page that held the radio's text, reads back as the new text,
// with the text the program tracks as confirmed ending the same.

#include "FuzzSupport.h"

#include "memories/CWMemories.h"
#include "memories/Morse.h"

namespace {

// The page of a memory holding `text`: character k at offset 250 - k, the end marker
// after it, erased bytes below.
QByteArray pageOf(const QString& text) {
    QByteArray page(CWMemories::RowSize, char(Morse::Erased));
    for (int k = 0; k < text.size(); ++k)
        page[CWMemories::TopOffset - k] = char(Morse::GetMorse(text.at(k)));
    page[CWMemories::TopOffset - int(text.size())] = char(Morse::EndMarker);
    return page;
}

// The page in text order, as a read returns it.
QByteArray rowOf(const QByteArray& page) {
    QByteArray row;
    for (int offset = CWMemories::TopOffset; offset >= 0; --offset)
        row.append(page.at(offset));
    return row;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const bool tables = [] {
        Morse::FillTables();
        return true;
    }();
    (void)tables;
    const QByteArray data(reinterpret_cast<const char*>(bytes), qsizetype(size));

    // Codes as a memory's page gives them.
    const QString decoded = CWMemories::Decode(data);
    FUZZ_CHECK(decoded.size() <= qMin<qsizetype>(data.size(), CWMemories::RowSize));
    for (int i = 0; i < decoded.size(); ++i) {
        const auto code = quint8(data.at(i));
        FUZZ_CHECK(code != Morse::EndMarker && code != Morse::Erased);
        FUZZ_CHECK(decoded.mid(i, 1) == Morse::GetChar(code));
        if (decoded.at(i) != QLatin1Char(' '))
            FUZZ_CHECK(Morse::GetMorse(decoded.at(i)) == code);
    }
    if (size >= 2) {
        const qint64 last = qint64(qint8(bytes[0]));
        FUZZ_CHECK(Morse::MorseToCString(data.mid(1), last).size() <= qMax<qint64>(0, last + 1));
    }

    // Text as typed into the editor.
    const QString typed = QString::fromLatin1(data);
    const QString kept = Morse::CleanseText(typed);
    FUZZ_CHECK(Morse::CleanseText(kept) == kept);
    for (const QChar c : kept) {
        const quint8 code = Morse::GetMorse(c);
        FUZZ_CHECK(code != 0 && code != Morse::EndMarker && code != Morse::Erased);
        FUZZ_CHECK(Morse::GetChar(code) == QString(c));
    }

    // A save over what the radio holds: the first byte splits the input into the two texts.
    if (size >= 1) {
        const qsizetype cut = qMin<qsizetype>(bytes[0], data.size() - 1);
        const QString radio =
            Morse::CleanseText(QString::fromLatin1(data.mid(1, cut))).left(CWMemories::MaxText);
        const QString text =
            Morse::CleanseText(QString::fromLatin1(data.mid(1 + cut))).left(CWMemories::MaxText);
        QByteArray page = pageOf(radio);
        QString confirmed = radio;
        const QVector<CWMemories::ByteWrite> writes = CWMemories::DifferentialWrite(radio, text);
        FUZZ_CHECK(!writes.isEmpty() && writes.last().value == Morse::EndMarker);
        for (const CWMemories::ByteWrite& w : writes) {
            FUZZ_CHECK(w.offset >= 0 && w.offset <= CWMemories::TopOffset);
            page[w.offset] = char(w.value);
            CWMemories::Confirmed(confirmed, text, w);
        }
        FUZZ_CHECK(CWMemories::Decode(rowOf(page)) == text);
        FUZZ_CHECK(confirmed == text);
        // Nothing is written where the radio already holds the character.
        FUZZ_CHECK(writes.size() <= text.size() + 1);
        if (radio == text)
            FUZZ_CHECK(writes.size() == 1);
    }
    return 0;
}
