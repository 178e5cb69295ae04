#pragma once
#include <cstdint>
#include <string>

// What the main frame keeps in the settings store: read once when its window
// is made, written once when it goes.
class CFrameSettings {
public:
  // The bar settings: 0 hidden; the applications bar 2 when it floated.
  struct Bars {
    std::uint8_t toolbar = 1;
    std::uint8_t appBar = 1;
    std::uint8_t docBar = 1;
    std::uint8_t statusBar = 1;
  };
  enum TransferFlag : std::uint32_t { kParms = 1, kXRegs = 2, kUserRegs = 4 };

  // appFolder ends with '/'.
  explicit CFrameSettings(std::string appFolder = {});

  void Load();
  // portNumber: the port the bus has open now.
  void Save(std::uint8_t portNumber) const;

  const std::string& GetAppFolder() const { return appFolder_; }
  void SetAppFolder(const std::string& folder) { appFolder_ = folder; }
  // The path when the file system knows it, else the program folder.
  std::string CheckPath(const std::string& path) const;

  const std::string& GetDocumentPath() const { return documentPath_; }
  const std::string& GetSetupPath() const { return setupPath_; }
  const std::string& GetProfilePath() const { return profilePath_; }
  const std::string& GetRecipePath() const { return recipePath_; }
  const std::string& GetDolvimarProject() const { return dolvimarProject_; }
  void SetDocumentPath(const std::string& path) { documentPath_ = CheckPath(path); }
  void SetSetupPath(const std::string& path) { setupPath_ = CheckPath(path); }
  void SetProfilePath(const std::string& path) { profilePath_ = CheckPath(path); }
  void SetRecipePath(const std::string& path) { recipePath_ = CheckPath(path); }
  void SetDolvimarProject(const std::string& path) { dolvimarProject_ = CheckPath(path); }

  const std::string& GetControllerFamily() const { return family_; }
  void SetControllerFamily(const std::string& family) { family_ = family; }
  std::uint8_t GetControllerAddress() const { return address_; }
  void SetControllerAddress(std::uint8_t address) { address_ = address; }
  std::uint8_t GetStartPort() const { return startPort_; }

  std::uint8_t IsStatusWindowShown() const { return statusWindow_; }
  void SetStatusWindowShown(bool shown) { statusWindow_ = shown ? 1 : 0; }
  const Bars& GetBars() const { return bars_; }
  void SetBars(const Bars& bars) { bars_ = bars; }
  std::uint32_t GetTransferFlags() const { return transferFlags_; }

private:
  std::string appFolder_;
  std::string family_ = "KDV2xx";
  std::uint8_t address_ = 0;
  std::uint8_t startPort_ = 1;
  std::string documentPath_, setupPath_, profilePath_, recipePath_, dolvimarProject_;
  std::uint8_t statusWindow_ = 1;
  Bars bars_;
  std::uint32_t transferFlags_ = 0;
};
