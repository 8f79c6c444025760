#pragma once
// Which characters to take from a font: a list of codes and ranges as a
// person types it ("32-126,0xB0"), or the characters of a text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// "32-126,0xB0,U+20AC": decimal, 0x hexadecimal or U+ hexadecimal codes and
// inclusive ranges, separated by commas (spaces around them allowed). Gives
// the codes sorted, each once; none and `error` set when the text is not such
// a list (empty, a reversed range, a code beyond U+10FFFF).
std::optional<std::vector<char32_t>> ParseCodeList(std::string_view text, std::string &error);

// The characters of a UTF-8 text, sorted, each once; none and `error` set
// when the text is not UTF-8 or holds no character.
std::optional<std::vector<char32_t>> CodesOfText(std::string_view utf8, std::string &error);

// The codes written back as ranges, "U+0041-U+005A, U+00B0", for messages.
std::string CodeListText(const std::vector<char32_t> &sortedCodes);

// One code as UTF-8 (nothing for a code that is no character).
std::string Utf8Of(char32_t code);
