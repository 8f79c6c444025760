/*
 * Splits C source into names, numbers, decoded string and character literals, and one-character
 * punctuation, while a small preprocessor (Conditions) runs alongside so that tokens in
 * switched-off #if branches are dropped. TokenizeC hands each directive line to Conditions and
 * asks it whether the current text is active before keeping a token; Conditions keeps one stack of
 * branch levels and one macro map for the whole file. CNumberValue turns a number token into a
 * value and is used both by the preprocessor's expression reader and by CNumbersIn.
 * CDeclarationsOf and CArrayDeclaration find the token after an '=', from which CNumbersIn reads
 * an initializer.
 */
#include "font/ctokens.h"

#include "font/fontio.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace {

// Only ASCII letters and '_' start a name; any byte above 127 falls through to punctuation in
// TokenizeC.
bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The preprocessor as far as font headers use it: object-like #define of
// numbers and #if/#ifdef/#ifndef/#elif/#else/#endif on them, so that a
// header's switched-off parts are passed over as a compiler would.
class Conditions {
public:
    // A line counts only when every open level is on; with no open #if the stack is empty and
    // every line counts.
    bool active() const
    {
        for (const Level &l : levels_)
            if (!l.on)
                return false;
        return true;
    }
    void directive(std::string_view line)
    {
        std::string_view rest = trimmed(line.substr(1));
        const std::string_view word = rest.substr(0, nameLength(rest));
        rest = trimmed(rest.substr(word.size()));
        if (word == "if" || word == "ifdef" || word == "ifndef") {
            // Read before the push, so that an #if nested in a switched-off branch stays off even
            // when its own condition holds.
            const bool outer = active();
            bool v = false;
            if (word == "if")
                v = evaluate(rest) != 0;
            else
                v = (macros_.count(std::string(rest.substr(0, nameLength(rest)))) != 0) == (word == "ifdef");
            levels_.push_back({outer && v, v});
        } else if (word == "elif" && !levels_.empty()) {
            Level &l = levels_.back();
            levels_.pop_back();
            // A later branch is on only if no earlier one was taken and its condition holds; for
            // "#if 0, #elif 1, #elif 1" the second branch is on and the third off, because taken
            // is already true.
            const bool v = !l.taken && evaluate(rest) != 0;
            levels_.push_back({active() && v, l.taken || v});
        } else if (word == "else" && !levels_.empty()) {
            Level l = levels_.back();
            levels_.pop_back();
            // With the level popped, active() looks only at the enclosing levels, so an #else
            // inside a switched-off region stays off.
            levels_.push_back({active() && !l.taken, true});
        } else if (word == "endif" && !levels_.empty()) {
            levels_.pop_back();
        } else if (word == "define" && active()) {
            const std::string name(rest.substr(0, nameLength(rest)));
            // The value is the rest of the line, trimmed; "#define X" stores an empty text, which
            // operand reads as 0.
            macros_[name] = std::string(trimmed(rest.substr(name.size())));
        } else if (word == "undef" && active()) {
            macros_.erase(std::string(rest.substr(0, nameLength(rest))));
        }
    }

private:
    struct Level {
        bool on;    // this branch's lines count
        bool taken; // a branch of this #if was taken
    };
    // The trailing '\r' is stripped too, so files with CRLF line ends read the same.
    static std::string_view trimmed(std::string_view s)
    {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
            s.remove_suffix(1);
        return s;
    }
    // Digits count as name characters, so this also measures a whole number such as 0x10 as one
    // word, which operand relies on.
    static std::size_t nameLength(std::string_view s)
    {
        std::size_t n = 0;
        while (n < s.size() && isNameChar(s[n]))
            ++n;
        return n;
    }
    // A small recursive descent over || && == != < > <= >= ! ( ) numbers,
    // names and defined(); unknown names are 0, as in C.
    long long evaluate(std::string_view e, int depth = 0)
    {
        // Replaces the shared reading position; operand saves and restores it around a macro's
        // expansion, and any text left after a full expression is ignored.
        text_ = e;
        at_ = 0;
        depth_ = depth;
        return orExpr();
    }
    void blanks()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t'))
            ++at_;
    }
    bool take(std::string_view op)
    {
        blanks();
        if (text_.substr(at_, op.size()) == op) {
            at_ += op.size();
            return true;
        }
        return false;
    }
    // The right operand is parsed before the || is applied: written as "v || andExpr()", a true v
    // would skip the parse and leave at_ in the middle of the expression. The result is 0 or 1.
    long long orExpr()
    {
        long long v = andExpr();
        while (take("||"))
            v = andExpr() || v;
        return v;
    }
    long long andExpr()
    {
        long long v = compare();
        // Same order as in orExpr, for the same reason.
        while (take("&&"))
            v = compare() && v;
        return v;
    }
    long long compare()
    {
        long long v = unary();
        for (;;) {
            // Comparisons share one level and bind left to right; "<=" and ">=" are tried before
            // "<" and ">" so that they are not read as "<" followed by a stray "=".
            if (take("=="))
                v = v == unary();
            else if (take("!="))
                v = v != unary();
            else if (take("<="))
                v = v <= unary();
            else if (take(">="))
                v = v >= unary();
            else if (take("<"))
                v = v < unary();
            else if (take(">"))
                v = v > unary();
            else
                return v;
        }
    }
    long long unary()
    {
        // Nesting beyond any header's is a broken or hostile file: it reads
        // as 0 rather than running the stack out.
        if (nesting_ >= MaxNesting)
            return 0;
        ++nesting_;
        const long long v = operand();
        --nesting_;
        return v;
    }
    long long operand()
    {
        // "!" and "-" go back through unary, so a long chain of them is bounded by the nesting
        // count.
        if (take("!"))
            return !unary();
        if (take("-")) // through unsigned: the negation of the smallest number wraps, as a compiler's would
            return static_cast<long long>(0ULL - static_cast<unsigned long long>(unary()));
        if (take("(")) {
            const long long v = orExpr();
            // A missing ")" is tolerated: the expression simply ends.
            take(")");
            return v;
        }
        blanks();
        const std::string_view rest = text_.substr(at_);
        const std::size_t n = nameLength(rest);
        // A character that starts no name or number, such as '+', reads as 0 without being
        // consumed; no operator then matches, and the expression ends there.
        if (n == 0)
            return 0;
        const std::string word(rest.substr(0, n));
        at_ += n;
        // Both "defined NAME" and "defined(NAME)" are accepted.
        if (word == "defined") {
            const bool paren = take("(");
            blanks();
            const std::size_t m = nameLength(text_.substr(at_));
            const bool d = macros_.count(std::string(text_.substr(at_, m))) != 0;
            at_ += m;
            if (paren)
                take(")");
            return d;
        }
        // Read through CNumberValue, so suffixes and hex, octal and binary follow its rules and a
        // malformed or too large number is 0; "1.5" is read as "1", since nameLength stops at '.'.
        if (word[0] >= '0' && word[0] <= '9') {
            CToken t;
            t.kind = CToken::Kind::Number;
            t.text = word;
            return CNumberValue(t).value_or(0);
        }
        const auto m = macros_.find(word);
        // The depth limit stops macros defined through each other (A as B, B as A) from expanding
        // forever: past eight expansions the name reads 0.
        if (m == macros_.end() || depth_ > 8 || m->second.empty())
            return 0;
        // The macro's text read in place of the name, then back where we were.
        const std::string_view text = text_;
        const std::size_t at = at_;
        const int depth = depth_;
        const long long v = evaluate(m->second, depth + 1);
        text_ = text;
        at_ = at;
        depth_ = depth;
        return v;
    }

    std::vector<Level> levels_;
    // Name to replacement text, for the whole file; evaluate looks names up here.
    std::map<std::string, std::string> macros_;
    // The expression being read and the position in it; both are swapped out while a macro's text
    // is read and put back afterwards.
    std::string_view text_;
    std::size_t at_ = 0;
    int depth_ = 0;   // macros expanded within each other
    int nesting_ = 0; // operators and parentheses within each other
    static constexpr int MaxNesting = 64;
};

} // namespace

