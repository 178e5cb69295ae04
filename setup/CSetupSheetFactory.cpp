/*
 * Creates the KDV20 sheet for sets of the family "KDV2xx", compared without regard to case, and
 * returns null for others. CreateSheet hands the set over to the sheet, while CreateDocumentSheet
 * passes on the document's pointer.
 */
#include "setup/CSetupSheetFactory.h"

#include "app/CMainFrame.h"
#include "document/CQVDoc.h"
#include "machines/MachineText.h"
#include "parameters/CParameters.h"
#include "setup/CKDV20Dlg.h"

IParameterSheet* CSetupSheetFactory::CreateSheet(const std::string& family, std::unique_ptr<CParameters> set) {
  // On a refusal the set is destroyed with the parameter, so the caller does not get it back.
  if (!machinetext::EqualsNoCase(family, "KDV2xx") || !set) return nullptr;
  return new CKDV20Dlg(std::move(set));
}

IParameterSheet* CSetupSheetFactory::CreateDocumentSheet(CQVDoc& document) {
  CParameters* set = document.Parameters();
  if (!set || !machinetext::EqualsNoCase(set->GetFamily(), "KDV2xx")) return nullptr;
  auto* sheet = new CKDV20Dlg(document.GetTitle().toStdString(), &document, CMainFrame::Instance());
  // The set is given to the sheet before Create is called.
  sheet->SetParameters(set);
  sheet->Create();
  return sheet;
}
