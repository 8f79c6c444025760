#include "graph/layoutguess.h"

#include "graph/layoutcodec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

namespace {

// Neighbour changes of a picture: across (x, x + 1) and down (y, y + 1).
struct Changes {
    std::int64_t across = 0, acrossPairs = 0, down = 0, downPairs = 0, ink = 0, pixels = 0;
    std::int64_t odd = 0, blocks = 0; // 2 x 2 blocks with an odd number of ink pixels

    void add(const BitPicture &p)
    {
        const int w = p.width();
        const int h = p.height();
        const int rb = int(p.rowBytes());
        for (int y = 0; y < h; ++y) {
            const std::uint8_t *row = p.row(y);
            const std::uint8_t *below = y + 1 < h ? p.row(y + 1) : nullptr;
            for (int j = 0; j < rb; ++j) {
                const unsigned b = row[j];
                const unsigned next = j + 1 < rb ? row[j + 1] : 0u;
                // Bit of pixel x set when x and x + 1 differ, for x < w - 1.
                const int valid = std::clamp(w - 1 - 8 * j, 0, 8);
                const unsigned mask = (0xFF00u >> valid) & 0xFFu;
                across += std::popcount((b ^ ((b << 1 | next >> 7) & 0xFFu)) & mask);
                ink += std::popcount(b);
                if (below) {
                    // A block is odd where the rows' difference changes from x to x + 1:
                    // only at a shape's corners in a picture, at half the blocks in noise.
                    const unsigned v = b ^ below[j];
                    const unsigned nextV = j + 1 < rb ? (next ^ below[j + 1]) : 0u;
                    down += std::popcount(v);
                    odd += std::popcount((v ^ ((v << 1 | nextV >> 7) & 0xFFu)) & mask);
                }
            }
        }
        blocks += std::int64_t(std::max(0, h - 1)) * std::max(0, w - 1);
        acrossPairs += std::int64_t(h) * (w - 1);
        downPairs += std::int64_t(h - 1) * w;
        pixels += std::int64_t(w) * h;
    }

    double likeness() const
    {
        if (pixels == 0)
            return 0;
        const double p = double(ink) / double(pixels);
        const double noise = 2 * p * (1 - p); // chance two independent pixels differ
        if (noise < 0.02)
            return 0; // blank, or nearly: anything is smooth
        double rate = 0;
        int parts = 0;
        if (acrossPairs > 0) {
            rate += double(across) / double(acrossPairs);
            ++parts;
        }
        if (downPairs > 0) {
            rate += double(down) / double(downPairs);
            ++parts;
        }
        if (parts == 0)
            return 0;
        const double changes = std::max(0.0, 1 - rate / parts / noise);
        if (blocks == 0)
            return changes;
        // Odd blocks tell a right layout from a sheared or scrambled one far
        // better than changes do: a straight edge seen through a wrong width
        // or bit order becomes a staircase.
        const double q = 1 - 2 * p;
        const double noiseOdd = (1 - q * q * q * q) / 2;
        const double corners = std::max(0.0, 1 - double(odd) / double(blocks) / noiseOdd);
        return (changes + 3 * corners) / 4;
    }
};

// A bit stream as 64-bit words, its first bit the top bit of word 0.
struct Bits {
    std::vector<std::uint64_t> words;
    std::int64_t size = 0;

