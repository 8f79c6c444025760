// Writes the manual page from its source and the bash completion script,
// both from the command line's option table, at build time:
//   quillbit_makeclidocs MANUAL-SOURCE MANUAL-OUT COMPLETION-OUT
#include "cli/commanddocs.h"
#include "commands/optiontable.h"

#include <QFile>
#include <QString>
#include <cstdio>

namespace {

bool writeFile(const char *path, const QString &text)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0 || !file.flush()) {
        std::fprintf(stderr, "quillbit_makeclidocs: %s: %s\n", path, qPrintable(file.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: quillbit_makeclidocs MANUAL-SOURCE MANUAL-OUT COMPLETION-OUT\n");
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "quillbit_makeclidocs: %s: %s\n", argv[1], qPrintable(source.errorString()));
        return 1;
    }
    const ManualPage page = MakeManualPage(QString::fromUtf8(source.readAll()), ProgramCommands());
    if (!page.problem.isEmpty()) {
        std::fprintf(stderr, "quillbit_makeclidocs: %s: %s\n", argv[1], qPrintable(page.problem));
        return 1;
    }
    return writeFile(argv[2], page.text) && writeFile(argv[3], BashCompletionScript(ProgramCommands())) ? 0 : 1;
}
