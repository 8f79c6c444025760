#pragma once
// Where each byte of a dump file sits in the map: bands of `width` bytes
// each (how a band's bytes become pixels is its MapShape's business). The
// phase says at which offsets bands begin (offsets equal to the phase modulo
// the width), so a picture that does not start on a multiple of the width
// still lines up. All positions are 64-bit: a dump may hold more bands than
// an int counts.

#include <QString>

#include <cstdint>
#include <optional>

struct MapCell {
    std::int64_t band = 0;
    int column = 0; // the byte's place in its band
};

class MapGeometry {
public:
    static constexpr int MaxWidth = 1 << 20;

    MapGeometry() = default;
    // Width is held to 1..MaxWidth, the phase taken modulo the width.
    MapGeometry(std::int64_t fileSize, int width, int phase);

    std::int64_t fileSize() const { return size_; }
    int width() const { return width_; }
    int phase() const { return phase_; }

    // Bands needed to show every byte; 0 for an empty file.
    std::int64_t bandCount() const;
    // The cell of a byte offset (any offset, also outside the file).
    MapCell cellOf(std::int64_t offset) const;
    // The offset shown at a cell; it may lie outside the file.
    std::int64_t offsetAt(std::int64_t band, int column) const;
    // The offset of a band's column 0 (negative for the lead-in band).
    std::int64_t bandStart(std::int64_t band) const { return offsetAt(band, 0); }
    // The top band that shows the last band at the bottom of `visibleBands`.
    std::int64_t lastTop(std::int64_t visibleBands) const;

private:
    std::int64_t size_ = 0;
    int width_ = 1;
    int phase_ = 0;
    int lead_ = 0; // columns before offset 0 in band 0
};

// A scroll bar holds an int; a band position may not fit. Positions up to
// ScrollUnits map one to one; beyond that the range is scaled, first and last
// band mapping to the ends.
inline constexpr int ScrollUnits = 1 << 30;
int ScrollValueOfBand(std::int64_t band, std::int64_t lastTop);
int ScrollMaximum(std::int64_t lastTop);
std::int64_t BandOfScrollValue(int value, std::int64_t lastTop);

// The text that the offset fields read back as exactly this offset in the
// given writing; none when the writing has no such text (hexadecimal fields
// read eight digits with the top bit set as a negative number).
std::optional<QString> OffsetFieldText(std::int64_t offset, bool hex);

// An offset typed into the map's "go to" field: hexadecimal digits while the
// fields are hexadecimal, decimal ones otherwise, blanks around allowed.
std::optional<std::int64_t> ParseMapOffset(const QString &text, bool hex);