    Bits(const std::uint8_t *bytes, std::int64_t bits) : words(std::size_t(bits / 64 + 2), 0), size(bits)
    {
        const std::int64_t n = (bits + 7) / 8;
        for (std::int64_t i = 0; i < n; ++i)
            words[std::size_t(i / 8)] |= std::uint64_t(bytes[i]) << (56 - 8 * (i % 8));
    }
    explicit Bits(std::int64_t bits) : words(std::size_t(bits / 64 + 2), 0), size(bits) {}
    void set(std::int64_t i) { words[std::size_t(i / 64)] |= std::uint64_t(1) << (63 - i % 64); }
};

// Places i where bit i of a differs from bit i + shift of b, i + shift < size.
std::int64_t crossChanges(const Bits &a, const Bits &b, std::int64_t shift)
{
    const std::int64_t pairs = a.size - shift;
    if (pairs <= 0)
        return 0;
    const std::size_t q = std::size_t(shift / 64);
    const int r = int(shift % 64);
    const std::size_t whole = std::size_t(pairs / 64);
    std::int64_t count = 0;
    auto shifted = [&](std::size_t i) {
        const std::uint64_t hi = b.words[q + i];
        const std::uint64_t lo = q + i + 1 < b.words.size() ? b.words[q + i + 1] : 0;
        return r ? (hi << r | lo >> (64 - r)) : hi;
    };
    for (std::size_t i = 0; i < whole; ++i)
        count += std::popcount(a.words[i] ^ shifted(i));
    if (const int tail = int(pairs % 64))
        count += std::popcount((a.words[whole] ^ shifted(whole)) & ~(~std::uint64_t(0) >> tail));
    return count;
}

LayoutDescription describedAs(const char *text)
{
    return ParseLayoutDescription(QString::fromLatin1(text)).description.value_or(LayoutDescription{});
}

// The tallest picture of a width the bytes hold whole.
int heightThatFits(const LayoutDescription &d, int width, std::int64_t length)
{
    std::int64_t low = 0, high = std::min<std::int64_t>(length * 8 + 1, 1 << 24);
    while (low + 1 < high) {
        const std::int64_t mid = (low + high) / 2;
        const std::int64_t bytes = DescribedByteCount(d, width, mid);
        (bytes > 0 && bytes <= length ? low : high) = mid;
    }
    return int(low);
}

struct Candidate {
    LayoutDescription layout;
    int width = 0;
    double rate = 0; // of the quick look; lower is better
    int height = 0;  // rows it was looked at with; 0: as many as the range fills
};

// How many low bits of a byte the bytes use: 5 when none sets bit 5 or above.
int highestBitUsed(const std::uint8_t *bytes, std::int64_t length)
{
    int used = 0;
    for (std::int64_t i = 0; i < length && used < 8; ++i)
        used = std::max(used, int(std::bit_width(unsigned(bytes[i]))));
    return used;
}

// The `keep` lowest rates.
void keepBest(std::vector<Candidate> &all, std::size_t keep)
{
    std::stable_sort(all.begin(), all.end(), [](const Candidate &a, const Candidate &b) { return a.rate < b.rate; });
    if (all.size() > keep)
        all.resize(keep);
}

// The range as one layout's stream of pixel slots.
std::vector<std::uint8_t> streamOf(const LayoutDescription &d, const std::uint8_t *bytes, std::int64_t length,
                                   int width, std::int64_t height)
{
    return LayoutPlan(d, width, height).normalized(bytes, length);
}

// What displays are like, to part readings of the same bits that are all
// smooth: a picture transposed, cut into strips or laid side by side by a
// wrong layout keeps its neighbours. Screens are rarely beyond 4:1 or 1:2,
// and more often wide than tall. (The weights were set on the planted
// pictures of bench/guess_eval.)
double displayPrior(int width, int height)
{
    const double aspect = std::log2(double(width) / double(height));
    // Beyond 4:1 or 1:2 a reading loses a little for each doubling; a wide
    // picture gains a little over its tall transposition.
    // At most three doublings count: a range may hold far more columns or
    // rows than one picture, and a very long strip can still be one.
    const double beyond = aspect > 2 ? aspect - 2 : aspect < -1 ? -1 - aspect : 0;
    double prior = -0.05 * std::min(beyond, 3.0);
    if (width > height)
        prior += 0.01;
    return prior;
}

// Widths of common panels, looked at in pages whatever the band seams say:
// a picture of few bands has too few seams to find its width by.
constexpr int PanelWidths[] = {64, 72, 84, 96, 102, 122, 128, 132, 160, 192, 200, 240, 256, 320};

constexpr int MinSide = 8;
constexpr int MaxRowsWidth = 2048;

} // namespace

