/*
 * Compiles a recipe script in a single pass, writing each word as soon as it is accepted, so an
 * error leaves a partly written output. Compile calls the sections in the fixed order of the
 * language, and they share one token of look-ahead in next_. Two balances run alongside: fg_ is
 * the degree still to be placed and r_ a limit on the roots placed. Solve demands that fg_ is
 * exactly 0 and r_ not negative.
 */
#include "libs/quelt/RecipeCompiler.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "libs/quelt/CompileError.h"

namespace quelt {

namespace {

// The interpreters hold a list in one polynomial of 20 coefficients.
constexpr int kMaxListValues = 20;
constexpr int kDampOscValues = 4;

[[noreturn]] void Grammar(const std::string& message) {
    throw CompileError(CompileError::Grammar, message);
}

}  // namespace

RecipeCompiler::RecipeCompiler(std::string source, RecipeWriter& out)
    : scanner_(std::move(source)), out_(out) {}

void RecipeCompiler::Compile() {
    Header();
    User();
    Ident();
    Model();
    Filter();
    Placements();
    Solve();
    Splits();
    Compensations();
    End();
}

const Token& RecipeCompiler::Peek() {
    // Kind None marks the slot as empty, so repeated peeks return the same token and the scanner
    // moves on only after Take.
    if (next_.kind == TokenKind::None) {
        next_ = scanner_.Next();
    }
    return next_;
}

Token RecipeCompiler::Take() {
    Peek();
    return std::exchange(next_, Token{});
}

bool RecipeCompiler::PeekIs(std::initializer_list<RecipeCommand> commands) {
    const Token& t = Peek();
    return t.kind == TokenKind::Keyword &&
           std::find(commands.begin(), commands.end(), t.command) != commands.end();
}

RecipeCommand RecipeCompiler::TakeCommand(std::initializer_list<RecipeCommand> commands,
                                          const char* message) {
    if (!PeekIs(commands)) {
        Grammar(message);
    }
    return TakeKeyword();
}

RecipeCommand RecipeCompiler::TakeKeyword() {
    const RecipeCommand command = Take().command;
    out_.WriteInt(static_cast<std::int32_t>(command));
    return command;
}

void RecipeCompiler::Header() {
    while (Peek().kind == TokenKind::Newline) {
        Take();
        ++line_;
        // Taken before the next Peek moves the scanner, so this is the offset just past the
        // newline. When the loop ends it marks the line of the first command, and the text before
        // it becomes the header.
        lineStart_ = scanner_.Position();
    }
    out_.WriteHeader(std::string_view(scanner_.Source()).substr(0, lineStart_));
}

void RecipeCompiler::User() {
    TakeCommand({RecipeCommand::User}, "User command expected");
    ReadIntArg();
    WriteLineMarkers();
}

void RecipeCompiler::Ident() {
    TakeCommand({RecipeCommand::Ident}, "Ident command expected");
    r_ = ReadIntArg();  // plant order
    ReadIntArg();       // longest sample time
    ReadIntArg();       // IntDiv
    WriteLineMarkers();
}

void RecipeCompiler::Model() {
    while (PeekIs({RecipeCommand::Reduce, RecipeCommand::ExpectZ, RecipeCommand::ExpectP})) {
        // Reduce has a number ahead of its list and lowers r_ by it; the two expect commands have
        // the list alone.
        if (TakeKeyword() == RecipeCommand::Reduce) {
            r_ -= ReadIntArg();
        }
        ReadListLine();
        WriteLineMarkers();
    }
}

void RecipeCompiler::Filter() {
    TakeCommand({RecipeCommand::Filter}, "Filter command expected");
    // Held in 64 bits so that 2 * n + 1 cannot overflow. For n = 2 the placements must add up to
    // degree 5, and r_ grows by 2.
    const std::int64_t n = ReadIntArg();
    fg_ = 2 * n + 1;
    r_ += n;
    WriteLineMarkers();
}

void RecipeCompiler::Placements() {
    // Damposc may follow a placement but not open the section, so it is absent from this check and
    // present in the loop's.
    if (!PeekIs({RecipeCommand::PlaceZ, RecipeCommand::PlaceP, RecipeCommand::PlaceR})) {
        Grammar("Place_ command expected");
    }
    do {
        Place(TakeKeyword());
    } while (PeekIs({RecipeCommand::PlaceZ, RecipeCommand::PlaceP, RecipeCommand::PlaceR,
                     RecipeCommand::DampOsc}));
}

void RecipeCompiler::Place(RecipeCommand command) {
    const bool dampOsc = command == RecipeCommand::DampOsc;
    const int count = ReadFloatList();
    if (dampOsc && count != kDampOscValues) {
        Grammar("Damposc list must have 4 values");
    }
    EndOfListLine();
    // A list of c values places a factor of degree c - 1; damposc's four
    // values a second-order one.
    const int degree = dampOsc ? count - 2 : count - 1;
    // With fg_ at 5, a placez list of four values takes 3 and a damposc takes 2, which leaves the
    // 0 that Solve needs. A list of one value has degree 0 and changes nothing.
    fg_ -= degree;
    // Placez and placep leave r_ alone; only these two commands draw on it.
    if (dampOsc || command == RecipeCommand::PlaceR) {
        r_ -= degree;
    }
    WriteLineMarkers();
}

void RecipeCompiler::Solve() {
    TakeCommand({RecipeCommand::Solve}, "Solve command expected");
    if (fg_ > 0) {
        Grammar("System is underdetermined (FG = " + std::to_string(fg_) + ")!!");
    }
    if (fg_ < 0) {
        Grammar("System is overdetermined (FG = " + std::to_string(fg_) + ")!!");
    }
    // By now r_ is the plant order less the reductions plus the filter order, less the degrees
    // from placer and damposc. Unlike fg_ it may stay above 0.
    if (r_ < 0) {
        Grammar("Too many roots placed");
    }
    WriteLineMarkers();
}

void RecipeCompiler::Splits() {
    while (PeekIs({RecipeCommand::Split})) {
        TakeKeyword();
        const int count = ReadFloatList();
        // Counted as in Place, two or three values make a factor of degree 1 or 2.
        if (count != 2 && count != 3) {
            Grammar("Spilt poly must be 2. or 3. order");
        }
        EndOfListLine();
        WriteLineMarkers();
    }
}

void RecipeCompiler::Compensations() {
    // These commands are optional and may repeat in any order.
    while (PeekIs({RecipeCommand::QueltP, RecipeCommand::QueltZ, RecipeCommand::AdjKvOut,
                   RecipeCommand::AdjGear1, RecipeCommand::QueltM})) {
        TakeKeyword();
        ReadListLine();
        WriteLineMarkers();
    }
}

void RecipeCompiler::End() {
    TakeCommand({RecipeCommand::End}, "End expected");
    WriteLineMarkers();
    // WriteLineMarkers has already taken the newlines after the end command, so trailing blank
    // lines do not reach this check.
    if (Peek().kind != TokenKind::EndOfText) {
        Grammar("No commands allowed after END");
    }
}

std::int32_t RecipeCompiler::ReadIntArg() {
    const Token& t = Peek();
    if (t.kind != TokenKind::Number) {
        Grammar("Integer expected!!");
    }
    if (t.integer > std::numeric_limits<std::int32_t>::max() ||
        t.integer < std::numeric_limits<std::int32_t>::min()) {
        Grammar("Number out of range!!");
    }
    // t refers to next_, which Take empties, so the range check has to come first and t must not
    // be read afterwards.
    const auto value = static_cast<std::int32_t>(Take().integer);
    out_.WriteInt(value);
    return value;
}

int RecipeCompiler::ReadFloatList() {
    int count = 0;
    for (;;) {
        const TokenKind kind = Peek().kind;
        if (kind != TokenKind::Number && kind != TokenKind::Minus) {
            break;
        }
        // The minus is a token of its own and must be followed directly by a number, so two in a
        // row are an error. ReadIntArg accepts no minus at all.
        const bool negative = kind == TokenKind::Minus;
        if (negative) {
            Take();
            if (Peek().kind != TokenKind::Number) {
                Grammar("Float expected!!");
            }
        }
        // Tested before the value is taken: the twentieth is still written, the twenty-first
        // raises the error.
        if (count == kMaxListValues) {
            Grammar("Too many values in list (max. 20)");
        }
        const float value = Take().real;
        out_.WriteFloat(negative ? -value : value);
        ++count;
    }
    if (count == 0) {
        Grammar("Float expected!!");
    }
    return count;
}

int RecipeCompiler::ReadListLine() {
    const int count = ReadFloatList();
    EndOfListLine();
    return count;
}

// A command on the rest of the line would be read as a further list value.
void RecipeCompiler::EndOfListLine() {
    const TokenKind kind = Peek().kind;
    if (kind != TokenKind::Newline && kind != TokenKind::EndOfText) {
        Grammar("Line end expected after list");
    }
}

void RecipeCompiler::WriteLineMarkers() {
    // Each newline gives one marker and one step of line_, so blank lines keep error lines right.
    // Finding no newline is no error, which lets a command such as solve share its line with the
    // next one.
    while (Peek().kind == TokenKind::Newline) {
        Take();
        out_.WriteLineMarker();
        ++line_;
    }
}

}  // namespace quelt
