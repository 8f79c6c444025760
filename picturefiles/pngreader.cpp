#include "picturefiles/pngreader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// What the callbacks share; on the heap, so that nothing with a destructor
// lives in the frame that longjmp returns to.
struct PngState {
    const QByteArray *bytes = nullptr;
    qsizetype pos = 0;
    QString failure;
    QImage image;
    std::vector<png_bytep> rows;
};

void readBytes(png_structp png, png_bytep out, png_size_t count)
{
    auto *state = static_cast<PngState *>(png_get_io_ptr(png));
    if (count > std::size_t(state->bytes->size() - state->pos))
        png_error(png, "the file ends early");
    std::memcpy(out, state->bytes->constData() + state->pos, count);
    state->pos += qsizetype(count);
}

void onError(png_structp png, png_const_charp message)
{
    auto *state = static_cast<PngState *>(png_get_error_ptr(png));
    if (state->failure.isEmpty())
        state->failure = QString::fromLatin1(message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// The reading itself, with no C++ object of its own between setjmp and the
// calls that may jump back to it.
bool decode(PngState *state, qint64 maxPixels)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, onError, onWarning);
    if (!png) {
        state->failure = QStringLiteral("libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, state, readBytes);
    // Faults libpng would pass over (a bad ancillary chunk's CRC, too little
    // image data) are faults of the file all the same.
    png_set_benign_errors(png, 0);
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (qint64(width) * qint64(height) > maxPixels) {
        state->failure = QStringLiteral("the picture is too large: %1 x %2 pixels").arg(width).arg(height);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const int colourType = png_get_color_type(png, info);
    png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    png_set_scale_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // QImage's ARGB32 is B, G, R, A in memory on little-endian machines.
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
        png_set_bgr(png);
    else
        png_set_swap_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != png_size_t(width) * 4) {
        state->failure = QStringLiteral("the pixels cannot be brought to 8-bit colour");
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    state->image = QImage(int(width), int(height), QImage::Format_ARGB32);
    if (state->image.isNull()) {
        state->failure = QStringLiteral("there is not enough memory for %1 x %2 pixels").arg(width).arg(height);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    state->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        state->rows[y] = state->image.scanLine(int(y));
    png_read_image(png, state->rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

bool LooksLikePng(const QByteArray &bytes)
{
    return bytes.startsWith("\x89PNG\r\n\x1a\n");
}

QImage ReadPng(const QByteArray &bytes, qint64 maxPixels, QString &failure)
{
    auto state = std::make_unique<PngState>();
    state->bytes = &bytes;
    if (!decode(state.get(), maxPixels)) {
        failure = QStringLiteral("the PNG file is damaged: ") + (state->failure.isEmpty() ? QStringLiteral("libpng gave no reason") : state->failure);
        return {};
    }
    return std::move(state->image);
}
