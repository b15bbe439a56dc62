#pragma once
// The V8 panadapter check made before firmware is sent: a V8 in the serial path answers
// "=" with "V8" and "#RVM;" with its revision; from revision 0.37 on it can be told to
// pass everything through ("#PT;"), older ones must be switched off by the user.

#include <QString>
#include <QtGlobal>

namespace Panadapter {

enum class V8Check {
    Absent,        // no V8 answered ("=" or nothing came back); ";" was written
    PassedThrough, // a V8 of 0.37 or later was told "#PT;"
    MustSwitchOff, // an older V8: the user must switch it off
};

// One pass of the exchange. A revision reply of the wrong length counts as no V8 (";"
// is written and the send may go ahead).
V8Check CheckV8();

// The revision number at the start of `text` in exact hundredths ("00.36" gives 36,
// "1.5x" 150); no leading number gives 0, and however many digits come it does not
// overflow (LeadingNumber::Fixed(text, 2)).
qint64 LeadingHundredths(const QString& text);

} // namespace Panadapter
