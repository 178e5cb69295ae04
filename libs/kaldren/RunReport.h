#pragma once
#include <cstdint>
#include <string>

namespace kaldren {

// The report (REPORT.TXT in the project folder) and the warnings file
// (WARNERR.TXT in the current directory) of one run, with the run's flags.
// The toolkit's writers print to the same streams (Comtypes::f and e).
class RunReport {
public:
    RunReport() = default;
    RunReport(const RunReport&) = delete;
    RunReport& operator=(const RunReport&) = delete;
    ~RunReport();

    // Creates both files with their headings; throws RunError when one
    // cannot be created.
    void Open(const std::string& projectFolder, const std::string& reportPath);

    // A check's line: the bit is set and the run counts as reported.
    void Flag(std::uint16_t bit, const std::string& line);
    // A line that sets no bit but still counts as reported.
    void Warn(const std::string& line);
    // A bit without a line.
    void AddFlag(std::uint16_t bit) { flags_ |= bit; }
    // A line of a failure that ends the run; written even when the run
    // failed before the files were made.
    void Fail(const std::string& line);

    // The closing lines: "No Errors or Warnings." when nothing was reported,
    // the warnings copied into the report and the end banner.
    void Finish();
    // Puts whatever is still open in place as far as it was written,
    // ignoring errors.
    void CloseAll();

    std::uint16_t Flags() const { return flags_; }
    bool Reported() const { return reported_; }

private:
    void OpenWarnings(const std::string& projectFolder);
    void CopyWarningsIntoReport();

    std::uint16_t flags_ = 0;
    bool reported_ = false;
    std::string warningsPath_;
};

// The platform's short date and long time.
std::string CurrentDate();
std::string CurrentTime();

}  // namespace kaldren
