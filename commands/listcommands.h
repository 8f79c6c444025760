#pragma once
// The commands on a dump's picture list (DUMP.quillbit):
//   quillbit list DUMP
//   quillbit export DUMP --all -o DIR [--format png|bmp|pbm|xbm|c]
//   quillbit import --all DIR DUMP
// Each picture is exported or imported exactly as the single command does it.
// A picture that cannot be taken (an unsafe name, a file of another size)
// is skipped with a message and the others go on; the exit code is then 1.

#include "fileio/fileops.h"

#include <QStringList>
#include <QTextStream>

// True when the words of `export` or `import` ask for every listed picture.
bool AsksForAllPictures(const QStringList &args);

int RunListCommand(const QStringList &args, QTextStream &out, QTextStream &err);
int RunExportAllCommand(const QStringList &args, QTextStream &out, QTextStream &err);
int RunImportAllCommand(const QStringList &args, QTextStream &out, QTextStream &err,
                        const FileSystemOps &fs = RealFileSystem());

// The usage lines of the three.
QString ListCommandsUsage();