double PictureLikeness(const BitPicture &picture)
{
    Changes c;
    c.add(picture);
    return c.likeness();
}

std::vector<LayoutGuess> GuessLayouts(QByteArrayView range, int most)
{
    range = range.first(std::min<qsizetype>(range.size(), MaxGuessBytes));
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(range.data());
    const std::int64_t length = range.size();
    std::vector<Candidate> shortlist;
    if (length < 8)
        return {};

    // Layouts that leave bits unused, or put bytes between rows, are only
    // proposed where the bytes show it: unused high bits all clear, address
    // bytes counting up the lines.
    const int highBits = highestBitUsed(bytes, length);
    auto sharpLines = [&](std::int64_t line) {
        std::int64_t counting = 0, lines = length / line;
        for (std::int64_t k = 0; k + 1 < lines; ++k)
            counting += std::uint8_t(bytes[(k + 1) * line] - bytes[k * line]) == 1
                        && bytes[k * line + line - 1] == bytes[(k + 1) * line + line - 1];
        return lines > 2 && counting * 10 >= (lines - 1) * 9;
    };

    // Layouts whose rows follow one another: the width whose row stride
    // differs least from the row above.
    for (const char *text : {"rows", "rows-lsb", "rows,word=2le", "rows,word=4le", "hd44780", "t6963-6",
                             "sharp-memory", "packed", "st7920"}) {
        const LayoutDescription d = describedAs(text);
        const int perByte = d.bits;
        if (perByte < 8 && highBits > perByte)
            continue;
        const int step = d.pad == 0 ? 1 : perByte * std::max(d.wordBytes, 1);
        const std::vector<std::uint8_t> stream = streamOf(d, bytes, length, 8, length);
        const Bits bits(stream.data(), std::min<std::int64_t>(std::int64_t(stream.size()) * 8, length * perByte));
        std::vector<Candidate> family;
        const int widest = d.pad == 0 ? 1024 : MaxRowsWidth;
        for (int w = step; w <= widest; w += step) {
            // Packed rows of whole bytes are the rows layout.
            if (w < MinSide || (d.pad == 0 && w % 8 == 0))
                continue;
            const std::int64_t line = LayoutPlan(d, w, 2).lineSlots();
            if (4 * line > bits.size)
                break;
            if (d.pre > 0 && !sharpLines(line / perByte))
                continue;
            family.push_back({d, w, double(crossChanges(bits, bits, line)) / double(bits.size - line)});
        }
        keepBest(family, 3);
        shortlist.insert(shortlist.end(), family.begin(), family.end());
    }

    // Bands: the width whose band's bottom row meets the next band's top row best.
    for (const char *text : {"pages", "pages-msb"}) {
        const LayoutDescription d = describedAs(text);
        const std::vector<std::uint8_t> stream = streamOf(d, bytes, length, 8, 8 * ((length + 7) / 8));
        Bits top(length), bottom(length);
        for (std::int64_t k = 0; k < length; ++k) {
            if (stream[std::size_t(k)] & 0x80)
                top.set(k);
            if (stream[std::size_t(k)] & 0x01)
                bottom.set(k);
        }
        std::vector<Candidate> family;
        for (int w = MinSide; w <= MaxRowsWidth && 2 * std::int64_t(w) <= length; ++w)
            family.push_back({d, w, double(crossChanges(bottom, top, w)) / double(length - w)});
        keepBest(family, 4);
        for (const int w : PanelWidths)
            if (2 * std::int64_t(w) <= length
                && std::none_of(family.begin(), family.end(), [w](const Candidate &c) { return c.width == w; }))
                family.push_back({d, w, 1.0});
        shortlist.insert(shortlist.end(), family.begin(), family.end());
    }
    if (length >= 2 * 132)
        shortlist.push_back({describedAs("sh1106"), 128, 0});

    // Columns: the column height whose neighbouring columns differ least;
    // the width is as many columns as the range holds.
    {
        std::vector<Candidate> family;
        for (const char *text : {"columns", "columns,msb"}) {
            const LayoutDescription d = describedAs(text);
            const std::vector<std::uint8_t> stream = streamOf(d, bytes, length, int(length), 8);
            const Bits bits(stream.data(), length * 8);
            for (int p = 1; p <= 8 && length / p >= MinSide; ++p)
                family.push_back({d, int(std::min<std::int64_t>(length / p, 1 << 20)),
                                  double(crossChanges(bits, bits, 8 * p)) / double(bits.size - 8 * p), 8 * p});
        }
        keepBest(family, 4);
        shortlist.insert(shortlist.end(), family.begin(), family.end());
    }

    std::vector<LayoutGuess> guesses;
    for (const Candidate &c : shortlist) {
        // A column's height is what the candidate was found with: a wide
        // range holds more columns than a picture is given.
        const int height = c.height > 0 ? c.height : heightThatFits(c.layout, c.width, length);
        if (height < 4)
            continue;
        const BitPicture picture = DescribedBytesToBits(range, c.layout, c.width, height);
        const double likeness = PictureLikeness(picture);
        if (likeness > 0) // blank, or no more a picture than noise
            guesses.push_back({c.layout, c.width, height, likeness + displayPrior(c.width, height)});
    }
    std::stable_sort(guesses.begin(), guesses.end(),
                     [](const LayoutGuess &a, const LayoutGuess &b) { return a.score > b.score; });
    std::vector<LayoutGuess> best;
    for (const LayoutGuess &g : guesses) {
        if (int(best.size()) >= most)
            break;
        const bool seen = std::any_of(best.begin(), best.end(), [&](const LayoutGuess &b) {
            return b.layout == g.layout && b.width == g.width;
        });
        if (!seen)
            best.push_back(g);
    }
    return best;
}

