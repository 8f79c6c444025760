// The picture list file, read at every start with a dump, on any content:
// - a reading is Read with no problems, Partial with some, or Unreadable
//   with one problem and nothing read; never Missing;
// - every picture read has a name that can be a file's, sides within the
//   listed limits, a start a JSON number holds exactly, a name no other
//   picture has, and, with the dump's size known, ends within the dump;
// - what was read, written as a list file, reads back the same with no
//   problem, unknown fields included;
// - each picture's line for `quillbit list` is one line.
//
// Input: byte 0 bit 0 set: the dump's size is known, bytes 1..6 (little
// endian); the rest is the file.
#include "fuzzcheck.h"
#include "dump/picturelist.h"

#include <QSet>

namespace {

void checkList(const PictureListReading &reading, std::optional<std::int64_t> dumpSize)
{
    using Status = PictureListReading::Status;
    FUZZ_CHECK(reading.status != Status::Missing);
    FUZZ_CHECK((reading.status == Status::Read) == reading.problems.isEmpty());
    if (reading.status == Status::Unreadable) {
        FUZZ_CHECK(reading.list.pictures.empty());
        FUZZ_CHECK(reading.problems.size() == 1);
    }
    FUZZ_CHECK(reading.keep() == (reading.status != Status::Read));
    QSet<QString> names;
    for (const NamedPicture &p : reading.list.pictures) {
        FUZZ_CHECK(!PictureNameProblem(p.name));
        FUZZ_CHECK(!names.contains(p.name));
        names.insert(p.name);
        FUZZ_CHECK(p.width >= 1 && p.width <= MaxListedSide);
        FUZZ_CHECK(p.height >= 1 && p.height <= MaxListedSide);
        FUZZ_CHECK(p.start >= 0 && p.start <= (std::int64_t(1) << 53));
        if (dumpSize)
            FUZZ_CHECK(p.start + PictureExtent(p) <= *dumpSize);
        FUZZ_CHECK(!PictureListLine(p).contains(u'\n'));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 7)
        return 0;
    std::optional<std::int64_t> dumpSize;
    if (data[0] & 1) {
        std::int64_t known = 0;
        for (int i = 6; i >= 1; --i)
            known = known << 8 | data[i];
        dumpSize = known;
    }
    const QByteArray file(reinterpret_cast<const char *>(data + 7), qsizetype(size - 7));
    const PictureListReading reading = ParsePictureList(file, dumpSize);
    checkList(reading, dumpSize);
    if (reading.status != PictureListReading::Status::Unreadable) {
        const PictureListReading back = ParsePictureList(PictureListJson(reading.list), dumpSize);
        FUZZ_CHECK(back.status == PictureListReading::Status::Read);
        FUZZ_CHECK(back.list == reading.list);
    }
    return 0;
}
