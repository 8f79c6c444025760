#include "buffertext.h"

#include "text/textmodel.h"

#include <array>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#define QUILLBIT_SSE2 1
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUILLBIT_AVX2 1
#endif
#endif

namespace {

// Classes of a character for the pair reading: 0..15 a hexadecimal digit,
// then a dropped blank, then anything else (which ends the reading).
constexpr std::uint8_t Blank = 16;
constexpr std::uint8_t Other = 17;
constexpr std::uint8_t NoCharacter = 18; // no second character (lone last one)

constexpr std::array<std::uint8_t, 128> makeAsciiClasses()
{
    std::array<std::uint8_t, 128> table{};
    for (auto &entry : table)
        entry = Other;
    for (int c = '0'; c <= '9'; ++c)
        table[c] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        table[c] = static_cast<std::uint8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c)
        table[c] = static_cast<std::uint8_t>(c - 'a' + 10);
    table[' '] = Blank;
    table['\t'] = Blank;
    table['\n'] = Blank;
    return table;
}

constexpr auto AsciiClasses = makeAsciiClasses();

bool isHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Class of the character starting at p (p < end); `units` is set to the
// UTF-16 units it takes. A surrogate pair is one character; a lone surrogate
// is one character of one unit. Nothing outside ASCII is a digit or a blank.
inline std::uint8_t classAt(const char16_t *p, const char16_t *end, int &units)
{
    const char16_t u = *p;
    if (u < 128) {
        units = 1;
        return AsciiClasses[u];
    }
    units = (isHigh(u) && p + 1 < end && isLow(p[1])) ? 2 : 1;
    return Other;
}

// The same for a Latin-1 text: one unit a character, no surrogates.
inline std::uint8_t classAt(const char *p, const char *, int &units)
{
    const auto u = static_cast<unsigned char>(*p);
    units = 1;
    return u < 128 ? AsciiClasses[u] : Other;
}

// Blanks are dropped, then hexadecimal digits are read from the first
// remaining character up to the first other one.
inline std::uint8_t combine(std::uint8_t first, std::uint8_t second)
{
    if (first == Blank) {
        first = second;
        second = NoCharacter;
    }
    if (first > 15)
        return 0;
    if (second > 15)
        return first;
    return static_cast<std::uint8_t>(first * 16 + second);
}

// Reads the pair that starts at p, at most two characters; returns the UTF-16
// units it took (0 at the end of the text).
template <typename Char>
inline int readPair(const Char *p, const Char *end, std::uint8_t &value)
{
    if (p >= end)
        return 0;
    int firstUnits = 0;
    const std::uint8_t first = classAt(p, end, firstUnits);
    if (p + firstUnits >= end) {
        value = combine(first, NoCharacter);
        return firstUnits;
    }
    int secondUnits = 0;
    const std::uint8_t second = classAt(p + firstUnits, end, secondUnits);
    value = combine(first, second);
    return firstUnits + secondUnits;
}

const char16_t *beginOf(QStringView text) { return text.utf16(); }
const char16_t *endOf(QStringView text) { return text.utf16() + text.size(); }
const char *beginOf(QLatin1StringView text) { return text.data(); }
const char *endOf(QLatin1StringView text) { return text.data() + text.size(); }

// ------------------------------------------------------------ fast paths
//
// Plain hexadecimal text (digits and both cases of A-F, nothing else) is read
// 32 characters at a time; a block with anything else in it is read by the
// exact rules above, pair by pair, and the fast reading goes on after it.
// Writing is 16 bytes at a time. SSE2 is part of every x86-64 processor.

#if QUILLBIT_SSE2
// The hex digits of the 16 nibbles in v (each 0..15).
inline __m128i hexDigits(__m128i v)
{
    const __m128i letters = _mm_cmpgt_epi8(v, _mm_set1_epi8(9));
    return _mm_add_epi8(_mm_add_epi8(v, _mm_set1_epi8('0')), _mm_and_si128(letters, _mm_set1_epi8('A' - '0' - 10)));
}

// Values of 16 characters (one byte each); ok is all ones where a character
// is a hexadecimal digit. Bytes of 0x80 and more compare as negative, so they
// are never digits.
inline __m128i hexValues(__m128i c, __m128i &ok)
{
    const __m128i lower = _mm_or_si128(c, _mm_set1_epi8(0x20));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(c, _mm_set1_epi8('9' + 1)));
    const __m128i letter
        = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
    ok = _mm_or_si128(digit, letter);
    return _mm_or_si128(_mm_and_si128(digit, _mm_sub_epi8(c, _mm_set1_epi8('0'))),
                        _mm_and_si128(letter, _mm_sub_epi8(lower, _mm_set1_epi8('a' - 10))));
}