namespace {

// How much the ink of each byte place of a stride differs from place to
// place, against how much bytes differ at all: near 1 when every glyph has
// its margins in the same places, near 0 for bytes without a period.
double strideStructure(const std::uint8_t *bytes, std::int64_t length, int stride)
{
    const std::int64_t glyphs = length / stride;
    if (glyphs < 4)
        return 0;
    std::vector<double> mean(std::size_t(stride), 0);
    double all = 0, allSquares = 0;
    for (std::int64_t i = 0; i < glyphs * stride; ++i) {
        const int ink = std::popcount(unsigned(bytes[i]));
        mean[std::size_t(i % stride)] += ink;
        all += ink;
        allSquares += double(ink) * ink;
    }
    const double n = double(glyphs * stride);
    const double overall = all / n;
    const double variance = allSquares / n - overall * overall;
    if (variance < 1e-9)
        return 0;
    double between = 0;
    for (double &m : mean) {
        m /= double(glyphs);
        between += (m - overall) * (m - overall);
    }
    // Means over few glyphs scatter by chance: that part is taken off, so
    // that a stride many glyphs long has no head start.
    return between / stride / variance - 1.0 / double(glyphs);
}

struct GlyphScore {
    double likeness = 0;
    double structure = 0;
    double upright = 0; // how much the glyphs look like upright Latin letters
};

// Within-glyph smoothness of the first glyphs, and how much the ink of each
// pixel place differs from place to place.
GlyphScore scoreGlyphs(const std::uint8_t *bytes, std::int64_t length, const LayoutDescription &d, int w, int h,
                       int stride)
{
    const LayoutPlan plan(d, w, h);
    const std::int64_t glyphBytes = plan.byteCount();
    if (!plan.isValid() || glyphBytes > stride)
        return {};
    const std::int64_t glyphs = std::min<std::int64_t>(512, (length - glyphBytes) / stride + 1);
    if (glyphs < 4)
        return {};
    Changes changes;
    std::vector<int> inkAt(std::size_t(w) * std::size_t(h), 0);
    for (std::int64_t i = 0; i < glyphs; ++i) {
        const BitPicture glyph = plan.decode(bytes + i * stride, glyphBytes);
        changes.add(glyph);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                inkAt[std::size_t(y * w + x)] += glyph.at(x, y);
    }
    const double p = double(changes.ink) / double(changes.pixels);
    double between = 0;
    for (const int ink : inkAt) {
        const double m = double(ink) / double(glyphs);
        between += (m - p) * (m - p);
    }
    const double variance = p * (1 - p);
    // Letters lean left (stems), reach higher above the middle than below
    // it (capitals and ascenders against a few descenders) and change less
    // down than across (stems again): a mirrored, flipped or transposed
    // reading is as smooth, but not as upright. The weights were set on the
    // planted fonts of bench/guess_eval.
    double ink = 0, sx = 0, sy = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double v = inkAt[std::size_t(y * w + x)];
            ink += v;
            sx += v * x;
            sy += v * y;
        }
    double upright = 0;
    if (ink > 0) {
        const double left = 0.5 - (sx / ink + 0.5) / w;
        const double low = (sy / ink + 0.5) / h - 0.5;
        const double acrossRate = changes.acrossPairs ? double(changes.across) / double(changes.acrossPairs) : 0;
        const double downRate = changes.downPairs ? double(changes.down) / double(changes.downPairs) : 0;
        upright = 0.1 * left - 0.3 * low + 0.35 * (acrossRate - downRate);
    }
    return {changes.likeness(), variance > 1e-9 ? between / double(inkAt.size()) / variance : 0, upright};
}

} // namespace

