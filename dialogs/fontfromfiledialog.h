#pragma once
// "New from font file...": a font made from an installed font or a font
// file at a size, with the characters and rendering options chosen here and
// a live preview of the glyphs and of a sample line. The window takes
// result() when the dialog is accepted.

#include "fontrender/fontrender.h"
#include "fontrender/installedfonts.h"

#include <QDialog>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class UserDialogs;

class FontFromFileDialog : public QDialog {
    Q_OBJECT
public:
    // `installed`: the fonts offered in the list (ListInstalledFonts()).
    FontFromFileDialog(UserDialogs &dialogs, std::vector<InstalledFont> installed, QWidget *parent = nullptr);
    ~FontFromFileDialog() override;

    // The font the preview shows: empty while no font renders.
    const Font &result() const { return result_; }
    // The chosen font file; empty while none opens.
    QString fontPath() const;
    FontRenderOptions options() const;
    // Chooses a font file as "File..." does; false (and the reason shown)
    // when it is not a font.
    bool openFontFile(const QString &path);

private:
    void chooseInstalled(int index);
    void browse();
    bool openFace(const QString &path);
    void render();
    void showPreview();

    UserDialogs &dialogs_;
    std::vector<InstalledFont> installed_;
    std::unique_ptr<FontFace> face_;
    Font result_;

    QComboBox *installedBox_ = nullptr;
    QPushButton *browse_ = nullptr;
    QLabel *file_ = nullptr;
    QSpinBox *size_ = nullptr;
    QComboBox *unit_ = nullptr;
    QSpinBox *dpi_ = nullptr;
    QRadioButton *rangeChoice_ = nullptr;
    QLineEdit *range_ = nullptr;
    QRadioButton *charsChoice_ = nullptr;
    QLineEdit *chars_ = nullptr;
    QComboBox *hinting_ = nullptr;
    QCheckBox *antiAliased_ = nullptr;
    QSpinBox *threshold_ = nullptr;
    QCheckBox *monospace_ = nullptr;
    QLabel *note_ = nullptr;
    QLabel *glyphs_ = nullptr;
    QLineEdit *sampleText_ = nullptr;
    QLabel *sample_ = nullptr;
    QPushButton *ok_ = nullptr;
};