// Bytes of 8 pairs of values (first, second) as 16-bit lanes.
inline __m128i pairBytes(__m128i values)
{
    const __m128i high = _mm_slli_epi16(_mm_and_si128(values, _mm_set1_epi16(0x00FF)), 4);
    return _mm_or_si128(high, _mm_srli_epi16(values, 8));
}

// 32 characters as 16 bytes, when all of them are hex digits.
inline bool readBlock(__m128i a, __m128i b, char *out)
{
    __m128i okA, okB;
    const __m128i va = hexValues(a, okA);
    const __m128i vb = hexValues(b, okB);
    if (_mm_movemask_epi8(_mm_and_si128(okA, okB)) != 0xFFFF)
        return false;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(pairBytes(va), pairBytes(vb)));
    return true;
}

inline bool readBlock(const char *p, char *out)
{
    return readBlock(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)),
                     _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16)), out);
}

inline bool readBlock(const char16_t *p, char *out)
{
    // Units above 0xFF saturate to 0xFF, units of 0x8000 and more to 0: both
    // are no digits, so such a block takes the exact path.
    const auto *q = reinterpret_cast<const __m128i *>(p);
    return readBlock(_mm_packus_epi16(_mm_loadu_si128(q), _mm_loadu_si128(q + 1)),
                     _mm_packus_epi16(_mm_loadu_si128(q + 2), _mm_loadu_si128(q + 3)), out);
}
#endif

#if QUILLBIT_AVX2
// Twice the width where the processor has AVX2 (checked once at run time):
// the same steps on 32 lanes. Packing works within each 128-bit half, so
// the halves are put back in order after it.
const bool HasAvx2 = __builtin_cpu_supports("avx2");

#define QUILLBIT_TARGET_AVX2 __attribute__((target("avx2")))

QUILLBIT_TARGET_AVX2 inline __m256i hexValues(__m256i c, __m256i &ok)
{
    const __m256i lower = _mm256_or_si256(c, _mm256_set1_epi8(0x20));
    const __m256i digit = _mm256_and_si256(_mm256_cmpgt_epi8(c, _mm256_set1_epi8('0' - 1)),
                                           _mm256_cmpgt_epi8(_mm256_set1_epi8('9' + 1), c));
    const __m256i letter = _mm256_and_si256(_mm256_cmpgt_epi8(lower, _mm256_set1_epi8('a' - 1)),
                                            _mm256_cmpgt_epi8(_mm256_set1_epi8('f' + 1), lower));
    ok = _mm256_or_si256(digit, letter);
    return _mm256_or_si256(_mm256_and_si256(digit, _mm256_sub_epi8(c, _mm256_set1_epi8('0'))),
                           _mm256_and_si256(letter, _mm256_sub_epi8(lower, _mm256_set1_epi8('a' - 10))));
}

QUILLBIT_TARGET_AVX2 inline __m256i hexDigits(__m256i v)
{
    const __m256i letters = _mm256_cmpgt_epi8(v, _mm256_set1_epi8(9));
    return _mm256_add_epi8(_mm256_add_epi8(v, _mm256_set1_epi8('0')),
                           _mm256_and_si256(letters, _mm256_set1_epi8('A' - '0' - 10)));
}

QUILLBIT_TARGET_AVX2 inline __m256i pairBytes(__m256i values)
{
    const __m256i high = _mm256_slli_epi16(_mm256_and_si256(values, _mm256_set1_epi16(0x00FF)), 4);
    return _mm256_or_si256(high, _mm256_srli_epi16(values, 8));
}

QUILLBIT_TARGET_AVX2 inline __m256i inOrder(__m256i packed)
{
    return _mm256_permute4x64_epi64(packed, 0xD8);
}

QUILLBIT_TARGET_AVX2 inline __m256i load256(const void *p)
{
    return _mm256_loadu_si256(static_cast<const __m256i *>(p));
}

// 64 characters as 32 bytes, when all of them are hex digits.
QUILLBIT_TARGET_AVX2 inline bool readBlock64(__m256i a, __m256i b, char *out)
{
    __m256i okA, okB;
    const __m256i va = hexValues(a, okA);
    const __m256i vb = hexValues(b, okB);
    if (_mm256_movemask_epi8(_mm256_and_si256(okA, okB)) != -1)
        return false;
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), inOrder(_mm256_packus_epi16(pairBytes(va), pairBytes(vb))));
    return true;
}

