#pragma once
#include <cstdint>
#include <memory>
#include <string>

class CControllerBus;
class CParameters;

// Reads a family's command-list file from the program folder, as a driver
// does when it is created, and tells the user when the file is missing,
// of a version it cannot read, or invalid.
class CCommandListFile {
public:
  static constexpr std::uint8_t kFirstVersion = 2;
  static constexpr std::uint8_t kLastVersion = 6;
  // Larger files are refused rather than read into memory.
  static constexpr std::size_t kMaxFileSize = 16u << 20;

  // fileName is "KDV2x.QVC" or "TQx3x.QVC". Null when no set could be made.
  static std::unique_ptr<CParameters> Load(const std::string& family, const std::string& fileName,
                                           std::uint8_t address, CControllerBus* bus);

  // The same for a file at a given path.
  static std::unique_ptr<CParameters> LoadPath(const std::string& family, const std::string& path,
                                               const std::string& fileName, std::uint8_t address,
                                               CControllerBus* bus);
};
