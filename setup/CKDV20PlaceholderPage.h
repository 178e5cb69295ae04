#pragma once
#include "setup/CKDV20PageBase.h"

// A page of the sheet whose controls are still to come: it reads and counts
// as read like any page, and shows nothing.
class CKDV20PlaceholderPage : public CKDV20PageBase {
  Q_OBJECT
public:
  using CKDV20PageBase::CKDV20PageBase;

protected:
  void FillControls() override {}
  void EnableControls(bool) override {}
};
