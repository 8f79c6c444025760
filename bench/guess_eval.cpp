// How often the layout guess names the right layout and width: pictures
// (text in a real font, logo shapes) and glyph tables drawn here, stored in
// each layout, planted in noise, zeros and program code; the guess is asked
// about the range from the picture's first byte to its last.
// Prints a line per case that missed the top place, then the counts.
// Usage: guess_eval [-v]
#include "graph/layoutcodec.h"
#include "graph/layoutguess.h"
#include "support/drawn.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

namespace {

// Below grey 128 the bit is set, so black text and shapes become set bits and the white fill stays
// clear.
BitPicture toBits(const QImage &image)
{
    BitPicture bits(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            bits.set(x, y, qGray(image.pixel(x, y)) < 128);
    return bits;
}

// Text and shapes as a display's status screen or a splash logo has them.
BitPicture screen(int width, int height, const QString &text, int seed)
{
    // The top half holds the text and the bottom half holds the drawn shapes. For 128 x 64, the
    // font is 16 pixels and the text box is 124 x 32.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Antialiasing is off so that every drawn pixel is plainly black or white before the
    // threshold.
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(7, height / 4));
    font.setStyleStrategy(QFont::NoAntialias);
    // An odd seed gives bold, so bold and regular text alternate from case to case.
    font.setBold(seed % 2);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(2, 1, width - 4, height / 2), Qt::AlignLeft | Qt::AlignVCenter, text);
    // A logo-like shape and a bar below the text.
    const BitPicture shapes = DrawnPicture(width, height / 2, quint32(seed));
    painter.end();
    // The shapes are OR-ed in after the threshold, so they can set pixels but never clear one.
    BitPicture bits = toBits(image);
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width; ++x)
            if (shapes.at(x, y))
                bits.set(x, height / 2 + y, true);
    return bits;
}

// A font's glyphs drawn from the printable ASCII characters.
std::vector<BitPicture> fontGlyphs(int width, int height, int count, int first)
{
    std::vector<BitPicture> glyphs;
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    // One pixel less than the cell height. Drawn at the cell's bottom centre, each glyph gets its
    // own cell.
    font.setPixelSize(height - 1);
    font.setStyleStrategy(QFont::NoAntialias);
    for (int i = 0; i < count; ++i) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, width, height), Qt::AlignHCenter | Qt::AlignBottom, QString(QChar(first + i)));
        painter.end();
        glyphs.push_back(toBits(image));
    }
    return glyphs;
}

struct Tally {
    // A case counted in first is also counted in topThree.
    int cases = 0, first = 0, topThree = 0;
};

