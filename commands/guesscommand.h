#pragma once
// quillbit guess DUMP --start N --length L [--glyphs]
// Prints up to five lines, best first: LAYOUT<TAB>WIDTH<TAB>SCORE, or with
// --glyphs LAYOUT<TAB>WxH<TAB>STRIDE<TAB>SCORE. LAYOUT is a preset's name
// where one matches, else a layout description; SCORE runs from 0 (noise)
// to 1 (flat areas). Exit codes as the other commands': 0 done, 1 a file
// fault, 2 wrong usage.

#include <QString>
#include <QStringList>
#include <QTextStream>

int RunGuessCommand(const QStringList &args, QTextStream &out, QTextStream &err);
