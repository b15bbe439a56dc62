/*
 * Cleans the edit's text in place during validation instead of rejecting it, then reports what was
 * dropped.
 */
#include "macros/StorableTextValidator.h"

#include "macros/RadioMacros.h"

#include <QLineEdit>

StorableTextValidator::StorableTextValidator(Refused refused, QObject* parent)
    : QValidator(parent), m_refused(std::move(refused)) {}

QValidator::State StorableTextValidator::validate(QString& input, int& pos) const {
    if (RadioMacros::IsStorable(input))
        return Acceptable;
    QString refused;
    const QString before = RadioMacros::StorableText(input.left(pos));
    input = RadioMacros::StorableText(input, &refused);
    // With "aéb" and the caret at 2, only "a" is kept before it, so the caret moves to 1.
    pos = int(before.size());
    if (m_refused)
        m_refused(refused);
    // Invalid would make the line edit undo a whole paste.
    return Acceptable;
}

void StorableTextValidator::Attach(QLineEdit* field, Refused refused) {
    // setValidator takes no ownership; the field as parent deletes it.
    field->setValidator(new StorableTextValidator(std::move(refused), field));
}
