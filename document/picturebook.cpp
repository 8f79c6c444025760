/*
 * Holds the dump's picture list in list_ and writes it to listPath_ after each change through
 * save(). open resets all state and rereads; kept_ (a list not wholly read) or an empty listPath_
 * stops every write, and writeFailed_ limits a refused write to one told() until a later write
 * succeeds. changed() follows each open and change, including those never written.
 */
#include "document/picturebook.h"

#include "dump/filecopy.h"
#include "fileio/filehandle.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

PictureBook::PictureBook(QObject *parent) : QObject(parent) {}

void PictureBook::open(const QString &dumpPath)
{
    // Everything from the previous dump is cleared before reading, so a failed read never leaves
    // the old list behind.
    list_ = {};
    kept_ = false;
    writeFailed_ = false;
    listPath_ = dumpPath.isEmpty() ? QString() : PictureListPath(dumpPath);
    if (listPath_.isEmpty()) {
        emit changed();
        return;
    }
    // A device's own size; no check at all while the dump does not exist yet.
    std::optional<std::int64_t> dumpSize;
    // dumpSize stays none when the dump cannot be opened or its status reports an error.
    if (const FileHandle dump(dumpPath, FileHandle::Mode::Peek); dump.isOpen())
        if (const FileHandle::Status status = dump.status(); !status.error)
            dumpSize = status.size;
    PictureListReading reading = ReadPictureList(listPath_, dumpSize);
    list_ = std::move(reading.list);
    kept_ = reading.keep();
    // changed comes before told, so the panel already shows what was read when the message
    // appears.
    emit changed();
    if (reading.keep()) {
        const QString what = reading.status == PictureListReading::Status::Unreadable
                                 ? QStringLiteral("The picture list \"%1\" cannot be read:")
                                 : QStringLiteral("Parts of the picture list \"%1\" cannot be read:");
        emit told(what.arg(shown(listPath_)) + u'\n' + reading.problems.join(u'\n')
                  + QStringLiteral("\n\nThe file is kept as it is; changes to the list last this session only."));
    }
}

std::optional<QString> PictureBook::add(const NamedPicture &picture)
{
    if (const std::optional<QString> why = PictureNameProblem(picture.name))
        return why;
    // The name is checked for safety before it is checked for duplicates.
    if (FindPicture(list_, picture.name))
        return QStringLiteral("a picture named \"%1\" is already in the list").arg(picture.name);
    list_.pictures.push_back(picture);
    save();
    return std::nullopt;
}

std::optional<QString> PictureBook::rename(std::size_t index, const QString &name)
{
    if (index >= list_.pictures.size())
        return QStringLiteral("no picture is chosen");
    if (const std::optional<QString> why = PictureNameProblem(name))
        return why;
    // The picture's own name counts as free, so renaming to the same name passes and returns below
    // without a write.
    if (const std::optional<std::size_t> other = FindPicture(list_, name); other && *other != index)
        return QStringLiteral("a picture named \"%1\" is already in the list").arg(name);
    if (list_.pictures[index].name == name)
        return std::nullopt;
    list_.pictures[index].name = name;
    save();
    return std::nullopt;
}

void PictureBook::remove(std::size_t index)
{
    if (index >= list_.pictures.size())
        return;
    list_.pictures.erase(list_.pictures.begin() + std::ptrdiff_t(index));
    save();
}

bool PictureBook::move(std::size_t from, std::size_t to)
{
    auto &p = list_.pictures;
    if (from >= p.size() || to >= p.size())
        return false;
    if (from == to)
        return true;
    NamedPicture moved = std::move(p[from]);
    // For [A, B, C], move(0, 2) erases A to give [B, C], then inserts it at 2: [B, C, A].
    p.erase(p.begin() + std::ptrdiff_t(from));
    p.insert(p.begin() + std::ptrdiff_t(to), std::move(moved));
    save();
    return true;
}

void PictureBook::save()
{
    // Announced even when the list is kept or has no path, so the panel reflects this session's
    // list.
    emit changed();
    if (kept_ || listPath_.isEmpty())
        return;
    const QString failure = WritePictureList(listPath_, list_, *fs_);
    if (failure.isEmpty()) {
        writeFailed_ = false;
        return;
    }
    // A failure repeated is silent; a success clears the mark, so a later failure is told again.
    if (writeFailed_)
        return;
    writeFailed_ = true;
    emit told(QStringLiteral("The picture list \"%1\" cannot be written: %2\n\nThe list lasts this session only.")
                  .arg(shown(listPath_), failure));
}

QString PictureBook::copyBeside(const QString &dumpCopy) const
{
    if (listPath_.isEmpty())
        return {};
    const QString destination = PictureListPath(dumpCopy);
    // A FIFO or device in the list's place holds no list to copy (and a FIFO
    // would wait for a writer): the session's list goes instead.
    if (QFileInfo::exists(listPath_) && !WrittenInPlace(listPath_)) {
        // The file is copied as it is, so a list that was only partly read reaches the copy whole.
        const CopyOutcome outcome = CopyWholeFile(listPath_, destination, {}, *fs_);
        return outcome.status == CopyOutcome::Status::Copied ? QString() : outcome.failure;
    }
    // An empty session list and no list file: nothing is written beside the copy.
    if (list_.pictures.empty())
        return {};
    return WritePictureList(destination, list_, *fs_);
}
