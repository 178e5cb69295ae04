#pragma once
#include <string>

// The warnings file (WARNERR.TXT) that Kaldren and kaldren2 write into the
// current directory: where a run fails, it alone says why.
namespace library_warnings {

// Removes the file an earlier run left in folder, so that only the next
// run's can speak.
void Forget(const std::string& folder);

// The lines the last run wrote after the file's heading, joined by "\r\n";
// empty when there is no file or it reports nothing.
std::string Reason(const std::string& folder);

// text, followed by the reason under the file's name when there is one.
std::string WithReason(const std::string& text, const std::string& folder);

}  // namespace library_warnings
