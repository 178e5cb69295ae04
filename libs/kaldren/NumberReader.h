#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace kaldren {

class InputFile;

// Reads a measurement file one value a line: blanks and line ends before a
// value are skipped, the rest of its line is ignored. A missing or
// malformed value throws RunError naming the file and line.
class NumberReader {
public:
    // Empty when the file is not read; file then says why.
    static std::optional<NumberReader> Open(InputFile& file, const std::string& path, const std::string& name);

    double Real();
    float Single();
    std::uint16_t Unsigned16();
    std::int16_t Signed16();
    void SkipLine();

private:
    NumberReader(std::string text, std::string name) : text_(std::move(text)), name_(std::move(name)) {}
    std::string NextToken();
    long long Integer(long long lowest, long long highest);
    double Parsed(const std::string& token, double largest) const;
    [[noreturn]] void Malformed(const std::string& what) const;

    std::string text_;
    std::string name_;
    std::size_t at_ = 0;
    int line_ = 1;
};

}  // namespace kaldren
