#pragma once
// The "Pictures" window: the named pictures of the current dump, kept in
// the list beside it. "Add" stores what the offset fields, the graph size
// and the layout now say (in the map's glyph mode, the glyph table); a
// double-click (or Enter, or "Load") puts them back, a table as glyph mode,
// and loads as "L" does. It talks to the document alone.

#include "dialogs/userdialogs.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class Document;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class PicturePanel : public QWidget {
    Q_OBJECT
public:
    PicturePanel(Document *document, std::shared_ptr<UserDialogs> dialogs, QWidget *parent = nullptr);

    // The panel's actions, as its buttons do them; each tells the user why
    // when it cannot be done.
    void addPicture();
    void renameChosen();
    void removeChosen();
    void moveChosen(int by);
    void loadChosen();
    // Index of the chosen picture, none when no row is chosen.
    std::optional<std::size_t> chosen() const;
    // Puts the panel beside the window, on the side the dump map does not take.
    void placeBeside(const QWidget *window);

private:
    void buildControls();
    void showList();
    void followChoice();
    void tell(const QString &text);

    QPointer<Document> doc_;
    std::shared_ptr<UserDialogs> dialogs_;

public:
    QTreeWidget *PictureTable = nullptr;
    QLineEdit *PictureName = nullptr;
    QPushButton *PictureAdd = nullptr;
    QPushButton *PictureRename = nullptr;
    QPushButton *PictureRemove = nullptr;
    QPushButton *PictureUp = nullptr;
    QPushButton *PictureDown = nullptr;
    QPushButton *PictureLoad = nullptr;
    QLabel *PictureListNote = nullptr;
};
