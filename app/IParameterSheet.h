#pragma once
#include <memory>
#include <string>

class CParameters;
class CParmAnswer;

// A parameter sheet as the main frame opens and closes it. The sheet owns
// its set, deletes itself once its window is gone and then tells the frame
// (CMainFrame::ParameterSheetEnded).
class IParameterSheet {
public:
  virtual ~IParameterSheet() = default;
  virtual void ActivatePage(int page) = 0;
  // Hears whether a controller answers at the address.
  virtual CParmAnswer* DetectionAnswer() = 0;
  virtual void DestroyWindow() = 0;
};

// Makes the sheet of a family ("KDV2xx", "TQN3x" or "TQW35x").
class IParameterSheetFactory {
public:
  virtual ~IParameterSheetFactory() = default;
  virtual IParameterSheet* CreateSheet(const std::string& family, std::unique_ptr<CParameters> set) = 0;
};