// Walks the text once by index and counts lines as it goes. lineStart stays true from a newline to
// the first non-blank character, so '#' opens a directive only when it is first on its line. An
// unended comment or string returns at once, with failure set and no tokens.
CTokens TokenizeC(std::string_view t)
{
    CTokens out;
    std::size_t i = 0;
    int line = 1;
    bool lineStart = true;
    Conditions conditions;
    while (i < t.size()) {
        const char c = t[i];
        if (c == '\n') {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        if (c == '#' && lineStart) {
            // A preprocessor line, with its continuations; a comment after it goes.
            std::string directive;
            while (i < t.size() && t[i] != '\n') {
                // A backslash before a newline joins the next line to the directive.
                if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == '\n') {
                    ++line;
                    i += 2;
                    continue;
                }
                // The comment is not consumed here; the main loop reads it next, so a block
                // comment that goes on over several lines is still skipped as a whole.
                if (t[i] == '/' && i + 1 < t.size() && (t[i + 1] == '/' || t[i + 1] == '*'))
                    break;
                directive += t[i];
                ++i;
            }
            // Runs in switched-off regions too, since #elif, #else and #endif must be seen there;
            // Conditions itself ignores #define and #undef while off.
            conditions.directive(directive);
            continue;
        }
        lineStart = false;
        // In an off region comments and literals are still read to their end, so that a '#' or a
        // quote inside them is not taken for something else; the literal's token is then dropped
        // at the end of the loop.
        if (!conditions.active() && c != '/' && c != '"' && c != '\'') {
            ++i; // a switched-off line: only comments and strings matter, where they end
            continue;
        }
        if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
            while (i < t.size() && t[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            const std::size_t end = t.find("*/", i + 2);
            if (end == std::string_view::npos) {
                out.failure = "line " + std::to_string(line) + ": a comment does not end";
                out.tokens.clear();
                return out;
            }
            // Newlines inside the comment are counted, so later tokens keep their right line
            // numbers.
            for (std::size_t k = i; k < end; ++k)
                line += t[k] == '\n';
            i = end + 2;
            continue;
        }
        CToken token;
        token.line = line;
        if (isNameStart(c)) {
            const std::size_t start = i;
            while (i < t.size() && isNameChar(t[i]))
                ++i;
            token.kind = CToken::Kind::Name;
            // When a prefix is dropped, the loop starts again at the quote, so L"ab" yields one
            // String token holding "ab".
            token.text = std::string(t.substr(start, i - start));
            // A prefix of a string or character literal (u8"", L'') belongs to it.
            if (i < t.size() && (t[i] == '"' || t[i] == '\'')
                && (token.text == "u8" || token.text == "u" || token.text == "U" || token.text == "L"))
                continue;
        } else if (isDigit(c) || (c == '.' && i + 1 < t.size() && isDigit(t[i + 1]))) {
            const std::size_t start = i;
            // Letters, digits, dots and digit separators all stay in one token: "0x1Fu" and
            // "1'000" are single tokens, while "1e+5" is split at the '+'.
            while (i < t.size() && (isNameChar(t[i]) || t[i] == '.' || t[i] == '\''))
                ++i;
            token.kind = CToken::Kind::Number;
            token.text = std::string(t.substr(start, i - start));
        } else if (c == '"' || c == '\'') {
            const char quote = c;
            ++i;
            std::string bytes;
            for (;;) {
                // A raw newline ends the line before the closing quote, and that is a failure.
                if (i >= t.size() || t[i] == '\n') {
                    out.failure = "line " + std::to_string(line) + ": a string does not end";
                    out.tokens.clear();
                    return out;
                }
                const char d = t[i];
                if (d == quote) {
                    ++i;
                    break;
                }
                if (d != '\\') {
                    bytes += d;
                    ++i;
                    continue;
                }
                ++i;
                // A backslash at the very end of the text: the next pass reports the string as
                // unended.
                if (i >= t.size())
                    continue;
                const char e = t[i];
                // Up to three octal digits: "\101" gives 65 and "\0" gives 0.
                if (e >= '0' && e <= '7') {
                    int v = 0, n = 0;
                    while (n < 3 && i < t.size() && t[i] >= '0' && t[i] <= '7') {
                        v = v * 8 + (t[i] - '0');
                        ++i;
                        ++n;
                    }
                    bytes += char(v & 0xFF);
                } else if (e == 'x') {
                    ++i;
                    int v = 0;
                    while (i < t.size() && HexDigitValue(t[i]) >= 0) {
                        // Any number of hex digits, kept within 16 bits while being read so the
                        // value cannot overflow; only the low byte is stored, so "\x141" gives
                        // 0x41.
                        v = (v * 16 + HexDigitValue(t[i])) & 0xFFFF;
                        ++i;
                    }
                    bytes += char(v & 0xFF);
                } else if (e == '\n') {
                    ++line;
                    ++i;
                } else {
                    const char *from = "ntrabfv";
                    const char *to = "\n\t\r\a\b\f\v";
                    char r = e;
                    for (int k = 0; from[k]; ++k)
                        if (from[k] == e)
                            r = to[k];
                    bytes += r;
                    ++i;
                }
            }
            // A Char token keeps every byte it holds; CNumberValue gives a value only when there
            // is exactly one.
            token.kind = quote == '"' ? CToken::Kind::String : CToken::Kind::Char;
            token.text = std::move(bytes);
        } else {
            token.kind = CToken::Kind::Punct;
            token.text = std::string(1, c);
            ++i;
        }
        if (conditions.active())
            out.tokens.push_back(std::move(token));
    }
    return out;
}

// A one-byte Char is read as unsigned, so '\xFF' is 255 and not -1. For numbers, digit separators
// go first, then any run of u/U/l/L at the end. "0x1Fu" becomes "0x1F" in base 16, which is 31;
// "010" is octal 8; "08" fails, since 8 is no octal digit; a lone "0" stays decimal.
std::optional<long long> CNumberValue(const CToken &token)
{
    if (token.kind == CToken::Kind::Char)
        return token.text.size() == 1 ? std::optional<long long>(std::uint8_t(token.text[0])) : std::nullopt;
    if (token.kind != CToken::Kind::Number)
        return std::nullopt;
    std::string s;
    for (char c : token.text)
        if (c != '\'')
            s += c;
    while (!s.empty() && (s.back() == 'u' || s.back() == 'U' || s.back() == 'l' || s.back() == 'L'))
        s.pop_back();
    int base = 10;
    std::size_t from = 0;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        base = 16, from = 2;
    else if (s.size() > 2 && s[0] == '0' && (s[1] == 'b' || s[1] == 'B'))
        base = 2, from = 2;
    else if (s.size() > 1 && s[0] == '0')
        base = 8, from = 1;
    unsigned long long v = 0;
    const auto [end, ec] = std::from_chars(s.data() + from, s.data() + s.size(), v, base);
    // A number that is not read to its end fails, such as "1.5" or "0x" (which falls to octal and
    // stops at 'x'). Values above 2^62 are refused, which keeps the value and its negation within
    // long long.
    if (ec != std::errc() || end != s.data() + s.size() || from == s.size() || v > (1ull << 62))
        return std::nullopt;
    return (long long)v;
}

// Nested braces only raise the depth, so {{1,2},{3}} yields 1, 2, 3. Each '-' flips the sign of
// the next number, so "- -5" gives 5.
std::optional<std::vector<long long>> CNumbersIn(const std::vector<CToken> &tokens, std::size_t at, std::size_t &end,
                                                 std::string &failure)
{
    std::vector<long long> values;
    int depth = 0;
    std::size_t i = at;
    bool negative = false;
    while (i < tokens.size()) {
        const CToken &t = tokens[i];
        if (t.kind == CToken::Kind::Punct) {
            const char c = t.text[0];
            if (c == '{') {
                ++depth;
            } else if (c == '}') {
                if (--depth == 0) {
                    end = i + 1;
                    return values;
                }
            } else if (c == '-') {
                negative = !negative;
                ++i;
                continue;
            } else if (c == '+') {
                ++i;
                continue;
            } else if (c == '(') {
                // A cast: "(uint8_t)", "(int8_t)", "(unsigned char)".
                std::size_t k = i + 1;
                while (k < tokens.size() && tokens[k].kind == CToken::Kind::Name)
                    ++k;
                if (k > i + 1 && k < tokens.size() && tokens[k].text == ")") {
                    i = k + 1;
                    continue;
                }
                failure = "line " + std::to_string(t.line) + ": \"(\" where a number belongs";
                return std::nullopt;
            } else if (c != ',') {
                failure = "line " + std::to_string(t.line) + ": \"" + t.text + "\" where a number belongs";
                return std::nullopt;
            }
            // A comma or a sign before any '{' means the tokens at `at` do not open an
            // initializer.
            if (depth == 0) {
                failure = "line " + std::to_string(t.line) + ": the initializer does not start with \"{\"";
                return std::nullopt;
            }
            ++i;
            continue;
        }
        const auto v = CNumberValue(t);
        if (!v) {
            failure = "line " + std::to_string(t.line) + ": \"" + t.text + "\" is no number";
            return std::nullopt;
        }
        values.push_back(negative ? -*v : *v);
        negative = false;
        ++i;
    }
    // Running out of tokens before the braces balance.
    failure = "the initializer does not end (no \"}\")";
    return std::nullopt;
}

// For each use of the type name, skips const and static after it and needs a name next, then scans
// on to '=', ';' or '{'; only '=' counts. In "static const Font name PROGMEM = {" the index of
// name is found, while "Font f;" and "struct Font {" are passed over.
std::vector<std::size_t> CDeclarationsOf(const std::vector<CToken> &tokens, std::string_view typeName)
{
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].kind != CToken::Kind::Name || tokens[i].text != typeName)
            continue;
        std::size_t k = i + 1;
        while (k < tokens.size() && tokens[k].kind == CToken::Kind::Name
               && (tokens[k].text == "const" || tokens[k].text == "static"))
            ++k;
        if (k >= tokens.size() || tokens[k].kind != CToken::Kind::Name)
            continue;
        // Up to the '=' on the same declaration (attributes such as PROGMEM between).
        std::size_t e = k + 1;
        while (e < tokens.size() && tokens[e].text != "=" && tokens[e].text != ";" && tokens[e].text != "{")
            ++e;
        if (e < tokens.size() && tokens[e].text == "=")
            found.push_back(k);
    }
    return found;
}

