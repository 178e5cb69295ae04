#include "parameters/CCommandListFile.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "parameters/CByteReader.h"
#include "parameters/CParameters.h"
#include "platform/Files.h"
#include "platform/IQuestions.h"

namespace {

bool ReadBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
  if (path.empty()) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  file.seekg(0, std::ios::end);
  std::streamoff size = file.tellg();
  if (size < 0) return false;
  if (static_cast<std::size_t>(size) > CCommandListFile::kMaxFileSize) size = CCommandListFile::kMaxFileSize + 1;
  file.seekg(0, std::ios::beg);
  bytes.resize(static_cast<std::size_t>(size));
  file.read(reinterpret_cast<char*>(bytes.data()), size);
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return true;
}

void ShowInvalid(const std::string& fileName) {
  platform::ShowMessage("Error: Commandlist for controller is invalid! (" + fileName + ")");
}

}  // namespace

std::unique_ptr<CParameters> CCommandListFile::Load(const std::string& family, const std::string& fileName,
                                                    std::uint8_t address, CControllerBus* bus) {
  return LoadPath(family, platform::FindNoCase(platform::ProgramFolder(), fileName), fileName, address, bus);
}

std::unique_ptr<CParameters> CCommandListFile::LoadPath(const std::string& family, const std::string& path,
                                                        const std::string& fileName, std::uint8_t address,
                                                        CControllerBus* bus) {
  std::vector<std::uint8_t> bytes;
  if (!ReadBytes(path, bytes)) {
    platform::ShowMessage("Couldn't read commandlist for controller");
    return nullptr;
  }
  const bool tooLarge = bytes.size() > kMaxFileSize;
  if (tooLarge) bytes.resize(kMaxFileSize);
  CByteReader file(std::move(bytes));
  std::uint8_t version = file.ReadU8();
  if (file.Failed() || version < kFirstVersion || version > kLastVersion) {
    platform::ShowMessage(
        "Couldn't read commandlist for controller (Fileformat MUST be version 2, 3, 4, 5 or 6!)");
    if (!file.AtEnd() || tooLarge) ShowInvalid(fileName);
    return nullptr;
  }
  auto set = std::make_unique<CParameters>(family, address, bus, file, version);
  if (file.Failed() || !file.AtEnd() || tooLarge) ShowInvalid(fileName);
  return set;
}
