#pragma once
#include <cstdint>
#include <string>

#include "platform/RegularFileReader.h"

namespace kaldren {

// A file a run reads, through QV's regular-file reader: a folder, a pipe or
// a device under the name is never read, and a file larger than its kind can
// hold is refused before any of it is read.
class InputFile {
public:
    // PROJNAME.TXT and MEASDATA.TXT: a path, or a few dozen numbers.
    static constexpr std::uintmax_t LargestText = 64U << 10;
    // A compiled recipe: far more than any script compiles to.
    static constexpr std::uintmax_t LargestRecipe = 16U << 20;
    // WARNERR.TXT: a run's warnings, a line each.
    static constexpr std::uintmax_t LargestWarnings = 1U << 20;

    bool Read(const std::string& path, std::uintmax_t largest);
    std::string TakeBytes() { return reader_.TakeBytes(); }
    // Whether the file was not read because there is none.
    bool Missing() const;
    // The report line for a file not read: notFound when there is none,
    // else the file named with the reason it was refused.
    std::string Refusal(const std::string& notFound) const;
    // Why it was not read, as the report says it: "IT IS A DEVICE, NOT A FILE.".
    std::string Reason() const;

private:
    platform::RegularFileReader reader_;
    std::string path_;
};

}  // namespace kaldren
