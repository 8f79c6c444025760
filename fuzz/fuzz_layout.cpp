// Layout descriptions from any text:
// - reading never fails silently: a text is read, or its error names a part;
// - the canonical text of what is read reads back as the same description;
// - a small picture in it, with sides from the input, encodes over bytes
//   from the input and decodes back to itself, touching no byte past those
//   the layout counts.
#include "fuzzcheck.h"
#include "graph/layoutcodec.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const int width = 1 + data[0] % 40;
    const int height = 1 + data[1] % 40;
    const QString text = fuzzText(data[2], data + 3, size - 3);
    const LayoutParse parse = ParseLayoutDescription(text);
    if (!parse.description) {
        FUZZ_CHECK(!parse.error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(parse.error.isEmpty());
    const LayoutDescription &d = *parse.description;
    const QString canonical = LayoutDescriptionText(d);
    FUZZ_CHECK(ParseLayoutDescription(canonical).description == d);

    const LayoutPlan plan(d, width, height);
    FUZZ_CHECK(plan.isValid());
    if (plan.byteCount() > (1 << 22))
        return 0; // a memory of megabytes says nothing more than a small one
    BitPicture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.set(x, y, (data[(x + 3 * y) % size] >> ((x + y) % 8)) & 1);
    QByteArray bytes(qsizetype(plan.byteCount()) + 8, '\x5a');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(data[std::size_t(i) % size]);
    const QByteArray before = bytes;
    plan.encode(picture, reinterpret_cast<std::uint8_t *>(bytes.data()), plan.byteCount());
    FUZZ_CHECK(bytes.right(8) == before.right(8));
    FUZZ_CHECK(plan.decode(reinterpret_cast<const std::uint8_t *>(bytes.constData()), plan.byteCount()) == picture);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const BitPlace at = plan.bitOf(x, y);
            FUZZ_CHECK(at.byte >= 0 && at.byte < plan.byteCount());
            FUZZ_CHECK((((std::uint8_t(bytes[qsizetype(at.byte)]) >> at.bit) & 1) != 0) == (picture.at(x, y) != d.invert));
        }
    return 0;
}
