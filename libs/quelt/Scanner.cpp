/*
 * Cuts the script into tokens from left to right, with the read offset as its changing state. Next
 * skips blanks and comments, then the first character picks the routine that reads a word, a
 * number or a quoted text and leaves the offset just after it. Line ends come back as tokens, and
 * a sign is a token apart from its number, so number values are never negative. Bad characters,
 * unfinished quotes and numbers too large for a float throw CompileError.
 */
#include "libs/quelt/Scanner.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "libs/quelt/CompileError.h"

namespace quelt {

namespace {

constexpr char kCtrlZ = 26;
constexpr std::size_t kTokenTextCapacity = 1000;
// Stands for every integer past the int32 range.
constexpr std::int64_t kTooLarge = std::numeric_limits<std::int64_t>::max();

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexLetter(char c) { return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool IsNumberChar(char c) { return IsDigit(c) || IsHexLetter(c); }

int HexValue(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    if (IsHexLetter(c)) {
        // Setting bit 0x20 turns a capital into its small letter: 'F' becomes 'f', and 'f' - 'a' +
        // 10 is 15.
        return (c | 0x20) - 'a' + 10;
    }
    return 0;  // a '.' counts as 0
}

[[noreturn]] void Lexical(const char* message) {
    throw CompileError(CompileError::Lexical, message);
}

// The range is tested before the cast because converting a double beyond the float range is
// undefined.
float SinglePrecision(double value) {
    if (!std::isfinite(value) || std::abs(value) > std::numeric_limits<float>::max()) {
        Lexical("Number out of range!!");
    }
    return static_cast<float>(value);
}

// Drops the fraction, so 2.9 gives 2. An integer past the range is no error here: the token
// carries the marker and its float value stays usable.
std::int64_t Int32OrTooLarge(double value) {
    const double truncated = std::trunc(value);
    if (std::abs(truncated) > std::numeric_limits<std::int32_t>::max()) {
        return kTooLarge;
    }
    return static_cast<std::int64_t>(truncated);
}

// The longest decimal prefix read as a real number.
double DecimalPrefix(std::string_view text) {
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        Lexical("Number out of range!!");
    }
    return value;
}

Token NumberToken(std::int64_t integer, float real) {
    Token t;
    t.kind = TokenKind::Number;
    t.integer = integer;
    t.real = real;
    return t;
}

}  // namespace

Scanner::Scanner(std::string source) : source_(std::move(source)) {}

// Reading past the end answers a 0 character, so the scanning loops stop there without a length
// test of their own.
char Scanner::Peek(std::size_t ahead) const {
    const std::size_t at = pos_ + ahead;
    return at < source_.size() ? source_[at] : '\0';
}

void Scanner::SkipBlanksAndComments() {
    for (;;) {
        const char c = Peek();
        if (c == ' ' || c == '\t' || c == '\r') {
            ++pos_;
        } else if (c == ';') {
            // The line end itself stays unread, so a comment at the end of a line still yields a
            // Newline token.
            while (pos_ < source_.size() && source_[pos_] != '\n') {
                ++pos_;
            }
        } else {
            return;
        }
    }
}

Token Scanner::Next() {
    SkipBlanksAndComments();
    const char c = Peek();
    Token t;
    // The offset is not moved here, so further calls answer EndOfText again. A 0 character or
    // Ctrl-Z inside the source ends the script in the same way.
    if (c == '\0' || c == kCtrlZ) {
        t.kind = TokenKind::EndOfText;
        return t;
    }
    if (IsLetter(c)) {
        return Word();
    }
    if (IsDigit(c) || c == '#') {
        return Number();
    }
    if (c == '"') {
        return Text();
    }
    ++pos_;
    switch (c) {
        case '\n': t.kind = TokenKind::Newline; return t;
        case '+': t.kind = TokenKind::Plus; return t;
        case '-': t.kind = TokenKind::Minus; return t;
        default: Lexical("Invalid character!!");
    }
}

Token Scanner::Word() {
    const std::size_t start = pos_;
    while (IsLetter(Peek()) || IsDigit(Peek())) {
        ++pos_;
    }
    const std::string_view word(source_.data() + start, pos_ - start);
    Token t;
    if (const auto command = KeywordCommand(word)) {
        t.kind = TokenKind::Keyword;
        t.command = *command;
        return t;
    }
    t.kind = TokenKind::Identifier;
    // The text is cut to the capacity, but the offset is already past the whole word, so the rest
    // does not come back as a second token.
    t.text = word.substr(0, kTokenTextCapacity);
    return t;
}

Token Scanner::Number() {
    const bool hex = Peek() == '#';
    if (hex) {
        ++pos_;
    }
    const std::size_t start = pos_;
    // Hex letters are taken in decimal numbers too: 12AB is one token, and its value is then read
    // from the leading 12.
    while (IsNumberChar(Peek())) {
        ++pos_;
    }
    const bool dotted = Peek() == '.';
    if (dotted) {
        ++pos_;
        while (IsNumberChar(Peek())) {
            ++pos_;
        }
    }
    const std::string_view text(source_.data() + start, pos_ - start);
    if (hex) {
        double value = 0.0;
        for (char c : text) {
            // With a '.' counting as a digit 0, #1F gives 1 * 16 + 15 = 31 and #1.8 gives 1, 16,
            // then 16 * 16 + 8 = 264. A lone # gives 0.
            value = value * 16.0 + HexValue(c);
        }
        return NumberToken(Int32OrTooLarge(value), SinglePrecision(value));
    }
    if (dotted) {
        // An E directly followed by digits is read as an exponent here, so 2.5E3 gives 2500. A
        // sign is no number character, so 2.5E-3 ends after the E and gives 2.5, with Minus and 3
        // as the next tokens.
        const double value = DecimalPrefix(text);
        return NumberToken(Int32OrTooLarge(value), SinglePrecision(value));
    }
    // Without a point the value stops at the first letter, so 1E5 gives 1 and not 100000.
    std::size_t digits = 0;
    while (digits < text.size() && IsDigit(text[digits])) {
        ++digits;
    }
    const double value = DecimalPrefix(text.substr(0, digits));
    return NumberToken(Int32OrTooLarge(value), SinglePrecision(value));
}

// The contents are checked but not kept; the token says just that a string stood here. A line end
// inside the quotes is accepted.
Token Scanner::Text() {
    ++pos_;  // the opening quote
    for (;;) {
        const char c = Peek();
        if (c == '\0' || c == kCtrlZ) {
            Lexical("\" Missing");
        }
        ++pos_;
        if (c == '"') {
            Token t;
            t.kind = TokenKind::String;
            return t;
        }
        if (c == '\\') {
            SkipEscape();
        }
    }
}

// Takes one character after the backslash, which keeps an escaped quote from ending the string. Of
// a longer digit escape such as \123, the 1 is taken here and Text passes over 23 as plain
// characters. At the end of the text the 0 character matches no escape and throws.
void Scanner::SkipEscape() {
    static constexpr std::string_view kEscapes = "abfnrtv\\'\"?";
    const char c = Peek();
    if (kEscapes.find(c) == std::string_view::npos && !IsDigit(c)) {
        Lexical("\" Missing");
    }
    ++pos_;
}

}  // namespace quelt
