#pragma once
#include <cstdint>
#include <string>

#include "libs/quelt/RecipeCommand.h"

namespace quelt {

enum class TokenKind : std::int32_t {
    Newline = 1,
    None = 2,  // no token buffered
    EndOfText = 3,
    Plus = 200,
    Minus = 201,
    Number = 300,
    String = 302,
    Identifier = 303,  // no keyword; no command accepts it
    Keyword = 400,     // `command` says which
};

struct Token {
    TokenKind kind = TokenKind::None;
    RecipeCommand command = RecipeCommand::End;
    std::int64_t integer = 0;  // a number's integer value
    float real = 0.0F;         // a number's single-precision value
    std::string text;          // identifiers, up to 1000 characters
};

}  // namespace quelt
