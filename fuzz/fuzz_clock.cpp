// The clock's display reply. Properties: a reply that decodes has the display's form and
// fields of two digits; a time or date reading is within its ranges, and its text is
// the fields' text; and three fields laid into a display reply decode as themselves.

#include "FuzzSupport.h"

#include "clock/ClockDisplay.h"

namespace {

// A display reply showing the three fields, the second and third after the display's
// point; the other display and status bytes from the input.
QByteArray replyOf(const ClockDisplay::Fields& f, const QByteArray& filler, bool blank) {
    QByteArray r = "DS" + filler.leftJustified(10, '\x20', true) + ";";
    r[4] = blank && f.first < 10 ? ' ' : char('0' + f.first / 10);
    r[5] = char('0' + f.first % 10);
    r[6] = char(0xB0 + f.second / 10);
    r[7] = char('0' + f.second % 10);
    r[8] = char(0xB0 + f.third / 10);
    r[9] = char('0' + f.third % 10);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const QByteArray reply(reinterpret_cast<const char*>(bytes), qsizetype(size));

    ClockDisplay::Fields f;
    if (ClockDisplay::decodeFields(reply, f)) {
        FUZZ_CHECK(reply.size() >= 13 && reply.startsWith("DS") && reply.at(12) == ';');
        for (const int v : {f.first, f.second, f.third})
            FUZZ_CHECK(v >= 0 && v <= 99);
        FUZZ_CHECK(ClockDisplay::decodeFields(replyOf(f, reply.mid(2, 10), reply.at(4) == ' '), f));
    }
    ClockDisplay::Fields t;
    const QString time = ClockDisplay::timeText(reply);
    if (ClockDisplay::decodeTime(reply, t)) {
        FUZZ_CHECK(t.first <= 23 && t.second <= 59 && t.third <= 59);
        FUZZ_CHECK(time == ClockDisplay::fieldsText(t, QLatin1Char(':')));
    } else {
        FUZZ_CHECK(time.isEmpty());
    }
    for (const char* order : {"US", "EU", "eu", "XX"}) {
        const QString mode = QString::fromLatin1(order);
        ClockDisplay::Fields d;
        const QString date = ClockDisplay::dateText(reply, mode);
        if (ClockDisplay::decodeDate(reply, mode, d)) {
            FUZZ_CHECK(ClockDisplay::isKnownOrder(mode));
            const int month = ClockDisplay::monthOf(d, mode), day = ClockDisplay::dayOf(d, mode);
            FUZZ_CHECK(month >= 1 && month <= 12 && day >= 1 && day <= 31);
            FUZZ_CHECK(!date.isEmpty());
        } else {
            FUZZ_CHECK(date.isEmpty());
        }
    }
    const QString order = ClockDisplay::dateOrder(reply);
    FUZZ_CHECK(order.isEmpty() || order == QLatin1String("EU") || order == QLatin1String("US"));

    // Any three fields, laid into a reply.
    if (size >= 3) {
        const ClockDisplay::Fields laid{bytes[0] % 100, bytes[1] % 100, bytes[2] % 100};
        ClockDisplay::Fields back;
        for (const bool blank : {false, true}) {
            FUZZ_CHECK(ClockDisplay::decodeFields(replyOf(laid, reply.mid(3), blank), back));
            FUZZ_CHECK(back == laid);
        }
    }
    return 0;
}
