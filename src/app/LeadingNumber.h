#pragma once
// The one rule for reading the number a text begins with: revisions in reply texts and
// labels ("04.52", "0.379"), version and revision fields of file names, preference values.
// ASCII digits only; a text that does not begin with a digit has no number (0).

#include <QStringView>
#include <QtGlobal>

namespace LeadingNumber {

// The decimal number `text` begins with, point and decimals included, in units of
// 10^-places (places 0 to 6): Fixed("04.52", 2) is 452, Fixed("1.5x", 2) 150, Fixed("0.379", 2)
// 37 (further decimals are dropped, not rounded), Fixed("0452", 6) 452000000, Fixed(".5", 2)
// and Fixed("N/A", 2) 0. A whole part longer than 18 - places digits cannot be one of ours:
// it reads as the largest such number (all nines), so it still compares above every shorter
// one, and the result never overflows.
qint64 Fixed(QStringView text, int places);

// A whole number, with the preferences' rule: blanks around it are ignored, a sign may lead,
// decimals are dropped: "42abc" is 42, " -3.7" is -3, "abc" is 0.
qint64 Integer(QStringView text);

} // namespace LeadingNumber
