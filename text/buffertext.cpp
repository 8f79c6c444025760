#include "buffertext.h"

#include "text/textmodel.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>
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
// 32 or 64 characters at a time; a block with anything else in it is read by
// the exact rules above, pair by pair, and the fast reading goes on after it.
// Writing is 16 or 32 bytes at a time. SSE2 is part of every x86-64 processor.
//
// An output larger than the caches is written with streaming stores: they
// skip reading every line of it into the cache first, which here costs as
// much as writing it. They need 32-byte aligned addresses, so a streamed
// conversion first goes pair by pair (or byte by byte) up to one.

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

bool aligned32(const void *p) { return (reinterpret_cast<std::uintptr_t>(p) & 31) == 0; }

#if QUILLBIT_AVX2
// Twice the width where the processor has AVX2 (checked once at run time).
// Packing works within each 128-bit half, so the parts are put back in
// order with one permutation per block.
const bool HasAvx2 = __builtin_cpu_supports("avx2");

#define QUILLBIT_TARGET_AVX2 __attribute__((target("avx2")))

// How far ahead of the reading the memory is asked for: the hardware alone
// keeps too few lines on their way to reach the memory's speed.
constexpr int PrefetchBytes = 2048;

QUILLBIT_TARGET_AVX2 inline __m256i load256(const void *p)
{
    return _mm256_loadu_si256(static_cast<const __m256i *>(p));
}

template <bool Streamed>
QUILLBIT_TARGET_AVX2 inline void store256(void *p, __m256i v)
{
    if constexpr (Streamed)
        _mm256_stream_si256(static_cast<__m256i *>(p), v);
    else
        _mm256_storeu_si256(static_cast<__m256i *>(p), v);
}

// Values of 32 characters (one byte each, 0..15 where a digit). A character
// is a digit when the kinds its two nibbles allow meet: a low nibble 0-9
// allows a digit ('0'-'9' is 0x30-0x39), 1-6 a letter ('A'-'F' 0x41-0x46,
// 'a'-'f' 0x61-0x66); a high nibble of 3 asks for a digit, 4 or 6 for a
// letter, any other (also of bytes 0x80 and more) for nothing. `bad` gets
// all ones where a character is no digit.
QUILLBIT_TARGET_AVX2 inline __m256i nibbleValues(__m256i c, __m256i &bad)
{
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i low = _mm256_and_si256(c, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(c, 4), nibble);
    const __m256i lowKinds = _mm256_setr_epi8(1, 3, 3, 3, 3, 3, 3, 1, 1, 1, 0, 0, 0, 0, 0, 0, //
                                              1, 3, 3, 3, 3, 3, 3, 1, 1, 1, 0, 0, 0, 0, 0, 0);
    const __m256i highKinds = _mm256_setr_epi8(0, 0, 0, 1, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
                                               0, 0, 0, 1, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i letterOffset = _mm256_setr_epi8(0, 0, 0, 0, 9, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
                                                  0, 0, 0, 0, 9, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i kinds = _mm256_and_si256(_mm256_shuffle_epi8(lowKinds, low), _mm256_shuffle_epi8(highKinds, high));
    bad = _mm256_or_si256(bad, _mm256_cmpeq_epi8(kinds, _mm256_setzero_si256()));
    return _mm256_add_epi8(low, _mm256_shuffle_epi8(letterOffset, high));
}

// 64 characters, packed to bytes in the lane order `order` undoes, as 32
// bytes when all of them are hex digits.
template <bool Streamed>
QUILLBIT_TARGET_AVX2 inline bool readBlock64(__m256i a, __m256i b, __m256i order, char *out)
{
    __m256i bad = _mm256_setzero_si256();
    const __m256i va = nibbleValues(a, bad);
    const __m256i vb = nibbleValues(b, bad);
    if (!_mm256_testz_si256(bad, bad))
        return false;
    // first * 16 + second for every pair of neighbours.
    const __m256i weights = _mm256_set1_epi16(0x0110);
    const __m256i packed = _mm256_packus_epi16(_mm256_maddubs_epi16(va, weights), _mm256_maddubs_epi16(vb, weights));
    store256<Streamed>(out, _mm256_permutevar8x32_epi32(packed, order));
    return true;
}

template <bool Streamed>
QUILLBIT_TARGET_AVX2 inline bool readBlock64(const char *p, char *out)
{
    _mm_prefetch(p + PrefetchBytes, _MM_HINT_T0);
    // Halves of 16 characters: the pairs' bytes come as 8 from each half of
    // a and then of b.
    return readBlock64<Streamed>(load256(p), load256(p + 32), _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7), out);
}

template <bool Streamed>
QUILLBIT_TARGET_AVX2 inline bool readBlock64(const char16_t *p, char *out)
{
    _mm_prefetch(reinterpret_cast<const char *>(p) + PrefetchBytes, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char *>(p) + PrefetchBytes + 64, _MM_HINT_T0);
    // Units above 0xFF saturate to 0xFF, units of 0x8000 and more to 0: both
    // are no digits. Packing takes 8 units from each half in turn, so the
    // pairs' bytes come in runs of 4 from the two halves alternately.
    return readBlock64<Streamed>(_mm256_packus_epi16(load256(p), load256(p + 16)),
                                 _mm256_packus_epi16(load256(p + 32), load256(p + 48)),
                                 _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7), out);
}

