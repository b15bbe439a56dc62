#include "radio/Panadapter.h"

#include "radio/SerialPortService.h"

namespace Panadapter {

namespace {
// Collects replies for up to 120 ticks or until done(text).
template <class Done> QByteArray collect(Done done) {
    QByteArray text;
    SerialPortService::instance().ReadUntil(text, SerialPortService::ticksToMs(120), done, 12);
    return text;
}
} // namespace

qint64 LeadingHundredths(const QString& text) {
    qint64 whole = 0;
    int i = 0;
    for (; i < text.size() && text.at(i).unicode() >= u'0' && text.at(i).unicode() <= u'9'; ++i)
        whole = whole * 10 + (text.at(i).unicode() - u'0');
    qint64 fraction = 0;
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        ++i;
        // Two places: a third one cannot move a value across a hundredths threshold.
        for (int d = 0; d < 2; ++d) {
            fraction *= 10;
            if (i < text.size() && text.at(i).unicode() >= u'0' && text.at(i).unicode() <= u'9')
                fraction += text.at(i++).unicode() - u'0';
        }
    }
    return whole * 100 + fraction;
}

V8Check CheckV8() {
    SerialPortService& p = SerialPortService::instance();
    p.Flush();
    p.Write(QByteArrayLiteral("="));
    QByteArray reply =
        collect([](const QByteArray& t) { return t.compare("V8", Qt::CaseInsensitive) == 0 || t == "="; });
    if (reply.compare("V8", Qt::CaseInsensitive) != 0) {
        p.Write(QByteArrayLiteral(";"));
        return V8Check::Absent;
    }
    p.Flush();
    p.Write(QByteArrayLiteral("#RVM;"));
    reply = collect([](const QByteArray& t) { return t.size() == 10; });
    if (reply.size() != 10) {
        p.Write(QByteArrayLiteral(";"));
        return V8Check::Absent;
    }
    // Compared in hundredths: 0.37 as a floating-point value is not exactly 0.37.
    if (LeadingHundredths(QString::fromLatin1(reply.mid(4, 5))) >= 37) {
        p.Write(QByteArrayLiteral("#PT;"));
        return V8Check::PassedThrough;
    }
    return V8Check::MustSwitchOff;
}

} // namespace Panadapter
