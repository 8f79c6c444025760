#include "app/dumpmap.h"
#include "app/fontwindow.h"
#include "app/mainwindow.h"
#include "graph/geometry.h"
#include "graph/graphsize.h"
#include "widgets/graphcanvas.h"
#include "widgets/mapviewbase.h"

#include <QCheckBox>

void MainWindow::openFont()
{
    if (!FontsWindow) {
        FontWindowHost host;
        host.mapPointer = [this]() -> std::optional<std::int64_t> {
            if (!DumpMapWindow)
                return std::nullopt;
            const std::optional<std::int64_t> mark = DumpMapWindow->currentView()->mark();
            if (!mark || !DumpMapWindow->glyphMode() || !doc_->glyphTable())
                return mark;
            // In glyph mode the cursor is a glyph: the font starts at its first byte.
            return doc_->glyphStart() + GlyphOffset(*doc_->glyphTable(), doc_->layout(), *mark);
        };
        host.showGraph = [this] {
            // Unticked as after a picture import: the graph shows the glyph, not the buffer.
            AutoHoleBuffer->setChecked(false);
            RedrawGraph();
        };
        host.showBaseline = [this](std::optional<long long> row) { Graf->setBaseline(row); };
        host.fileSystem = [this]() -> const FileSystemOps & { return *fileSystem_; };
        FontsWindow = new FontWindow(doc_, Dia, std::move(host), this);
        FontsWindow->setAttribute(Qt::WA_DeleteOnClose);
        FontsWindow->show();
        FontsWindow->placeBeside(this);
    }
    FontsWindow->show();
    FontsWindow->raise();
    FontsWindow->activateWindow();
}

FontWindow *MainWindow::fontWindow() const
{
    return FontsWindow;
}
