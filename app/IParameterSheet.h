#pragma once
#include <memory>
#include <string>

#include "machines/CLifetime.h"

class CParameters;
class CParmAnswer;

// A parameter sheet as the main frame or a document opens and closes it. The
// sheet deletes itself once its window is gone; whoever opened it holds it
// guarded, and the frame hears of the end to update its commands
// (CMainFrame::ParameterSheetEnded).
class IParameterSheet {
public:
  virtual ~IParameterSheet() = default;
  virtual void ActivatePage(int page) = 0;
  // Hears whether a controller answers at the address.
  virtual CParmAnswer* DetectionAnswer() = 0;
  virtual void DestroyWindow() = 0;

  // Ends as the sheet starts to go, before it calls anyone.
  const CLifetime& SheetLifetime() const { return lifetime_; }

private:
  CLifetime lifetime_;
};

inline const CLifetime& LifetimeOf(const IParameterSheet* sheet) { return sheet->SheetLifetime(); }

// Makes the sheet of a family ("KDV2xx", "TQN3x" or "TQW35x").
class IParameterSheetFactory {
public:
  virtual ~IParameterSheetFactory() = default;
  virtual IParameterSheet* CreateSheet(const std::string& family, std::unique_ptr<CParameters> set) = 0;
};
