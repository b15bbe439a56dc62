// The command macro records. Properties: a record of any bytes decodes to a label of at
// most eight and a text of at most 120 characters; a macro packed as a block image, or
// as the single-byte path's label and text bytes, unpacks to the macro as the record can
// hold it (label cut to seven and trimmed, text cut to 119, the block image upper-cased);
// the "Z6" mode reply is recognised only in its own form.

#include "FuzzSupport.h"

#include "macros/RadioMacros.h"

namespace {

// A record of 128 bytes from the parts the single-byte path writes; the rest erased.
QByteArray recordOf(const QByteArray& label, const QByteArray& text) {
    QByteArray record(RadioMacros::RecordSize, char(0xFF));
    record.replace(0, label.size(), label);
    record.replace(RadioMacros::TextOffset, text.size(), text);
    return record.left(RadioMacros::RecordSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const QByteArray data(reinterpret_cast<const char*>(bytes), qsizetype(size));

    const RadioMacros::Macro any = RadioMacros::DecodeRecord(data);
    FUZZ_CHECK(any.label.size() <= RadioMacros::TextOffset);
    FUZZ_CHECK(any.text.size() <= RadioMacros::RecordSize - RadioMacros::TextOffset);
    for (const QChar c : any.label + any.text)
        FUZZ_CHECK(c.unicode() != 0 && c.unicode() != 255);

    // A macro typed in the editor: one byte a character, the record's end codes left out.
    QByteArray typed = data;
    typed.replace('\0', "").replace('\xFF', "");
    const qsizetype cut = typed.isEmpty() ? 0 : quint8(typed.at(0)) % (typed.size() + 1);
    RadioMacros::Macro m;
    m.label = QString::fromLatin1(typed.left(cut));
    m.text = QString::fromLatin1(typed.mid(cut));

    const QByteArray image = RadioMacros::BlockImage(m);
    FUZZ_CHECK(image.size() >= 9 && image.size() <= RadioMacros::RecordSize);
    FUZZ_CHECK(image.at(RadioMacros::LabelMax) == '\0' && image.endsWith('\0'));
    RadioMacros::Macro back =
        RadioMacros::DecodeRecord(image + QByteArray(RadioMacros::RecordSize, char(0xFF)));
    FUZZ_CHECK(back.label == RadioMacros::AsciiUpper(RadioMacros::FitLabel(m.label)).trimmed());
    FUZZ_CHECK(back.text == RadioMacros::AsciiUpper(m.text.left(RadioMacros::TextMax)));

    const QByteArray label = RadioMacros::LabelBytes(m.label), text = RadioMacros::TextBytes(m.text);
    FUZZ_CHECK(label.size() <= RadioMacros::TextOffset && label.endsWith('\0'));
    FUZZ_CHECK(text.size() <= RadioMacros::RecordSize - RadioMacros::TextOffset && text.endsWith('\0'));
    back = RadioMacros::DecodeRecord(recordOf(label, text));
    FUZZ_CHECK(back.label == RadioMacros::FitLabel(m.label).trimmed());
    FUZZ_CHECK(back.text == m.text.left(RadioMacros::TextMax));

    const QString reply = QString::fromLatin1(data);
    if (RadioMacros::IsZ6ModeReply(reply))
        FUZZ_CHECK(reply.size() == 4 && reply.startsWith(QLatin1String("Z6")) &&
                   reply.at(2) >= QLatin1Char('0') && reply.at(2) <= QLatin1Char('9') &&
                   reply.endsWith(QLatin1Char(';')));
    return 0;
}
