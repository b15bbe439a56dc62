#include "radio/Panadapter.h"

#include "app/LeadingNumber.h"

#include "radio/RadioGuard.h"

namespace Panadapter {

namespace {
// Collects replies for up to 120 ticks or until done(text).
template <class Done> QByteArray collect(Done done) {
    QByteArray text;
    RadioGuard::HeldLine().ReadUntil(text, RadioLine::TicksToMs(120), done, 12);
    return text;
}
} // namespace

qint64 LeadingHundredths(const QString& text) {
    return LeadingNumber::Fixed(text, 2);
}

V8Check CheckV8() {
    RadioLine& p = RadioGuard::HeldLine();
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
