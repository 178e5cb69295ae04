#pragma once
#include <string>

namespace platform {

// File-system services the core needs beyond the standard streams.
std::string ProgramFolder();                 // folder of the running binary, no trailing slash
void SetProgramFolder(const std::string&);   // tests point it at their own folder; "" restores
std::string CurrentDirectory();
bool SetCurrentDirectory(const std::string& folder);
bool CreateFolder(const std::string& folder);  // with its parents; true when it exists afterwards
// Through a temporary file, so that a failed copy leaves to as it was.
bool CopyFile(const std::string& from, const std::string& to, bool overwrite);
bool FileExists(const std::string& path);
// Anything is there: a file, a folder or a device.
bool PathExists(const std::string& path);
bool FolderExists(const std::string& path);

// The path of the entry in folder whose name equals name without regard to
// case; an exact match wins. Empty when there is none.
std::string FindNoCase(const std::string& folder, const std::string& name);

// The path to write name to in folder: an existing spelling of it when
// there is one, else name as given.
std::string PathForWriting(const std::string& folder, const std::string& name);

// The communication log: $QV_LOG, else $XDG_STATE_HOME/Velantro32/QV32.log,
// else ~/.local/state/Velantro32/QV32.log. Creates the folder when asked to.
std::string CommunicationLogPath(bool makeFolder = true);

}  // namespace platform