std::optional<std::pair<std::size_t, std::size_t>> CArrayDeclarationAt(const std::vector<CToken> &tokens,
                                                                       std::size_t i)
{
    // A size and the attributes before '=' are a few tokens: the look ahead
    // is bounded, so that reading every name of a file stays linear.
    constexpr std::size_t MaxLook = 64;
    // Needs a name followed by '['. The first ']' within the window closes the size; after it, an
    // '=' or ';' ends the declaration only outside parentheses. For "name [ 10 ] PROGMEM = {" with
    // name at 5, the '=' is at 10 and (5, 11) is returned, 11 being the '{' for CNumbersIn.
    if (i + 1 >= tokens.size() || tokens[i].kind != CToken::Kind::Name || tokens[i + 1].text != "[")
        return std::nullopt;
    // Both scans stop at this bound; if no ']' or '=' lies within it, there is no declaration.
    const std::size_t end = std::min(tokens.size(), i + 2 + MaxLook);
    std::size_t k = i + 2;
    while (k < end && tokens[k].text != "]")
        ++k;
    int depth = 0;
    while (k < end && !(depth == 0 && (tokens[k].text == "=" || tokens[k].text == ";"))) {
        if (tokens[k].text == "(")
            ++depth;
        if (tokens[k].text == ")")
            --depth;
        ++k;
    }
    if (k < end && tokens[k].text == "=")
        return std::make_pair(i, k + 1);
    return std::nullopt;
}

// Takes the first use of the name where a declaration with '=' starts; earlier uses such as
// sizeof(name) or "extern ... name[];", which ends at ';', are passed over.
std::optional<std::pair<std::size_t, std::size_t>> CArrayDeclaration(const std::vector<CToken> &tokens,
                                                                     std::string_view name)
{
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
        if (tokens[i].text == name)
            if (auto found = CArrayDeclarationAt(tokens, i))
                return found;
    return std::nullopt;
}
