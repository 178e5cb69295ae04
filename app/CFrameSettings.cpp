/*
 * Carries the main frame's settings between the registry store and memory. Load reads three keys,
 * the root, GETSEND and TUNE, and Save writes the same value names back, so a name changed in one
 * must change in the other. Folders pass through CheckPath on loading, which needs the program
 * folder set first. The tuning limits are not members: both methods work on the shared object that
 * VitalValues returns.
 */
#include "app/CFrameSettings.h"

#include <QFileInfo>

#include "app/CRegistry.h"
#include "app/FileNames.h"
#include "tuning/AutoTuneValues.h"

namespace {

constexpr const char* kFamilies[] = {"KDV2xx", "TQW35x", "TQN3x"};

bool IsKnownFamily(const QString& family) {
  for (const char* known : kFamilies) {
    if (family.compare(known, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// The settings hold a folder as the text the user sees.
std::string Folder(const CRegistry& key, const char* name) { return PathBytes(key.GetString(name)); }

// Callers keep max at 255 or below, so a value within the range fits the byte uncut.
std::uint8_t Byte(const CRegistry& key, const char* name, std::uint32_t def, std::uint32_t min, std::uint32_t max) {
  return static_cast<std::uint8_t>(key.GetDWORD(name, def, min, max));
}

}  // namespace

CFrameSettings::CFrameSettings(std::string appFolder) : appFolder_(std::move(appFolder)) {
  // Until Load or a setter runs, each path is the program folder. A later SetAppFolder does not
  // move paths already set.
  documentPath_ = setupPath_ = profilePath_ = recipePath_ = dolvimarProject_ = appFolder_;
}

// An empty path falls back without asking the file system. Existence is the whole test, so a file
// passes as well as a folder.
std::string CFrameSettings::CheckPath(const std::string& path) const {
  if (!path.empty() && QFileInfo::exists(PathText(path))) return path;
  return appFolder_;
}

void CFrameSettings::Load() {
  CRegistry key;
  key.Open("");  // a missing key leaves every value at its default
  const QString family = key.GetString("CONTROLLER");
  // The match ignores case but the stored spelling is kept: "tqn3x" stays "tqn3x", so later
  // comparisons must ignore case too. An unknown or empty name becomes KDV2xx.
  family_ = IsKnownFamily(family) ? family.toStdString() : "KDV2xx";
  SetDocumentPath(Folder(key, "DOCUMENTPATH"));
  SetSetupPath(Folder(key, "SETUPPATH"));
  SetDolvimarProject(Folder(key, "DOLVIMARPROJECT"));
  SetRecipePath(Folder(key, "RECIPEPATH"));
  SetProfilePath(Folder(key, "PROFILEPATH"));
  statusWindow_ = key.GetDWORD("ControllerStatus", 1, 0, 1) == 1 ? 1 : 0;
  startPort_ = Byte(key, "COMPORT", 1, 1, 8);
  address_ = Byte(key, "ADDRESS", 0, 0, 255);
  bars_.appBar = Byte(key, "APPBAR", 1, 0, 2);
  bars_.toolbar = Byte(key, "TOOLBAR", 1, 0, 2);
  bars_.docBar = Byte(key, "DOCBAR", 1, 0, 2);
  bars_.statusBar = key.GetDWORD("STATUSBAR", 1, 0, 1) == 1 ? 1 : 0;

  CRegistry transfers;
  transfers.Open("GETSEND");
  // Cleared first so that a repeated Load drops old bits. PARMS and XREGS set without USERREGS
  // give 1 | 2 = 3.
  transferFlags_ = 0;
  if (transfers.GetDWORD("PARMS", 0, 0, 1)) transferFlags_ |= kParms;
  if (transfers.GetDWORD("USERREGS", 0, 0, 1)) transferFlags_ |= kUserRegs;
  if (transfers.GetDWORD("XREGS", 0, 0, 1)) transferFlags_ |= kXRegs;

  CRegistry tune;
  tune.Open("TUNE");
  AutoTuneValues& vital = VitalValues();
  // Written straight into the shared tuning values, so loading replaces whatever they held.
  vital.vitalPr = tune.GetDWORD("VITALPR", 8192, 100, 50000);
  vital.vitalCp = tune.GetDWORD("VITALCP", 200, 0, 2228);
  vital.vitalTs = tune.GetDWORD("VITALTS", 100, 20, 3000);
  vital.vitalMaxFreq = tune.GetDWORD("VITALMAXFREQ", 2, 0, 2);
}

void CFrameSettings::Save(std::uint8_t portNumber) const {
  CRegistry key;
  key.Create("");
  key.SetValue("CONTROLLER", QString::fromStdString(family_));
  key.SetValue("DOCUMENTPATH", PathText(documentPath_));
  key.SetValue("SETUPPATH", PathText(setupPath_));
  key.SetValue("DOLVIMARPROJECT", PathText(dolvimarProject_));
  key.SetValue("RECIPEPATH", PathText(recipePath_));
  key.SetValue("PROFILEPATH", PathText(profilePath_));
  key.SetValue("ControllerStatus", statusWindow_ ? 1u : 0u);
  key.SetValue("ADDRESS", address_);
  // The port comes from the caller, and startPort_ keeps the number that was loaded.
  key.SetValue("COMPORT", portNumber);
  key.SetValue("APPBAR", bars_.appBar);
  key.SetValue("TOOLBAR", bars_.toolbar);
  key.SetValue("DOCBAR", bars_.docBar);
  key.SetValue("STATUSBAR", bars_.statusBar);
  key.Close();

  CRegistry transfers;
  transfers.Create("GETSEND");
  transfers.SetValue("PARMS", (transferFlags_ & kParms) ? 1u : 0u);
  transfers.SetValue("USERREGS", (transferFlags_ & kUserRegs) ? 1u : 0u);
  transfers.SetValue("XREGS", (transferFlags_ & kXRegs) ? 1u : 0u);
  transfers.Close();

  CRegistry tune;
  tune.Create("TUNE");
  const AutoTuneValues& vital = VitalValues();
  tune.SetValue("VITALCP", vital.vitalCp);
  tune.SetValue("VITALMAXFREQ", vital.vitalMaxFreq);
  tune.SetValue("VITALPR", vital.vitalPr);
  tune.SetValue("VITALTS", vital.vitalTs);
}
