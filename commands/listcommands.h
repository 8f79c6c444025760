#pragma once
// The commands on a dump's picture list (DUMP.quillbit):
//   quillbit list DUMP
//   quillbit export DUMP --all -o DIR [--format png|bmp|pbm|xbm|c]
//   quillbit import --all DIR DUMP
// Each picture is exported or imported exactly as the single command does it.
// A picture that cannot be taken (an unsafe name, a file of another size)
// is skipped with a message and the others go on; the exit code is then 1.
// `list` marks each picture that `export --all` would refuse, with why.

#include "cli/commandreport.h"
#include "cli/optionreader.h"
#include "fileio/fileops.h"

#include <QStringList>
#include <QTextStream>

int RunListCommand(const QStringList &args, QTextStream &out, QTextStream &err);
// The --all forms of export and import, their words read.
int RunExportAllCommand(const OptionValues &values, const CommandReport &report);
int RunImportAllCommand(const OptionValues &values, const CommandReport &report,
                        const FileSystemOps &fs = RealFileSystem());