const char *kindName(Surroundings kind)
{
    return kind == Surroundings::Noise ? "noise" : kind == Surroundings::Zeros ? "zeros" : "code";
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the application is made, so that fonts and painting work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bool verbose = argc > 1 && QByteArray(argv[1]) == "-v";

    struct PictureCase {
        const char *layout;
        int width, height;
        const char *text;
    };
    // Each case runs in all three surroundings: 22 cases make 66 runs.
    const PictureCase pictures[] = {
        {"pages", 128, 64, "Ready"},          {"pages", 84, 48, "12:45"},        {"pages", 128, 32, "Menu"},
        {"pages-msb", 96, 64, "Temp"},        {"pages-msb", 128, 64, "Hello"},   {"rows", 128, 64, "Print"},
        {"rows", 96, 96, "Logo"},             {"rows", 200, 64, "Status OK"},    {"rows-lsb", 128, 64, "Volts"},
        {"rows-lsb", 64, 48, "Go"},           {"columns", 64, 32, "Hi"},         {"columns", 128, 16, "Line"},
        {"st7920", 128, 64, "Marlin"},        {"rows,word=4le", 128, 64, "Frame"}, {"rows,word=2le", 160, 48, "Word"},
        {"sharp-memory", 144, 168, "Watch"},  {"sharp-memory", 96, 96, "Sharp"}, {"packed", 45, 30, "Ab"},
        {"packed", 100, 40, "Bits"},          {"t6963-6", 120, 64, "T6963"},     {"hd44780", 40, 16, "Cg"},
        {"sh1106", 128, 64, "SH1106"},
    };
    Tally pictureTally;
    // Advanced on every run and carried on into the glyph tables, so no two runs share a picture
    // or surroundings.
    int seed = 1;
    for (const PictureCase &c : pictures)
        for (const Surroundings kind : {Surroundings::Noise, Surroundings::Zeros, Surroundings::Code}) {
            const LayoutDescription d = *ParseLayoutDescription(QString::fromLatin1(c.layout)).description;
            const BitPicture picture = screen(c.width, c.height, QString::fromLatin1(c.text), seed++);
            const std::int64_t count = DescribedByteCount(d, c.width, c.height);
            // The surroundings are 4096 bytes longer than the picture, so an offset of 1000 to
            // 1016 keeps it wholly inside them.
            QByteArray dump = SurroundingBytes(kind, qsizetype(count) + 4096, quint32(seed));
            const qsizetype at = 1000 + seed % 17;
            // The bytes already at the picture's place are what BitsToDescribedBytes starts from.
            QByteArray bytes = dump.mid(at, qsizetype(count));
            if (d.bits < 8)
                bytes.fill('\0'); // firmware keeps the unused high bits clear
            if (QByteArray(c.layout) == "sharp-memory") {
                // As the display wants them: each line's address byte (from 1) and a zero trailer.
                const qsizetype line = qsizetype(count) / c.height;
                // Each line's bytes are count / height long. The first byte of each gets its
                // number from 1 and the last is zeroed.
                for (int y = 0; y < c.height; ++y) {
                    bytes[y * line] = char(y + 1);
                    bytes[y * line + line - 1] = 0;
                }
            }
            bytes = BitsToDescribedBytes(bytes, d, picture);
            dump.replace(at, bytes.size(), bytes);
            // Only the planted range is given, so this measures naming the layout and width, not
            // finding the picture.
            const std::vector<LayoutGuess> guesses = GuessLayouts(QByteArrayView(dump).sliced(at, qsizetype(count)));
            // Stays -1 when no guess matches, and is printed as place 0. Otherwise places are
            // printed from 1.
            int place = -1;
            for (std::size_t i = 0; i < guesses.size(); ++i)
                if (guesses[i].layout == d && guesses[i].width == c.width) {
                    place = int(i);
                    break;
                }
            ++pictureTally.cases;
            pictureTally.first += place == 0;
            pictureTally.topThree += place >= 0 && place < 3;
            // Misses always print with the top three guesses and their scores; -v prints the hits
            // as well.
            if (place != 0 || verbose) {
                std::printf("picture %-14s %3d x %-3d in %-5s: place %d;", c.layout, c.width, c.height, kindName(kind),
                            place + 1);
                for (std::size_t i = 0; i < guesses.size() && i < 3; ++i)
                    std::printf("  %s %d %.3f", qPrintable(LayoutDescriptionText(guesses[i].layout)), guesses[i].width,
                                guesses[i].score);
                std::printf("\n");
            }
        }

    struct GlyphCase {
        const char *layout;
        int width, height;
    };
    const GlyphCase tables[] = {
        {"pages", 5, 8},  {"pages", 6, 8},   {"pages", 8, 8},      {"pages", 8, 16},   {"pages-msb", 8, 8},
        {"rows", 8, 8},   {"rows", 8, 16},   {"rows", 8, 12},      {"rows", 16, 16},   {"rows-lsb", 8, 8},
        {"rows-lsb", 8, 14}, {"columns", 12, 16}, {"columns", 16, 24}, {"hd44780", 5, 8},
    };
    Tally glyphTally;
    for (const GlyphCase &c : tables)
        for (const Surroundings kind : {Surroundings::Noise, Surroundings::Zeros, Surroundings::Code}) {
            const LayoutDescription d = *ParseLayoutDescription(QString::fromLatin1(c.layout)).description;
            // Code points 32 to 126: the 95 printable ASCII characters, one glyph each.
            const std::vector<BitPicture> glyphs = fontGlyphs(c.width, c.height, 95, 32);
            const std::int64_t glyphBytes = DescribedByteCount(d, c.width, c.height);
            // The glyphs lie back to back, each taking one glyph's byte count. That count is also
            // the stride the guess must name.
            const qsizetype span = qsizetype(glyphBytes * std::int64_t(glyphs.size()));
            QByteArray dump = SurroundingBytes(kind, span + 4096, quint32(seed++));
            const qsizetype at = 2000 + seed % 13;
            // The whole table's range is zeroed first, as the picture cases clear their bytes.
            if (d.bits < 8)
                dump.replace(at, span, QByteArray(span, '\0')); // the unused high bits clear
            for (std::size_t i = 0; i < glyphs.size(); ++i) {
                // Glyph i starts glyphBytes × i bytes after the table's start and is written over
                // the bytes already there.
                const qsizetype start = at + qsizetype(i) * qsizetype(glyphBytes);
                dump.replace(start, qsizetype(glyphBytes),
                             BitsToDescribedBytes(dump.mid(start, qsizetype(glyphBytes)), d, glyphs[i]));
            }
            const std::vector<GlyphGuess> guesses = GuessGlyphTables(QByteArrayView(dump).sliced(at, span));
            int place = -1;
            for (std::size_t i = 0; i < guesses.size(); ++i) {
                // Bands of one byte are the same pixels in pages and columns.
                const GlyphGuess &g = guesses[i];
                const bool sameLayout = g.layout == d;
                // A match needs the layout, the glyph width and height, and the stride all right.
                if (sameLayout && g.width == c.width && g.height == c.height && g.stride == glyphBytes) {
                    place = int(i);
                    break;
                }
            }
            ++glyphTally.cases;
            glyphTally.first += place == 0;
            glyphTally.topThree += place >= 0 && place < 3;
            if (place != 0 || verbose) {
                std::printf("glyphs  %-10s %2d x %-2d in %-5s: place %d;", c.layout, c.width, c.height, kindName(kind),
                            place + 1);
                for (std::size_t i = 0; i < guesses.size() && i < 3; ++i)
                    std::printf("  %s %dx%d/%lld %.3f", qPrintable(LayoutDescriptionText(guesses[i].layout)),
                                guesses[i].width, guesses[i].height, (long long)guesses[i].stride, guesses[i].score);
                std::printf("\n");
            }
        }
    // Pictures are judged on layout and width; glyph tables on layout, size and stride.
    std::printf("pictures: %d cases, right layout and width first in %d, in the first three in %d\n",
                pictureTally.cases, pictureTally.first, pictureTally.topThree);
    std::printf("glyph tables: %d cases, right layout, size and stride first in %d, in the first three in %d\n",
                glyphTally.cases, glyphTally.first, glyphTally.topThree);
    return 0;
}