std::vector<GlyphGuess> GuessGlyphTables(QByteArrayView range, int most)
{
    range = range.first(std::min<qsizetype>(range.size(), MaxGuessBytes));
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(range.data());
    const std::int64_t length = range.size();
    if (length < 16)
        return {};

    // Strides with the most structure; a stride whose half (or third) has
    // nearly as much is that one repeated.
    std::vector<std::pair<double, int>> strides;
    for (int s = 4; s <= 64 && length / s >= 4; ++s)
        strides.push_back({strideStructure(bytes, length, s), s});
    std::stable_sort(strides.begin(), strides.end(), [](auto a, auto b) { return a.first > b.first; });
    std::vector<int> chosen;
    for (const auto &[structure, s] : strides) {
        if (chosen.size() >= 3)
            break;
        bool repeat = false;
        for (const auto &[other, t] : strides)
            if (t < s && s % t == 0 && other >= 0.85 * structure)
                repeat = true;
        if (!repeat)
            chosen.push_back(s);
    }

    const int highBits = highestBitUsed(bytes, length);
    std::vector<GlyphGuess> guesses;
    auto consider = [&](const LayoutDescription &d, int w, int h, int stride) {
        if (w < 3 || h < 5 || w > 32 || h > 64 || h > 3 * w || w > 2 * h)
            return;
        const GlyphScore score = scoreGlyphs(bytes, length, d, w, h, stride);
        if (score.likeness <= 0)
            return;
        guesses.push_back({d, w, h, stride, score.likeness + 0.5 * score.structure + score.upright});
    };
    for (const int s : chosen) {
        for (const char *text : {"pages", "pages-msb", "columns"}) {
            const LayoutDescription d = describedAs(text);
            for (int bands = 1; bands <= 4; ++bands) {
                if (s % bands)
                    continue;
                const int w = s / bands;
                // Columns of one byte are the pages' bands: the same pixels.
                if (d.base == LayoutBase::Columns && bands == 1)
                    continue;
                consider(d, w, 8 * bands, s);
            }
        }
        for (const char *text : {"rows", "rows-lsb"}) {
            const LayoutDescription d = describedAs(text);
            for (int rowBytes = 1; rowBytes <= 4; ++rowBytes) {
                if (s % rowBytes)
                    continue;
                consider(d, 8 * rowBytes, s / rowBytes, s);
            }
        }
        if (highBits <= 5)
            consider(describedAs("hd44780"), 5, s, s);
    }
    std::stable_sort(guesses.begin(), guesses.end(),
                     [](const GlyphGuess &a, const GlyphGuess &b) { return a.score > b.score; });
    if (int(guesses.size()) > most)
        guesses.resize(std::size_t(most));
    return guesses;
}
