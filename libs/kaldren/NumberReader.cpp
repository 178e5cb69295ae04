/*
 * Turns the text of a measurement file into checked numbers, one from each line that is read for a
 * value. Open loads the whole text; the public readers then cut out a word with NextToken, convert
 * and check it, and drop the rest of that line with SkipLine. They move one shared position and
 * line count, so values must be asked for in file order.
 */
#include "libs/kaldren/NumberReader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "libs/kaldren/InputFile.h"
#include "libs/kaldren/RunError.h"

namespace kaldren {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::optional<NumberReader> NumberReader::Open(InputFile& file, const std::string& path, const std::string& name) {
    if (!file.Read(path, InputFile::LargestText)) {
        return std::nullopt;
    }
    return NumberReader(file.TakeBytes(), name);
}

void NumberReader::Malformed(const std::string& what) const {
    throw RunError(name_ + ": " + what + " IN LINE " + std::to_string(line_));
}

std::string NumberReader::NextToken() {
    while (at_ < text_.size() && (IsBlank(text_[at_]) || text_[at_] == '\n')) {
        if (text_[at_] == '\n') {
            ++line_;
        }
        ++at_;
    }
    // The text ran out while blanks were skipped, so line_ is by now the line where the text ends.
    if (at_ == text_.size()) {
        Malformed("VALUE MISSING");
    }
    const std::size_t start = at_;
    while (at_ < text_.size() && !IsBlank(text_[at_]) && text_[at_] != '\n') {
        ++at_;
    }
    return text_.substr(start, at_ - start);
}

void NumberReader::SkipLine() {
    while (at_ < text_.size() && text_[at_] != '\n') {
        ++at_;
    }
    if (at_ < text_.size()) {
        ++at_;
        ++line_;
    }
}

double NumberReader::Parsed(const std::string& token, double largest) const {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(token.c_str(), &end);
    // The token must be used up whole: "12.5mm" stops at the m and is refused. The finite test is
    // needed because strtod accepts "inf" and "nan" without setting errno.
    if (end != token.c_str() + token.size() || errno != 0 || !std::isfinite(value)) {
        Malformed("MALFORMED NUMBER \"" + token.substr(0, 20) + "\"");
    }
    if (std::abs(value) > largest) {
        Malformed("NUMBER OUT OF RANGE");
    }
    return value;
}

double NumberReader::Real() {
    const double value = Parsed(NextToken(), std::numeric_limits<double>::max());
    SkipLine();
    return value;
}

float NumberReader::Single() {
    // The limit is tested before the cast, so 1e39 is refused here instead of overflowing a float.
    const double value = Parsed(NextToken(), std::numeric_limits<float>::max());
    SkipLine();
    return static_cast<float>(value);
}

long long NumberReader::Integer(long long lowest, long long highest) {
    const std::string token = NextToken();
    char* end = nullptr;
    errno = 0;
    // Base 10 reads "010" as 10; "0x10" stops at the x and "3.0" at the point, so both are
    // malformed.
    const long long value = std::strtoll(token.c_str(), &end, 10);
    if (end != token.c_str() + token.size() || errno != 0) {
        Malformed("MALFORMED INTEGER \"" + token.substr(0, 20) + "\"");
    }
    if (value < lowest || value > highest) {
        Malformed("INTEGER OUT OF RANGE");
    }
    // Moves on only after the checks, so an error still names the line of the bad value.
    SkipLine();
    return value;
}

std::uint16_t NumberReader::Unsigned16() { return static_cast<std::uint16_t>(Integer(0, 65535)); }

std::int16_t NumberReader::Signed16() { return static_cast<std::int16_t>(Integer(-32768, 32767)); }

}  // namespace kaldren
