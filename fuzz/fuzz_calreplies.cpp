// The calibration replies: the DSP's byte echo and its tables, the signal level, the
// radio's status replies and the SWR on the display. Properties: a DSP command formed from
// any bytes is valid and its hex reads back as those bytes; an echo is accepted only in
// its "(hh)" form; the verification accepts only the complement of the command's code; the
// last reply found is a whole reply of the asked letters; a status answer is the read's end
// by its length; the SWR is no more than the digits shown and its message always forms.

#include "FuzzSupport.h"

#include "calibration/receiver/RFWizardEngine.h"
#include "calibration/receiver/StatusAnswer.h"
#include "calibration/transmitter/TxGainEngine.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    Fuzz::quiet();
    const QByteArray data(reinterpret_cast<const char*>(bytes), qsizetype(size));
    const QString text = QString::fromLatin1(data);

    // A DSP command of the input's bytes and its echo read back.
    const qint64 count = qMin<qint64>(qint64(size), 128);
    for (const char* prefix : {"!bc", "@bb00"}) {
        const QString command = RFWizardEngine::FormDspCommand(QString::fromLatin1(prefix), bytes, count);
        if (command.size() % 2 == 0)
            FUZZ_CHECK(RFWizardEngine::IsValidDspCommand(command));
        const qsizetype start = qstrlen(prefix);
        std::array<quint8, 128> back{};
        FUZZ_CHECK(RFWizardEngine::DspResponseToByteArray(command.mid(start, 2 * count), back.data(), count));
        FUZZ_CHECK(std::equal(back.begin(), back.begin() + count, bytes));
        FUZZ_CHECK(RFWizardEngine::DspResponseToByteArray(command.mid(start, 2 * count).toLower(),
                                                          back.data(), count));
    }
    std::array<quint8, 128> table{};
    if (RFWizardEngine::DspResponseToByteArray(text, table.data(), 128))
        FUZZ_CHECK(text.size() == 256 && RFWizardEngine::IsHex(text));
    if (RFWizardEngine::IsValidDspCommand(text))
        FUZZ_CHECK(text.size() % 2 == 0 && text.endsWith(QLatin1Char(';')));

    RFWizardEngine engine;
    engine.m_strCurrentResponse = text;
    if (engine.IsDspResponse())
        FUZZ_CHECK(text.size() == 4 && text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')')) &&
                   RFWizardEngine::IsHex(text.mid(1, 2)));
    // The echo of a command: the second pair must be the complement of the first.
    if (size >= 2) {
        const quint8 code = bytes[0];
        const QString command = RFWizardEngine::FormDspCommand(QStringLiteral("!"), bytes, 2);
        engine.m_strSetCommand = command;
        engine.m_strDspResponse = text.left(command.size() - 2);
        if (engine.VerifyResponse() == 0) {
            quint8 complement = 0;
            FUZZ_CHECK(RFWizardEngine::mHexPairToBin1(engine.m_strDspResponse.mid(2, 2), complement));
            FUZZ_CHECK(quint8(code + complement) == 0xFF);
        }
        const QString good =
            command.mid(1, 2) + QStringLiteral("%1").arg(quint8(~code), 2, 16, QLatin1Char('0'));
        engine.m_strDspResponse = good;
        FUZZ_CHECK(engine.VerifyResponse() == 0);
    }
    qint8 level = 0;
    if (RFWizardEngine::ParseSignalLevel(text, level)) {
        quint8 raw = 0;
        FUZZ_CHECK(RFWizardEngine::mHexPairToBin1(text.mid(4, 2), raw) && level == qint8(raw));
    }

    // Status replies in a stream of them.
    for (const char* letters : {"IC", "MD", "FR", "AN"}) {
        const QString reply = RFWizardEngine::LastReply(text, QString::fromLatin1(letters));
        if (!reply.isEmpty()) {
            FUZZ_CHECK(reply.startsWith(QLatin1String(letters), Qt::CaseInsensitive));
            FUZZ_CHECK(reply.endsWith(QLatin1Char(';')) && reply.count(QLatin1Char(';')) == 1);
            FUZZ_CHECK(text.contains(reply));
        }
        const QString command = QString::fromLatin1(letters) + QLatin1Char(';');
        if (RFWizardEngine::IsSingleReply(text, command))
            FUZZ_CHECK(text.count(QLatin1Char(';')) == 1 && text.endsWith(QLatin1Char(';')));
    }

    // The status answers by their length: a display answer is the read's last 13 bytes, in
    // capitals, where an answer begins, and ends its read; an icon answer counts only at
    // the length an earlier answer taught, and is the read's end.
    const QString display = StatusAnswer::Display(text);
    if (!display.isEmpty()) {
        FUZZ_CHECK(display.size() == StatusAnswer::DisplaySize && text.endsWith(display));
        FUZZ_CHECK(display.startsWith(QLatin1String("DS")) && !display.mid(2, 8).contains(QLatin1Char(';')));
        FUZZ_CHECK(text.size() == display.size() ||
                   text.at(text.size() - display.size() - 1) == QLatin1Char(';'));
        FUZZ_CHECK(StatusAnswer::DisplayReadDone(data));
    }
    StatusAnswer::IconAnswers icon;
    QString learnedFrom;
    FUZZ_CHECK(icon.Take(text, &learnedFrom).isEmpty() && learnedFrom.isEmpty()); // a first answer
    const QString again = icon.Take(text, &learnedFrom);
    if (!again.isEmpty()) {
        FUZZ_CHECK(again.size() == icon.Size() && again.size() >= StatusAnswer::IconMinSize);
        FUZZ_CHECK(text.endsWith(again) && again.startsWith(QLatin1String("IC")) && learnedFrom == again);
        FUZZ_CHECK(StatusAnswer::Icon(text, icon.Size()) == again);
    }

    // The SWR on the display and the option and power checks of the transmitter gain run.
    const qint64 swr = TxGain::ParseSwr(data);
    FUZZ_CHECK(swr >= 0);
    if (swr > 0)
        FUZZ_CHECK(data.startsWith("DS") && data.contains('>'));
    FUZZ_CHECK(TxGain::SwrTooHighText(swr).endsWith(QLatin1String(":1 is too high for calibration")));
    for (int position = 0; position <= 20; ++position)
        if (TxGain::IsOptionEnabled(text, position))
            FUZZ_CHECK(text.size() >= 9 && text.at(position - 1) != QLatin1Char('-'));
    for (int kind = 0; kind < 3; ++kind)
        TxGain::IsGoodCalibrationPower(kind, data);
    return 0;
}
