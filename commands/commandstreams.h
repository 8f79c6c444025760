#pragma once
// Where a command's bytes come from and go to, besides a regular file:
// "-" is the standard stream; any other output follows the file layer's rule
// for a whole file (ReplacementFile: a device or a FIFO is written in place).

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QTemporaryFile>
#include <cstdint>
#include <memory>
#include <optional>

// The word that names standard input or standard output.
inline bool IsStandardStream(QStringView path)
{
    return path == u"-";
}

// How a message names a path: "standard input" / "standard output" for "-".
QString StreamLabel(const QString &path, bool output);

// Writes `bytes` as the whole output: to standard output for "-", otherwise
// as every saved file is written (ReplacementFile), waiting a few seconds
// for a FIFO's reader. Returns the system's reason for a failure, empty on
// success.
QString WriteCommandOutput(const QString &path, const QByteArray &bytes);

class ReplacementFile;

// The same output written in pieces, so that a large one is never held
// whole: open(), write() as often as needed, then finish(), which makes a
// regular file take its name. Each returns the system's reason for a
// failure, empty on success; a regular file is left as it was unless
// finish() succeeds.
class CommandOutput {
public:
    explicit CommandOutput(const QString &path);
    ~CommandOutput();
    CommandOutput(const CommandOutput &) = delete;
    CommandOutput &operator=(const CommandOutput &) = delete;
    QString open();
    QString write(const char *data, std::int64_t size);
    QString finish();

private:
    QString path_;
    int fd_ = -1; // standard output
    std::unique_ptr<ReplacementFile> file_;
};

// Standard input, up to its end, copied into a file of its own in the
// temporary folder, so that it is read as any picture file is. At most
// `limit` bytes; more is refused.
struct StandardInputCopy {
    std::shared_ptr<QTemporaryFile> file; // removed with the last copy; null on failure
    QString failure;                      // why standard input could not be taken
    QString path() const;
};
StandardInputCopy CopyStandardInput(std::int64_t limit);
