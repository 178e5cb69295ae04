/*
 * Loads a command list in stages: the bytes are read up to a size limit, the version byte is
 * checked, and the CParameters constructor takes the rest from the same reader. An unreadable file
 * or an unsupported version gives null. Damage found after that is reported, but the set is still
 * returned.
 */
#include "parameters/CCommandListFile.h"

#include <iterator>
#include <vector>

#include "parameters/CByteReader.h"
#include "parameters/CParameters.h"
#include "platform/RegularFileReader.h"
#include "platform/Files.h"
#include "platform/IQuestions.h"

namespace {

bool ReadBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
  // An empty path counts as a file that cannot be read.
  if (path.empty()) return false;
  platform::RegularFileReader file;
  // One byte past the largest is enough to refuse it.
  if (file.ReadHead(path, CCommandListFile::kMaxFileSize + 1) != platform::RegularFileReader::Result::kRead) {
    return false;
  }
  bytes.assign(file.Bytes().begin(), file.Bytes().end());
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
  // Noted before the cut, as afterwards a file over the limit has exactly kMaxFileSize bytes and
  // could pass for a complete one.
  const bool tooLarge = bytes.size() > kMaxFileSize;
  if (tooLarge) bytes.resize(kMaxFileSize);
  CByteReader file(std::move(bytes));
  std::uint8_t version = file.ReadU8();
  // An empty file ends here as well, because its version read fails.
  if (file.Failed() || version < kFirstVersion || version > kLastVersion) {
    platform::ShowMessage(
        "Couldn't read commandlist for controller (Fileformat MUST be version 2, 3, 4, 5 or 6!)");
    // A file with nothing behind the version byte gets only the first message.
    if (!file.AtEnd() || tooLarge) ShowInvalid(fileName);
    return nullptr;
  }
  auto set = std::make_unique<CParameters>(family, address, bus, file, version);
  // Bytes left over after decoding make the file invalid just as a read past its end does.
  if (file.Failed() || !file.AtEnd() || tooLarge) ShowInvalid(fileName);
  return set;
}