QUILLBIT_TARGET_AVX2 inline bool readBlock64(const char *p, char *out)
{
    return readBlock64(load256(p), load256(p + 32), out);
}

QUILLBIT_TARGET_AVX2 inline bool readBlock64(const char16_t *p, char *out)
{
    return readBlock64(inOrder(_mm256_packus_epi16(load256(p), load256(p + 16))),
                       inOrder(_mm256_packus_epi16(load256(p + 32), load256(p + 48))), out);
}

// Reads whole blocks of plain hex from p on; stops before the first block
// with anything else in it or when fewer than 64 units are left. Returns the
// units read (twice the bytes written).
template <typename Char>
QUILLBIT_TARGET_AVX2 qsizetype readPlain(const Char *p, const Char *end, char *out)
{
    const Char *const start = p;
    while (end - p >= 64 && readBlock64(p, out)) {
        p += 64;
        out += 32;
    }
    return p - start;
}

// Digits of 32 bytes at a time, one byte a digit; returns the bytes done.
// Every block is read before its digits are written (see writeText).
QUILLBIT_TARGET_AVX2 qsizetype writePlain(const unsigned char *in, qsizetype n, char *out)
{
    qsizetype i = 0;
    for (; n - i >= 32; i += 32) {
        const __m256i b = load256(in + i);
        const __m256i nibble = _mm256_set1_epi8(0x0F);
        const __m256i high = hexDigits(_mm256_and_si256(_mm256_srli_epi16(b, 4), nibble));
        const __m256i low = hexDigits(_mm256_and_si256(b, nibble));
        const __m256i first = _mm256_unpacklo_epi8(high, low);  // bytes 0-7 | 16-23
        const __m256i second = _mm256_unpackhi_epi8(high, low); // bytes 8-15 | 24-31
        auto *o = reinterpret_cast<__m256i *>(out + 2 * i);
        _mm256_storeu_si256(o, _mm256_permute2x128_si256(first, second, 0x20));
        _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(first, second, 0x31));
    }
    return i;
}
#endif

template <typename Char>
char *readText(const Char *p, const Char *end, char *out)
{
    std::uint8_t value = 0;
#if QUILLBIT_SSE2
    while (end - p >= 32) {
#if QUILLBIT_AVX2
        if (HasAvx2) {
            const qsizetype units = readPlain(p, end, out);
            p += units;
            out += units / 2;
            if (end - p < 32)
                break;
        }
#endif
        if (readBlock(p, out)) {
            p += 32;
            out += 16;
            continue;
        }
        // Pairs with surrogates take more than two units: the text may end
        // before the 16th.
        for (int k = 0; k < 16; ++k) {
            const int units = readPair(p, end, value);
            if (units == 0)
                break;
            p += units;
            *out++ = static_cast<char>(value);
        }
    }
#endif
    while (const int units = readPair(p, end, value)) {
        p += units;
        *out++ = static_cast<char>(value);
    }
    return out;
}

template <typename Char>
QByteArray readText(const Char *p, const Char *end)
{
    // At most one byte per two units, rounded up; trimmed afterwards when
    // surrogate pairs made characters fewer than units.
    QByteArray bytes((end - p + 1) / 2, Qt::Uninitialized);
    const char *last = readText(p, end, bytes.data());
    bytes.truncate(last - bytes.constData());
    return bytes;
}

// Writes 2n digits for n bytes. `out` may overlap the bytes when it lies
// n bytes before them: every block is read before its digits are written.
template <typename Char>
void writeText(const unsigned char *in, qsizetype n, Char *out)
{
    static constexpr char HexDigits[] = "0123456789ABCDEF";
    qsizetype i = 0;
#if QUILLBIT_AVX2
    if constexpr (sizeof(Char) == 1)
        if (HasAvx2)
            i = writePlain(in, n, out);
#endif
#if QUILLBIT_SSE2
    for (; n - i >= 16; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        const __m128i high = hexDigits(_mm_and_si128(_mm_srli_epi16(b, 4), _mm_set1_epi8(0x0F)));
        const __m128i low = hexDigits(_mm_and_si128(b, _mm_set1_epi8(0x0F)));
        const __m128i first = _mm_unpacklo_epi8(high, low);
        const __m128i second = _mm_unpackhi_epi8(high, low);
        auto *o = reinterpret_cast<__m128i *>(out + 2 * i);
        if constexpr (sizeof(Char) == 1) {
            _mm_storeu_si128(o, first);
            _mm_storeu_si128(o + 1, second);
        } else {
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(o, _mm_unpacklo_epi8(first, zero));
            _mm_storeu_si128(o + 1, _mm_unpackhi_epi8(first, zero));
            _mm_storeu_si128(o + 2, _mm_unpacklo_epi8(second, zero));
            _mm_storeu_si128(o + 3, _mm_unpackhi_epi8(second, zero));
        }
    }
#endif
    for (; i < n; ++i) {
        const unsigned char b = in[i];
        out[2 * i] = Char(HexDigits[b >> 4]);
        out[2 * i + 1] = Char(HexDigits[b & 0xF]);
    }
}

} // namespace

