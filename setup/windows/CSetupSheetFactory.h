#pragma once
#include "app/IParameterSheet.h"
#include "document/windows/IDocumentSheets.h"

// The parameter sheets of the families that have one: for the frame's
// "Parameter &Sets..." and for a document's "&Parms".
class CSetupSheetFactory : public IParameterSheetFactory, public IDocumentSheets {
public:
  // "KDV2xx" gets the KDV20 sheet, "TQN3x" and "TQW35x" the TQx3x sheet.
  IParameterSheet* CreateSheet(const std::string& family, std::unique_ptr<CParameters> set) override;
  IParameterSheet* CreateDocumentSheet(CQVDoc& document) override;
};
