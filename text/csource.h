#pragma once
// The arrays of a C source file (a .c or a header), found by their
// declarations, and the bytes of one of them: what an import takes from the
// headers display libraries keep their pictures in.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

struct CSourceArray {
    QString name;
    qsizetype line = 0;  // of the name, from 1
    qsizetype brace = 0; // position of the initializer's '{'
    bool closed = false; // its '}' was found
};

// Every "NAME[...] ... = {" outside comments, strings and preprocessor lines,
// in the order they stand; attributes between ']' and '=' (PROGMEM,
// __attribute__((...))) are passed over. Empty with the reason when a comment
// or a string does not end.
struct CSourceArrays {
    QList<CSourceArray> arrays;
    QString failure;
};
CSourceArrays FindCArrays(QStringView text);

struct CSourcePick {
    enum class Outcome {
        Read,       // bytes holds the initializer's numbers
        Refused,    // failure says what and at which line
        NoSuchName, // the wanted name is not among `names`
        Several,    // no name wanted and `names` holds more than one
    };
    Outcome outcome = Outcome::Refused;
    QString name; // the array read
    QByteArray bytes;
    QString failure;
    QStringList names; // every array of the source, for NoSuchName and Several
};
// The array named `wanted`, or with an empty `wanted` the only one. Its
// numbers are read as "Paste C array" reads them; anything else inside its
// braces refuses it, naming the line.
CSourcePick PickCArray(QStringView text, const QString &wanted);
