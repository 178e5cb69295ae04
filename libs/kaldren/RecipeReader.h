#pragma once
#include <cstdint>
#include <string>

#include "libs/kaldren/InputFile.h"
#include "libs/toolkit/Polynomium.h"

namespace kaldren {

// Reads a compiled recipe: the header text up to its 0 byte, then
// little-endian words of command codes, arguments and line markers.
// Reading past the end of the file throws RunError.
class RecipeReader {
public:
    static constexpr std::uint32_t LineMarker = 0xFFF00000U;

    // False when the file is not read; Refusal then says why.
    bool Open(const std::string& path);
    void Close();
    std::string Refusal(const std::string& notFound) const { return file_.Refusal(notFound); }

    void SkipHeader();
    // The next word that is no line marker.
    std::int32_t ReadCommand();
    // One word into the current word; false when it was a line marker.
    bool ReadArgument();
    // The single-precision values up to the next line marker, highest power
    // first. Throws on an empty or over-long list and on a value that is no
    // finite number.
    Comtypes::Polynomium ReadList();
    // The first value of a list; the rest of the list is dropped.
    float ReadFirstOfList();
    // Words up to and including the next line marker.
    void SkipToLineEnd();

    std::int32_t Word() const { return static_cast<std::int32_t>(word_); }
    float Value() const;

private:
    void NextWord();

    InputFile file_;
    std::string bytes_;
    std::size_t at_ = 0;
    std::uint32_t word_ = 0;
};

}  // namespace kaldren
