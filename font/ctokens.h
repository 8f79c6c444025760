#pragma once
// The tokens of a C source file, enough to find the declarations of fonts in
// it: names, numbers, string literals (escapes decoded into their bytes) and
// punctuation. Comments and preprocessor lines are passed over.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CToken {
    enum class Kind { Name, Number, String, Char, Punct };
    Kind kind = Kind::Punct;
    std::string text;  // a name, a number as written, a string's bytes, a punctuation character
    int line = 0;      // from 1
};

struct CTokens {
    std::vector<CToken> tokens;
    std::string failure; // a comment or a string that does not end
};
CTokens TokenizeC(std::string_view text);

// A number token's value (decimal, hex, octal, binary; u and l suffixes);
// none for anything else or one beyond 64 bits.
std::optional<long long> CNumberValue(const CToken &token);

// The initializer's values from the '{' at `at`: numbers with optional
// minus signs and casts, nested braces flattened. `end` is set past the
// matching '}'. Refused (none, with the line in `failure`) for anything else.
std::optional<std::vector<long long>> CNumbersIn(const std::vector<CToken> &tokens, std::size_t at, std::size_t &end,
                                                 std::string &failure);

// Every declaration "... NAME [ ... ] ... = " (arrays) or "TYPE NAME ... ="
// of the given type name: index of the name token.
std::vector<std::size_t> CDeclarationsOf(const std::vector<CToken> &tokens, std::string_view typeName);
// The index of the array NAME's declaration ("NAME [ ... ] ... ="), and of
// the token after its '='; none when there is none.
std::optional<std::pair<std::size_t, std::size_t>> CArrayDeclaration(const std::vector<CToken> &tokens,
                                                                     std::string_view name);
// The same of the name at index i, when an array's declaration starts there.
std::optional<std::pair<std::size_t, std::size_t>> CArrayDeclarationAt(const std::vector<CToken> &tokens,
                                                                       std::size_t i);
