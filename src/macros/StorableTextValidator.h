#pragma once
// Keeps a line edit to the characters the radio can store (RadioMacros::IsStorable),
// however they arrive: typed, pasted, dropped, composed, or set by the program. The
// others are removed from the edit, the caret stays with the characters kept, and
// `refused` hears which were left out, so the window can say why in one line.

#include <QValidator>

#include <functional>

class QLineEdit;

class StorableTextValidator : public QValidator {
public:
    using Refused = std::function<void(const QString& characters)>;
    StorableTextValidator(Refused refused, QObject* parent);
    State validate(QString& input, int& pos) const override;

    // Gives the field this validator.
    static void Attach(QLineEdit* field, Refused refused);

private:
    Refused m_refused;
};
