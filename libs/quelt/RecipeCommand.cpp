/*
 * Finds the command for a word by walking a fixed table and comparing without regard to case.
 */
#include "libs/quelt/RecipeCommand.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace quelt {

namespace {

// Names must be in lower case, because SameNoCase lowers only the word looked up. The size must
// match the entries: a larger one would add empty names that match an empty word.
constexpr std::array<std::pair<std::string_view, RecipeCommand>, 18> kKeywords{{
    {"ident", RecipeCommand::Ident},       {"reduce", RecipeCommand::Reduce},
    {"filter", RecipeCommand::Filter},     {"placez", RecipeCommand::PlaceZ},
    {"placep", RecipeCommand::PlaceP},     {"placer", RecipeCommand::PlaceR},
    {"queltp", RecipeCommand::QueltP},     {"queltz", RecipeCommand::QueltZ},
    {"adjkvout", RecipeCommand::AdjKvOut}, {"adjgear1", RecipeCommand::AdjGear1},
    {"solve", RecipeCommand::Solve},       {"split", RecipeCommand::Split},
    {"damposc", RecipeCommand::DampOsc},   {"queltm", RecipeCommand::QueltM},
    {"expectz", RecipeCommand::ExpectZ},   {"expectp", RecipeCommand::ExpectP},
    {"user", RecipeCommand::User},         {"end", RecipeCommand::End},
}};

bool SameNoCase(std::string_view a, std::string_view b) {
    // Both ends are passed, so lengths must agree and a mere prefix such as "place" matches
    // nothing.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The cast matters because tolower is undefined for negative char values other than EOF.
        return std::tolower(static_cast<unsigned char>(x)) == y;
    });
}

}  // namespace

std::optional<RecipeCommand> KeywordCommand(std::string_view word) {
    for (const auto& [name, command] : kKeywords) {
        if (SameNoCase(word, name)) {
            return command;
        }
    }
    return std::nullopt;
}

}  // namespace quelt
