#include "libs/kaldren/RecipeReader.h"

#include <bit>
#include <cmath>

#include "libs/kaldren/RunError.h"

namespace kaldren {

bool RecipeReader::Open(const std::string& path) {
    in_.open(path, std::ios::binary);
    return static_cast<bool>(in_);
}

void RecipeReader::Close() {
    if (in_.is_open()) {
        in_.close();
    }
}

void RecipeReader::NextWord() {
    unsigned char bytes[4];
    if (!in_.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
        throw RunError("RECIPE ENDS BEFORE ITS END COMMAND");
    }
    word_ = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
            static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void RecipeReader::SkipHeader() {
    char c = 0;
    while (in_.get(c)) {
        if (c == '\0') {
            return;
        }
    }
    throw RunError("RECIPE HEADER NOT ENDED");
}

std::int32_t RecipeReader::ReadCommand() {
    do {
        NextWord();
    } while (word_ == LineMarker);
    return Word();
}

bool RecipeReader::ReadArgument() {
    NextWord();
    return word_ != LineMarker;
}

float RecipeReader::Value() const { return std::bit_cast<float>(word_); }

Comtypes::Polynomium RecipeReader::ReadList() {
    Comtypes::Polynomium list;
    int count = 0;
    while (ReadArgument()) {
        if (count == Comtypes::MaxCoefficients) {
            throw RunError("RECIPE LIST OF MORE THAN 20 VALUES");
        }
        if (!std::isfinite(Value())) {
            throw RunError("RECIPE LIST VALUE IS NO NUMBER");
        }
        list.Coefficients[count++] = Value();
    }
    if (count == 0) {
        throw RunError("RECIPE LIST WITHOUT VALUES");
    }
    list.Degree = count - 1;
    return list;
}

float RecipeReader::ReadFirstOfList() { return static_cast<float>(ReadList().at(1)); }

void RecipeReader::SkipToLineEnd() {
    while (ReadArgument()) {
    }
}

}  // namespace kaldren
