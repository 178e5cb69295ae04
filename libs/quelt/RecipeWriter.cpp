/*
 * Encodes header text, integers and floats as the bytes of the compiled recipe; both number kinds
 * pass through one word routine that fixes the byte order.
 */
#include "libs/quelt/RecipeWriter.h"

#include <bit>

namespace quelt {

bool RecipeWriter::Open(const std::string& path) {
    return out_.Open(path);
}

void RecipeWriter::WriteHeader(std::string_view text) {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    out_.put('\0');
}

void RecipeWriter::WriteInt(std::int32_t value) { WriteWord(static_cast<std::uint32_t>(value)); }

void RecipeWriter::WriteFloat(float value) { WriteWord(std::bit_cast<std::uint32_t>(value)); }

void RecipeWriter::WriteWord(std::uint32_t word) {
    // Shifts pick the bytes, so their order does not depend on the machine: 0x12345678 goes out as
    // 78 56 34 12.
    const char bytes[4] = {static_cast<char>(word & 0xFFU), static_cast<char>((word >> 8) & 0xFFU),
                           static_cast<char>((word >> 16) & 0xFFU),
                           static_cast<char>((word >> 24) & 0xFFU)};
    out_.write(bytes, sizeof bytes);
}

bool RecipeWriter::Close() { return out_.Commit(); }

}  // namespace quelt