std::uint8_t PairValue(QStringView pair)
{
    // Same reading as the buffer's, but a caller may hand more than two
    // characters; only two digits are ever read, so the result stays a byte.
    const char16_t *p = beginOf(pair);
    const char16_t *const end = endOf(pair);
    int digits = 0;
    std::uint8_t value = 0;
    while (p < end && digits < 2) {
        int units = 0;
        const std::uint8_t cls = classAt(p, end, units);
        p += units;
        if (cls == Blank)
            continue;
        if (cls > 15)
            break;
        value = static_cast<std::uint8_t>(value * 16 + cls);
        ++digits;
    }
    return value;
}

QString BytesToBufferText(QByteArrayView bytes)
{
    QString text(bytes.size() * 2, Qt::Uninitialized);
    writeText(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), reinterpret_cast<char16_t *>(text.data()));
    return text;
}

void WriteBufferText(QByteArrayView bytes, char *out)
{
    writeText(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), out);
}

Latin1Text BytesToLatin1BufferText(QByteArrayView bytes)
{
    Latin1Text text(2 * bytes.size());
    WriteBufferText(bytes, text.data());
    return text;
}

void ExpandToBufferText(char *room, qsizetype count)
{
    writeText(reinterpret_cast<const unsigned char *>(room + count), count, room);
}

void ExpandBytesToBufferText(char *data, qsizetype count)
{
    // From the end backward: the digits of byte i land at 2i and 2i + 1,
    // at or after i, and every block is read before its digits are written.
    static constexpr char Digits[] = "0123456789ABCDEF";
    qsizetype i = count;
#if QUILLBIT_SSE2
    for (; i >= 16; i -= 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i - 16));
        const __m128i high = hexDigits(_mm_and_si128(_mm_srli_epi16(b, 4), _mm_set1_epi8(0x0F)));
        const __m128i low = hexDigits(_mm_and_si128(b, _mm_set1_epi8(0x0F)));
        auto *o = reinterpret_cast<__m128i *>(data + 2 * (i - 16));
        _mm_storeu_si128(o, _mm_unpacklo_epi8(high, low));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi8(high, low));
    }
#endif
    for (; i > 0; --i) {
        const auto b = static_cast<unsigned char>(data[i - 1]);
        data[2 * i - 2] = Digits[b >> 4];
        data[2 * i - 1] = Digits[b & 0xF];
    }
}

QByteArray BufferTextToBytes(QStringView text)
{
    return readText(beginOf(text), endOf(text));
}

QByteArray BufferTextToBytes(QLatin1StringView text)
{
    return readText(beginOf(text), endOf(text));
}

QByteArray BufferTextToBytes(const TextModel &text)
{
    return text.visit([](auto view) { return BufferTextToBytes(view); });
}

qsizetype BufferTextToBytes(QStringView text, char *out)
{
    return readText(beginOf(text), endOf(text), out) - out;
}

qsizetype BufferTextToBytes(QLatin1StringView text, char *out)
{
    return readText(beginOf(text), endOf(text), out) - out;
}

qsizetype CharacterCount(QStringView text)
{
    const char16_t *p = beginOf(text);
    const char16_t *const end = endOf(text);
    qsizetype count = 0;
    while (p < end) {
        p += (isHigh(*p) && p + 1 < end && isLow(p[1])) ? 2 : 1;
        ++count;
    }
    return count;
}

bool PairReader::next(std::uint8_t &value)
{
    const int units = wide_ ? readPair(wide_ + pos_, wide_ + size_, value) : readPair(narrow_ + pos_, narrow_ + size_, value);
    pos_ += units;
    return units != 0;
}
