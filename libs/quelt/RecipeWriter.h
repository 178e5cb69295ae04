#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/AtomicFileWriter.h"

namespace quelt {

// The compiled-recipe file: a header text ended by a 0 byte, then
// little-endian 32-bit words.
class RecipeWriter {
public:
    static constexpr std::uint32_t LineMarker = 0xFFF00000U;

    // Makes the file that replaces path at Close; false when it cannot.
    bool Open(const std::string& path);
    void WriteHeader(std::string_view text);
    void WriteInt(std::int32_t value);
    void WriteFloat(float value);
    void WriteLineMarker() { WriteWord(LineMarker); }
    // Puts the file in place of path; false, the old file kept, when
    // anything failed to reach it.
    bool Close();

private:
    void WriteWord(std::uint32_t word);

    platform::AtomicFileWriter out_;
};

}  // namespace quelt
