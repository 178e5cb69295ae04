/*
 * Reads a whole file through the platform reader and, when that fails, words the reason for the
 * report. Read comes first, as the other methods describe its outcome.
 */
#include "libs/kaldren/InputFile.h"

#include <cctype>

namespace kaldren {

bool InputFile::Read(const std::string& path, std::uintmax_t largest) {
    path_ = path;
    return reader_.Read(path, largest) == platform::RegularFileReader::Result::kRead;
}

std::string InputFile::Reason() const {
    std::string reason = reader_.Reason();
    // toupper is undefined for negative values, so each char goes through unsigned char.
    for (char& c : reason) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return reason;
}

bool InputFile::Missing() const {
    return reader_.LastResult() == platform::RegularFileReader::Result::kCannotOpen &&
           reader_.Error() == std::errc::no_such_file_or_directory;
}

std::string InputFile::Refusal(const std::string& notFound) const {
    if (Missing()) {
        return notFound;
    }
    return "ERROR:  FILE NOT READ: " + path_ + ": " + Reason();
}

}  // namespace kaldren
