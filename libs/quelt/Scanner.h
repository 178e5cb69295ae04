#pragma once
#include <cstddef>
#include <string>

#include "libs/quelt/Token.h"

namespace quelt {

// Splits a recipe script into tokens; blanks and comments are skipped.
class Scanner {
public:
    explicit Scanner(std::string source);

    // The next token; a lexical error throws CompileError.
    Token Next();
    // Offset of the first character not yet read.
    std::size_t Position() const { return pos_; }
    const std::string& Source() const { return source_; }

private:
    char Peek(std::size_t ahead = 0) const;
    void SkipBlanksAndComments();
    Token Word();
    Token Number();
    Token Text();
    void SkipEscape();

    std::string source_;
    std::size_t pos_ = 0;
};

}  // namespace quelt
