#pragma once
#include "app/IParameterSheet.h"

// The parameter sheets of the setup folder, by controller family.
class CSetupSheetFactory : public IParameterSheetFactory {
public:
  // "KDV2xx" gets the KDV20 sheet; other families none yet.
  IParameterSheet* CreateSheet(const std::string& family, std::unique_ptr<CParameters> set) override;
};
