#pragma once

#include <QValidator>

// Checks an address field that has the input mask "000.000.000.000": four
// dotted numbers 0-255 once complete, any of them still empty while typing.
//
// The mask's blanks are not part of the address, so they are left out before
// the check; otherwise a field that is full could not lose a digit (Backspace
// and Delete leave a blank behind, which would be refused and undone).
class Ipv4FieldValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override;
};
