#pragma once
// What the fuzz targets share: a check that stays in release builds and
// stops the run so that libFuzzer keeps the input, and the fuzz input read
// as a text.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

// An odd mode byte takes the bytes as raw UTF-16 units, so lone surrogates
// occur; an even one takes them as UTF-8, which keeps typed texts short for
// the mutator.
inline QString fuzzText(std::uint8_t mode, const std::uint8_t *data, std::size_t size)
{
    if (mode & 1) {
        QString text(qsizetype(size / 2), Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(char16_t(data[2 * i] | data[2 * i + 1] << 8));
        return text;
    }
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The whole input as a text, its first byte being the mode.
inline QString fuzzText(const std::uint8_t *data, std::size_t size)
{
    return size == 0 ? QString() : fuzzText(data[0], data + 1, size - 1);
}
