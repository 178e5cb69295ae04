#include "setup/CSetTextFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "parameters/CParameters.h"
#include "platform/AtomicFileWriter.h"

CSetTextFile::Load CSetTextFile::Read(const std::string& path, CParameters& set) {
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) return Load::kCannotOpen;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return Load::kCannotRead;
  std::string text;
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (file.bad() || text.find('\0') != std::string::npos) return Load::kCannotRead;
  std::istringstream archive(text);
  set.ReadSetText(archive);
  return Load::kLoaded;
}

bool CSetTextFile::Write(const std::string& path, const CParameters& set, bool shortForm) {
  std::error_code ignored;
  return Write(path, set, shortForm, ignored);
}

bool CSetTextFile::Write(const std::string& path, const CParameters& set, bool shortForm, std::error_code& error) {
  platform::AtomicFileWriter file;
  if (!file.Open(path)) {
    error = file.Error();
    return false;
  }
  set.WriteSetText(file, shortForm);
  const bool written = file.Commit();
  error = file.Error();
  return written;
}
