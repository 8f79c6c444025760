#pragma once
// The named pictures of the current dump for the window: the list as read
// from beside the dump, changed by the "Pictures" panel and written back at
// once. A list that could not be wholly read is never written over, and a
// folder that refuses the file leaves the list to this session; either is
// told once (told()), not on every change.

#include "fileio/fileops.h"
#include "dump/picturelist.h"

#include <QObject>
#include <QString>
#include <optional>

class PictureBook : public QObject {
    Q_OBJECT
public:
    explicit PictureBook(QObject *parent = nullptr);

    // Reads the list beside the dump (an empty path: no dump, no list).
    void open(const QString &dumpPath);
    QString listPath() const { return listPath_; }
    const PictureList &list() const { return list_; }
    const std::vector<NamedPicture> &pictures() const { return list_.pictures; }
    // True when the file beside the dump is not written: it could not be
    // wholly read, or the folder refused it.
    bool sessionOnly() const { return kept_ || writeFailed_; }

    // Each change is written at once. None when done, else why not (an unsafe or
    // taken name), and nothing changes.
    std::optional<QString> add(const NamedPicture &picture);
    std::optional<QString> rename(std::size_t index, const QString &name);
    void remove(std::size_t index);
    // Moves the picture at `from` to `to`; false when either is outside.
    bool move(std::size_t from, std::size_t to);

    // Puts the list beside a copy of the dump: the file as it is when there
    // is one, else the list this session holds. The failure, empty when done
    // or when there is no list to copy.
    QString copyBeside(const QString &dumpCopy) const;

    // The calls through which the list is written; the real ones by default.
    void useFileSystem(const FileSystemOps *fs) { fs_ = fs ? fs : &RealFileSystem(); }

signals:
    void changed();
    // A message the user must read: a list that could not be read, a folder
    // that refuses it.
    void told(const QString &message);

private:
    void save();

    const FileSystemOps *fs_ = &RealFileSystem();
    QString listPath_;
    PictureList list_;
    bool kept_ = false;        // the file holds what was not read: never written
    bool writeFailed_ = false; // told once; later changes still try
};