// Reads whole blocks of plain hex from p on; stops before the first block
// with anything else in it or when fewer than 64 units are left before
// stop. Returns the units read (twice the bytes written).
template <bool Streamed, typename Char>
QUILLBIT_TARGET_AVX2 qsizetype readPlain(const Char *p, const Char *stop, char *out)
{
    const Char *const start = p;
    while (stop - p >= 64 && readBlock64<Streamed>(p, out)) {
        p += 64;
        out += 32;
    }
    return p - start;
}

// Digits of 32 bytes at a time; returns the bytes done. Every block is read
// before its digits are written (see writeText).
template <bool Streamed, typename Char>
QUILLBIT_TARGET_AVX2 qsizetype writePlain(const unsigned char *in, qsizetype n, Char *out)
{
    const __m256i digits = _mm256_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F',
                                            '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    qsizetype i = 0;
    for (; n - i >= 32; i += 32) {
        _mm_prefetch(reinterpret_cast<const char *>(in + i) + PrefetchBytes, _MM_HINT_T0);
        // Bytes 0-7 and 16-23 in the lower half, so that interleaving within
        // the halves gives the digits of bytes 0-15, then of 16-31, in order.
        const __m256i b = _mm256_permute4x64_epi64(load256(in + i), 0xD8);
        const __m256i high = _mm256_shuffle_epi8(digits, _mm256_and_si256(_mm256_srli_epi16(b, 4), nibble));
        const __m256i low = _mm256_shuffle_epi8(digits, _mm256_and_si256(b, nibble));
        const __m256i first = _mm256_unpacklo_epi8(high, low);
        const __m256i second = _mm256_unpackhi_epi8(high, low);
        Char *o = out + 2 * i;
        if constexpr (sizeof(Char) == 1) {
            store256<Streamed>(o, first);
            store256<Streamed>(o + 32, second);
        } else {
            store256<Streamed>(o, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(first)));
            store256<Streamed>(o + 16, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(first, 1)));
            store256<Streamed>(o + 32, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(second)));
            store256<Streamed>(o + 48, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(second, 1)));
        }
    }
    return i;
}
#endif

void streamedStoresDone()
{
#if QUILLBIT_SSE2
    // Streaming stores are weakly ordered: make them visible before anyone
    // (another thread, too) reads the output.
    _mm_sfence();
#endif
}

