#pragma once
// The "Font" window ("View:" > "Font..."): a font opened from the dump (at
// the dump map's pointer, at the loaded range's start or at an offset typed)
// or from a font file, every glyph in a grid. The chosen glyph goes into the
// main window's graph at its box's size, with its baseline drawn; what is
// drawn there goes back into the glyph, one undo step an edit. It talks to
// the document and to the few things of the main window the host gives it.

#include "commands/fontcommands.h"
#include "dialogs/fontfromfiledialog.h"
#include "dialogs/userdialogs.h"
#include "fontedit/fontplace.h"
#include "fontedit/glyphediting.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class Document;
class FontEditor;
class GlyphGridView;
class GlyphListModel;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// What the font window needs of the main window.
struct FontWindowHost {
    // The dump map's keyboard cursor as a file offset; none while the map is
    // closed or has none.
    std::function<std::optional<std::int64_t>()> mapPointer;
    // The grid changed under the graph: show it, not the buffer.
    std::function<void()> showGraph;
    // The glyph's baseline in the graph (a row's top edge), or none.
    std::function<void(std::optional<long long>)> showBaseline;
    // The calls through which files are written (the window's, which tests replace).
    std::function<const FileSystemOps &()> fileSystem = [] () -> const FileSystemOps & { return RealFileSystem(); };
};

class FontWindow : public QWidget {
    Q_OBJECT
public:
    FontWindow(Document *document, std::shared_ptr<UserDialogs> dialogs, FontWindowHost host, QWidget *parent = nullptr);
    ~FontWindow() override;

    // The window's actions, as its controls do them; each tells the user why
    // when it cannot be done.
    void FontSource_Change();
    void FontFormat_Change();
    void FontBrowse_Click();
    bool FontOpen_Click();
    void GlyphGrid_Change();
    void GlyphField_Change(int field);
    void GlyphAdd_Click();
    void GlyphRemove_Click();
    void SampleText_Change();
    bool FontSaveInPlace_Click();
    bool FontSaveAs_Click();
    // The font into the dump where the "Open" fields say (as `font import`).
    bool FontWriteInto_Click();
    void FontNew_Click();

    // A font to edit that comes from no dump (a rendered one); `place` says
    // where it came from.
    void editFont(Font font, const QString &place);
    const Font &font() const;
    FontEditor *editor() const { return editor_; }
    // The glyph in the graph; none when the graph shows something else.
    std::optional<char32_t> glyphInGraph() const;
    std::optional<char32_t> chosenGlyph() const;
    void chooseGlyph(char32_t code);
    // The sample line as drawn, in font pixels.
    const BitPicture &samplePicture() const { return sample_; }
    FontFromFileDialog *newFontDialog() const { return newDialog_; }
    // Beside the window, where the dump map and the "Pictures" window are not.
    void placeBeside(const QWidget *window);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildControls();
    void wire();
    // The file and offset fields show where the chosen source now is; the
    // problem when it is nowhere.
    QString followSource();
    // In place of the font at `place`: nothing written when it needs more room.
    bool writeIntoDump(const FontSourceOptions &place);
    void showGlyphFields();
    void putIntoGraph(char32_t code);
    void detachGraph(const QString &why);
    void followGraphStep(bool byUser);
    void followGraphRestore();
    void followGraphSize();
    void followEdit(char32_t code, bool added, bool removed);
    void followFont();
    void showSample();
    void showGraphNote();
    void tell(const QString &text);
    FontPlaceFields placeFields() const;

    QPointer<Document> doc_;
    std::shared_ptr<UserDialogs> dialogs_;
    FontWindowHost host_;
    FontEditor *editor_ = nullptr;
    GlyphListModel *model_ = nullptr;
    // Where the font was opened, for "Save in place"; none for a font that
    // comes from no dump.
    std::optional<FontSourceOptions> origin_;
    QString originFormat_;
    QString lastSaveName_;
    BitPicture sample_;
    // The glyph the graph shows, its box there and the graph's undo position
    // right after it was put there: an undo past that takes it away.
    struct InGraph {
        char32_t code = 0;
        GlyphBox box;
        std::size_t position = 0;
    };
    std::optional<InGraph> inGraph_;
    bool putting_ = false;
    bool showing_ = false;
    QString graphNote_;
    QPointer<FontFromFileDialog> newDialog_;

public:
    QComboBox *FontSource = nullptr;
    QLineEdit *FontOffset = nullptr;
    QLineEdit *FontFile = nullptr;
    QPushButton *FontBrowse = nullptr;
    QComboBox *FontFormat = nullptr;
    QGroupBox *FontGfxBox = nullptr;
    QComboBox *FontGfxPlace = nullptr;
    QLineEdit *FontGfxBase = nullptr;
    QComboBox *FontGfxPointer = nullptr;
    QLineEdit *FontGfxGlyphs = nullptr;
    QLineEdit *FontGfxBitmaps = nullptr;
    QLineEdit *FontGfxFirst = nullptr;
    QLineEdit *FontGfxLast = nullptr;
    QLineEdit *FontGfxYAdvance = nullptr;
    QGroupBox *FontTableBox = nullptr;
    QLineEdit *FontTableWidth = nullptr;
    QLineEdit *FontTableHeight = nullptr;
    QLineEdit *FontTableCount = nullptr;
    QLineEdit *FontTableStride = nullptr;
    QLineEdit *FontTableFirst = nullptr;
    QPushButton *FontOpen = nullptr;
    QLabel *FontState = nullptr;
    GlyphGridView *GlyphGrid = nullptr;
    QLabel *GlyphName = nullptr;
    std::array<QSpinBox *, 3> GlyphField{}; // advance, x offset, y offset
    QLabel *GlyphInGraph = nullptr;
    QLineEdit *GlyphNewCode = nullptr;
    QPushButton *GlyphAdd = nullptr;
    QPushButton *GlyphRemove = nullptr;
    QLineEdit *SampleText = nullptr;
    QLabel *SampleLine = nullptr;
    QPushButton *FontUndo = nullptr;
    QPushButton *FontRedo = nullptr;
    QPushButton *FontNew = nullptr;
    QPushButton *FontSaveInPlace = nullptr;
    QPushButton *FontSaveAs = nullptr;
    QPushButton *FontWriteInto = nullptr;
};
