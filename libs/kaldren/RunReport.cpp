/*
 * Writes the two text files of a run through the shared streams f and e and remembers the flag
 * bits and whether anything was reported. Open comes first, then the lines of the run, then
 * Finish, which commits the warnings, copies them into the report and commits that. A run that
 * breaks off skips Finish, and CloseAll commits what is there.
 */
#include "libs/kaldren/RunReport.h"

#include <ctime>
#include <fstream>
#include <sstream>

#include "libs/kaldren/InputFile.h"
#include "libs/kaldren/ProjectFolder.h"
#include "libs/kaldren/RunError.h"
#include "libs/toolkit/Comtypes.h"
#include "libs/toolkit/Writes.h"

namespace kaldren {

namespace {

using Comtypes::e;
using Comtypes::f;
using Writes::LineEnd;

std::string Formatted(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64] = {};
    std::strftime(text, sizeof text, format, &local);
    return text;
}

}  // namespace

std::string CurrentDate() { return Formatted("%d-%m-%Y"); }

std::string CurrentTime() { return Formatted("%H:%M:%S"); }

RunReport::~RunReport() { CloseAll(); }

void RunReport::OpenWarnings(const std::string& projectFolder) {
    // The path is set before the attempt, so after a failed open Fail does not come back here but
    // tries to append.
    warningsPath_ = CurrentDirectoryFile("WARNERR.TXT");
    if (!e.Open(warningsPath_)) {
        throw RunError("CANNOT CREATE " + warningsPath_);
    }
    e << "**************** WARNINGS / ERRORS *******************" << LineEnd << LineEnd;
    e << "PROJECT: " << projectFolder << LineEnd << "DATE: " << CurrentDate() << LineEnd
      << "TIME: " << CurrentTime() << LineEnd;
}

void RunReport::Open(const std::string& projectFolder, const std::string& reportPath) {
    // A failure here leaves warningsPath_ empty, so Fail then creates the warnings file itself
    // with a blank project name.
    if (!f.Open(reportPath)) {
        throw RunError("CANNOT CREATE " + reportPath);
    }
    f << "REPORT FILE FOR RECIPE TUNING:" << LineEnd;
    f << "PROJECT: " << projectFolder << LineEnd << "DATE: " << CurrentDate() << LineEnd
      << "TIME: " << CurrentTime() << LineEnd << LineEnd;
    OpenWarnings(projectFolder);
}

void RunReport::Flag(std::uint16_t bit, const std::string& line) {
    flags_ |= bit;
    Warn(line);
}

void RunReport::Warn(const std::string& line) {
    // Even an empty line used as a spacer counts, and keeps Finish from writing its all-clear
    // line.
    reported_ = true;
    e << line << LineEnd;
}

void RunReport::Fail(const std::string& line) {
    try {
        if (!e.IsOpen() && warningsPath_.empty()) {
            OpenWarnings("");
        }
        if (e.IsOpen()) {
            e << "ERROR:  " << line << LineEnd;
            return;
        }
        // Finished already: the line goes after what stands.
        std::ofstream(warningsPath_, std::ios::binary | std::ios::app) << "ERROR:  " << line << LineEnd;
    } catch (...) {
        // The flag still tells the caller.
    }
}

void RunReport::CopyWarningsIntoReport() {
    InputFile file;
    // Warnings that cannot be read back are left out of the report without ending the run.
    if (!file.Read(warningsPath_, InputFile::LargestWarnings)) {
        return;
    }
    std::istringstream in(file.TakeBytes());
    std::string line;
    while (std::getline(in, line)) {
        // getline strips only the \n; the \r of a CRLF ending would otherwise be copied ahead of
        // the LineEnd written here.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        f << line << LineEnd;
    }
}

void RunReport::Finish() {
    if (!reported_) {
        e << "No Errors or Warnings." << LineEnd << LineEnd;
    }
    // Committed before the copy, because CopyWarningsIntoReport reads the file back by its path.
    if (!e.Commit()) {
        throw RunError("ERROR WRITING " + warningsPath_);
    }
    CopyWarningsIntoReport();
    f << LineEnd << "************************  E N D  ************************" << LineEnd;
    if (!f.Commit()) {
        throw RunError("ERROR WRITING REPORT.TXT");
    }
}

// Called by GuardedRun and again by the destructor, also after Finish, so Commit has to tolerate a
// stream that is already closed.
void RunReport::CloseAll() {
    // A run that stopped leaves its files as far as they were written.
    f.Commit();
    e.Commit();
}

}  // namespace kaldren
