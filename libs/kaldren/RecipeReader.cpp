/*
 * Splits a compiled recipe into 32-bit words. NextWord takes each word from the bytes, and the
 * other readers use it as a command, an integer or a float. LineMarker ends an argument list and
 * is skipped between commands.
 */
#include "libs/kaldren/RecipeReader.h"

#include <bit>
#include <cmath>

#include "libs/kaldren/RunError.h"

namespace kaldren {

bool RecipeReader::Open(const std::string& path) {
    at_ = 0;
    if (!file_.Read(path, InputFile::LargestRecipe)) {
        bytes_.clear();
        return false;
    }
    bytes_ = file_.TakeBytes();
    return true;
}

void RecipeReader::Close() {
    bytes_.clear();
    at_ = 0;
}

void RecipeReader::NextWord() {
    // at_ never passes the size, so the subtraction cannot wrap; one to three leftover bytes count
    // as the end.
    if (bytes_.size() - at_ < 4) {
        throw RunError("RECIPE ENDS BEFORE ITS END COMMAND");
    }
    // Without the unsigned char step, a byte of 0x80 or more could be sign-extended over the
    // higher bytes.
    const auto byte = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at_ + i])); };
    word_ = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    at_ += 4;
}

void RecipeReader::SkipHeader() {
    const std::size_t end = bytes_.find('\0', at_);
    if (end == std::string::npos) {
        at_ = bytes_.size();
        throw RunError("RECIPE HEADER NOT ENDED");
    }
    at_ = end + 1;
}

std::int32_t RecipeReader::ReadCommand() {
    // Passes over the marker a previous command left unread, and those of empty lines.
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
    // Three values give degree 2, with the first one as at(1).
    list.Degree = count - 1;
    return list;
}

// Reads the whole list, so the rest of the line and its marker are used up too.
float RecipeReader::ReadFirstOfList() { return static_cast<float>(ReadList().at(1)); }

void RecipeReader::SkipToLineEnd() {
    while (ReadArgument()) {
    }
}

}  // namespace kaldren
