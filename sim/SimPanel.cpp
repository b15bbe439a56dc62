/*
 * Turns one typed line into a change of the radio's state and a sentence for the person. run()
 * chooses the action by the first word: TX TEST is switched directly in the icon flags, while keys
 * and the stop go through SimRadio::dispatch(), as if the command had come over the line. Whatever
 * the handlers answer lands in a local SimOutput and is dropped. These actions finish with
 * status(), which reads the state back, so the person sees what the radio did and not what was
 * asked. Nothing here takes a lock; the caller must hold it.
 */
#include "SimPanel.h"

#include <QStringList>

namespace SimPanel {
namespace {

using RxCal = SimRadio::RxCal;

// The starting flag byte 0x80 has bit 0x20 clear, so a new radio reads as TX NORM.
bool txTest(const SimRadio& r) {
    return r.rxcal.icon[0] & RxCal::IcTxTest;
}

QString status(const SimRadio& r) {
    QStringList parts;
    parts << (txTest(r) ? QStringLiteral("TX TEST") : QStringLiteral("TX NORM"));
    parts << (r.txcal.tuning ? QStringLiteral("transmitting (tune)") : QStringLiteral("receiving"));
    parts << ((r.rxcal.icon[1] & RxCal::IcSubOn) ? QStringLiteral("sub receiver on")
                                                 : QStringLiteral("sub receiver off"));
    parts << QStringLiteral("clock %1:%2:%3")
                 .arg(r.clock.hour, 2, 10, QLatin1Char('0'))
                 .arg(r.clock.minute, 2, 10, QLatin1Char('0'))
                 .arg(r.clock.second, 2, 10, QLatin1Char('0'));
    return parts.join(QStringLiteral(", "));
}

// A key as the program presses it: "SWHnn;" held, "SWTnn;" tapped.
QString pressKey(SimRadio& r, const char* kind, const QString& number) {
    // A missing number arrives as an empty string, fails the conversion and gets the same message
    // as a bad one. The limit of 99 keeps the command at two digits.
    bool ok = false;
    const int n = number.toInt(&ok);
    if (!ok || n < 0 || n > 99)
        return QStringLiteral("a key is a number from 0 to 99");
    SimOutput unused; // a key puts nothing on the line
    unused.radio = &r;
    // "hold 5" becomes "SWH05;". Dispatching directly passes by the interceptors and the raw
    // receiver, and leaves a command half received from the line untouched.
    r.dispatch(QByteArray(kind) + QByteArray::number(n).rightJustified(2, '0') + ";", unused);
    return status(r);
}

} // namespace

QString help() {
    return QStringLiteral("txtest on|off  TX TEST on, or off to TX NORM (the wizards ask for either)\n"
                          "txnorm         the same as \"txtest off\"\n"
                          "rx             stop transmitting (back to receive)\n"
                          "hold NN        hold front-panel key NN (18: TX TEST, 11: B SET)\n"
                          "tap NN         tap front-panel key NN\n"
                          "status         what the front panel shows\n"
                          "cut            pull the cable (with --link the program finds the radio again)\n"
                          "back           plug it back in\n"
                          "help           this list");
}

QString run(SimRadio& r, const QString& line) {
    // Case and extra spaces do not matter, and words after the second are ignored.
    const QStringList words = line.simplified().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    const QString& what = words.first();
    const QString arg = words.value(1);
    if (what == QLatin1String("help") || what == QLatin1String("?"))
        return help();
    if (what == QLatin1String("status"))
        return status(r);
    if (what == QLatin1String("txnorm") || (what == QLatin1String("txtest") && !arg.isEmpty())) {
        // For "txnorm" this is false whatever follows it, so both spellings of "off" share the
        // code below.
        const bool on = what == QLatin1String("txtest") && arg == QLatin1String("on");
        if (what == QLatin1String("txtest") && !on && arg != QLatin1String("off"))
            return QStringLiteral("txtest takes \"on\" or \"off\"");
        // Only bit 0x20 may change, because the other flags share the byte: clearing it takes 0xA0
        // to 0x80 and keeps bit 7.
        if (on)
            r.rxcal.icon[0] |= RxCal::IcTxTest;
        else
            r.rxcal.icon[0] &= quint8(~RxCal::IcTxTest);
        return status(r);
    }
    if (what == QLatin1String("rx")) {
        // Has to come before the dispatch, since a count left here makes the radio ignore "RX;"
        // while keyed. The count is not put back, so later stops from the line are obeyed as well.
        r.txcal.ignoredStops = 0; // the owner's key always ends it
        SimOutput unused;
        unused.radio = &r;
        r.dispatch("RX;", unused);
        return status(r);
    }
    if (what == QLatin1String("hold") || what == QLatin1String("tap"))
        return pressKey(r, what == QLatin1String("hold") ? "SWH" : "SWT", arg);
    return QStringLiteral("unknown command \"%1\"; \"help\" lists them").arg(what);
}

} // namespace SimPanel
