#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

namespace quelt {

// The compiled-recipe file: a header text ended by a 0 byte, then
// little-endian 32-bit words.
class RecipeWriter {
public:
    static constexpr std::uint32_t LineMarker = 0xFFF00000U;

    // Creates path, replacing any file; false when it cannot.
    bool Open(const std::string& path);
    void WriteHeader(std::string_view text);
    void WriteInt(std::int32_t value);
    void WriteFloat(float value);
    void WriteLineMarker() { WriteWord(LineMarker); }
    // Closes the file; false when anything failed to reach it.
    bool Close();

private:
    void WriteWord(std::uint32_t word);

    std::ofstream out_;
};

}  // namespace quelt
