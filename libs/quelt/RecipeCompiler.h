#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "libs/quelt/RecipeWriter.h"
#include "libs/quelt/Scanner.h"

namespace quelt {

// Compiles one recipe script in the order of the grammar, writing the
// compiled recipe as it goes. The first error throws CompileError.
class RecipeCompiler {
public:
    RecipeCompiler(std::string source, RecipeWriter& out);

    void Compile();
    // Line of the token being looked at, from 1.
    std::int32_t Line() const { return line_; }

private:
    const Token& Peek();
    Token Take();
    bool PeekIs(std::initializer_list<RecipeCommand> commands);
    // The next token must be one of commands, else the error message.
    RecipeCommand TakeCommand(std::initializer_list<RecipeCommand> commands, const char* message);
    // Takes the keyword just looked at and writes its code.
    RecipeCommand TakeKeyword();

    void Header();
    void User();
    void Ident();
    void Model();
    void Filter();
    void Placements();
    void Place(RecipeCommand command);
    void Solve();
    void Splits();
    void Compensations();
    void End();

    std::int32_t ReadIntArg();
    int ReadFloatList();
    int ReadListLine();
    void EndOfListLine();
    void WriteLineMarkers();

    Scanner scanner_;
    RecipeWriter& out_;
    Token next_;
    std::int32_t line_ = 1;
    std::size_t lineStart_ = 0;  // offset after the last line end taken
    // Degrees of freedom of the design and closed-loop poles still free.
    std::int64_t fg_ = 0;
    std::int64_t r_ = 0;
};

}  // namespace quelt