// Reads the pairs that start before stop (the last one may reach past it:
// end is the text's end) and moves p past them.
template <typename Char>
char *readText(const Char *&p, const Char *stop, const Char *end, char *out, bool streamed)
{
    std::uint8_t value = 0;
#if QUILLBIT_SSE2
    while (stop - p >= 32) {
#if QUILLBIT_AVX2
        if (HasAvx2) {
            if (streamed && !aligned32(out)) {
                for (int k = 0; k < 32 && !aligned32(out) && p < stop; ++k) {
                    p += readPair(p, end, value);
                    *out++ = static_cast<char>(value);
                }
                continue;
            }
            const qsizetype units = streamed ? readPlain<true>(p, stop, out) : readPlain<false>(p, stop, out);
            p += units;
            out += units / 2;
            if (stop - p < 32)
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
        for (int k = 0; k < 16 && p < stop; ++k) {
            p += readPair(p, end, value);
            *out++ = static_cast<char>(value);
        }
    }
#endif
    while (p < stop) {
        p += readPair(p, end, value);
        *out++ = static_cast<char>(value);
    }
    if (streamed)
        streamedStoresDone();
    return out;
}

// Runs `second` on a thread of its own (or after first, when there is none
// to have) and `first` on this one.
template <typename First, typename Second>
void runBoth(First &&first, Second &&second)
{
    std::thread helper;
    try {
        helper = std::thread(second);
    } catch (const std::system_error &) {
        first();
        second();
        return;
    }
    first();
    helper.join();
}

bool overlaps(const void *a, qsizetype aBytes, const void *b, qsizetype bBytes)
{
    const auto *x = static_cast<const char *>(a);
    const auto *y = static_cast<const char *>(b);
    return std::less<>()(x, y + bBytes) && std::less<>()(y, x + aBytes);
}

template <typename Char>
char *readText(const Char *begin, const Char *end, char *out, const ConversionPlan &plan)
{
    const qsizetype units = end - begin;
    // Even, so that the parts' bytes fit the room: split / 2 and at most
    // (units - split + 1) / 2.
    const qsizetype split = plan.split & ~qsizetype(1);
    if (split <= 0 || split >= units || overlaps(begin, units * qsizetype(sizeof(Char)), out, (units + 1) / 2)) {
        const Char *p = begin;
        return readText(p, end, end, out, plan.streamed);
    }
    // The second part is read from `split` on as if a pair started there; it
    // does when the first part's pairs end exactly at `split` having written
    // exactly the bytes before the second part's. They do on any text of one
    // unit per character; otherwise (surrogate pairs) the rest is read again
    // after the first part. The first part writes at most split / 2 bytes
    // (pairs before the text's end take two units or more), so the parts
    // never write the same byte.
    char *const secondOut = out + split / 2;
    char *secondEnd = nullptr;
    const Char *p = begin;
    char *firstEnd = nullptr;
    runBoth([&] { firstEnd = readText(p, begin + split, end, out, plan.streamed); },
            [&] {
                const Char *q = begin + split;
                secondEnd = readText(q, end, end, secondOut, plan.streamed);
            });
    if (p == begin + split && firstEnd == secondOut)
        return secondEnd;
    return readText(p, end, end, firstEnd, plan.streamed);
}

template <typename Char>
QByteArray readText(const Char *p, const Char *end)
{
    // At most one byte per two units, rounded up; trimmed afterwards when
    // surrogate pairs made characters fewer than units.
    QByteArray bytes((end - p + 1) / 2, Qt::Uninitialized);
    const char *last = readText(p, end, bytes.data(), ConversionPlan());
    bytes.truncate(last - bytes.constData());
    return bytes;
}

template <typename Char>
void writeDigits(const unsigned char *in, qsizetype i, Char *out)
{
    static constexpr char HexDigits[] = "0123456789ABCDEF";
    const unsigned char b = in[i];
    out[2 * i] = Char(HexDigits[b >> 4]);
    out[2 * i + 1] = Char(HexDigits[b & 0xF]);
}

// Writes 2n digits for n bytes. `out` may overlap the bytes when it lies
// n bytes before them: every block is read before its digits are written.
template <typename Char>
void writeText(const unsigned char *in, qsizetype n, Char *out, bool streamed)
{
    qsizetype i = 0;
#if QUILLBIT_AVX2
    if (HasAvx2) {
        // Byte by byte up to an aligned output; an output that cannot get
        // there (an odd address) is written the usual way.
        if (streamed && reinterpret_cast<std::uintptr_t>(out) % (2 * sizeof(Char)) != 0)
            streamed = false;
        for (; streamed && i < n && !aligned32(out + 2 * i); ++i)
            writeDigits(in, i, out);
        i += streamed ? writePlain<true>(in + i, n - i, out + 2 * i) : writePlain<false>(in + i, n - i, out + 2 * i);
    }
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
    for (; i < n; ++i)
        writeDigits(in, i, out);
    if (streamed)
        streamedStoresDone();
}

template <typename Char>
void writeText(const unsigned char *in, qsizetype n, Char *out, const ConversionPlan &plan)
{
    const qsizetype split = plan.split;
    if (split <= 0 || split >= n || overlaps(in, n, out, 2 * n * qsizetype(sizeof(Char)))) {
        writeText(in, n, out, plan.streamed);
        return;
    }
    runBoth([&] { writeText(in, split, out, plan.streamed); },
            [&] { writeText(in + split, n - split, out + 2 * split, plan.streamed); });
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

ConversionPlan PlanConversion(qsizetype input, qsizetype outputBytes)
{
    ConversionPlan plan;
    plan.streamed = outputBytes >= StreamedFromBytes;
    // Whole blocks of 64 on either side, so that both threads read fast.
    if (outputBytes >= SplitFromBytes)
        plan.split = input / 2 / 64 * 64;
    return plan;
}

QString BytesToBufferText(QByteArrayView bytes)
{
    QString text(bytes.size() * 2, Qt::Uninitialized);
    writeText(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), reinterpret_cast<char16_t *>(text.data()),
              false);
    return text;
}

void WriteBufferText(QByteArrayView bytes, char *out)
{
    WriteBufferText(bytes, out, PlanConversion(bytes.size(), 2 * bytes.size()));
}

void WriteBufferText(QByteArrayView bytes, char *out, const ConversionPlan &plan)
{
    writeText(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), out, plan);
}

Latin1Text BytesToLatin1BufferText(QByteArrayView bytes)
{
    Latin1Text text(2 * bytes.size());
    WriteBufferText(bytes, text.data(), ConversionPlan());
    text.markWithoutLineFeeds();
    return text;
}

void ExpandToBufferText(char *room, qsizetype count)
{
    // Half the room is fresh memory (see ConversionPlan), and the output
    // overlaps the bytes: one thread, usual stores.
    writeText(reinterpret_cast<const unsigned char *>(room + count), count, room, false);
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
    return BufferTextToBytes(text, out, PlanConversion(text.size(), (text.size() + 1) / 2));
}

qsizetype BufferTextToBytes(QLatin1StringView text, char *out)
{
    return BufferTextToBytes(text, out, PlanConversion(text.size(), (text.size() + 1) / 2));
}

qsizetype BufferTextToBytes(QStringView text, char *out, const ConversionPlan &plan)
{
    return readText(beginOf(text), endOf(text), out, plan) - out;
}

qsizetype BufferTextToBytes(QLatin1StringView text, char *out, const ConversionPlan &plan)
{
    return readText(beginOf(text), endOf(text), out, plan) - out;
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
