/*
 * Gives the quelt tests one way to compile a script and one to spell out the bytes it should give.
 * Compile writes to a path from OutputPath, reads the file back, removes it and returns the lot in
 * a Compiled, whose bytes can be compared with those an Rcp has built up word by word.
 */
#pragma once
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "libs/quelt/quelt.h"

namespace quelt_test {

// What one ParseFile call left behind.
struct Compiled {
    bool ok = false;
    std::int32_t line = -1;
    std::string message;
    std::string bytes;  // the output file
};

inline std::string OutputPath() {
    // The process id keeps test programs running at the same time apart, the counter the calls
    // within one.
    static int serial = 0;
    return (std::filesystem::temp_directory_path() /
            ("qv_quelt_" + std::to_string(::getpid()) + "_" + std::to_string(++serial) + ".rcp"))
        .string();
}

inline std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline Compiled Compile(const std::string& script) {
    const std::string path = OutputPath();
    Compiled c;
    // One zeroed byte past the size, so the text still ends if the whole size is filled.
    char text[QueltErrorTextSize + 1] = {};
    c.ok = ParseFile(script.c_str(), path.c_str(), &c.line, text);
    c.message = text;
    c.bytes = ReadFile(path);
    std::filesystem::remove(path);
    return c;
}

// Expected file contents: header text, then little-endian words.
class Rcp {
public:
    // The zero byte ends the header and is there even when the header is empty.
    explicit Rcp(const std::string& header = "") : bytes_(header) { bytes_.push_back('\0'); }
    Rcp& Int(std::int32_t v) { return Word(static_cast<std::uint32_t>(v)); }
    Rcp& Float(float v) { return Word(std::bit_cast<std::uint32_t>(v)); }
    Rcp& Marker(int count = 1) {
        for (int i = 0; i < count; ++i) {
            Word(0xFFF00000U);
        }
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

private:
    Rcp& Word(std::uint32_t w) {
        for (int i = 0; i < 4; ++i) {
            bytes_.push_back(static_cast<char>((w >> (8 * i)) & 0xFFU));
        }
        return *this;
    }
    std::string bytes_;
};

}  // namespace quelt_test
