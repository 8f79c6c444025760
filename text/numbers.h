#pragma once
// The four rules by which every number of the tool is read from a text field
// and written back into one. Pure functions; no window code.

#include <QString>
#include <QStringView>
#include <optional>

// Lenient reading: never fails. Blanks, tabs and line feeds are ignored
// wherever they stand; "&H"/"&O" introduce hexadecimal/octal digits;
// otherwise the longest leading decimal number is read, 0 when there is none.
double TextValue(QStringView text);

// Strict reading: the whole text (blanks around it allowed) must be one
// decimal number; anything else is no value.
std::optional<double> StrictValue(QStringView text);

// Upper-case hexadecimal of the number rounded half to even; negatives as
// 32-bit two's complement. No value outside the signed 32-bit range.
std::optional<QString> HexText(double number);

// Plain decimal writing: "-16", "4096"; never fails.
QString DecimalText(double number);
