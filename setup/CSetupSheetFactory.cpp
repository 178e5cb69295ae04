#include "setup/CSetupSheetFactory.h"

#include "parameters/CParameters.h"
#include "setup/CKDV20Dlg.h"

IParameterSheet* CSetupSheetFactory::CreateSheet(const std::string& family, std::unique_ptr<CParameters> set) {
  if (family != "KDV2xx" || !set) return nullptr;
  return new CKDV20Dlg(std::move(set));
}
