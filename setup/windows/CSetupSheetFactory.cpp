/*
 * Picks the sheet class by the family name, ignoring case. CreateSheet hands the set over to the
 * new sheet, while CreateDocumentSheet only lends it the document's set and also gives it a title
 * and the main frame. Both return null when there is no set or the family has no sheet.
 */
#include "setup/windows/CSetupSheetFactory.h"

#include "app/CMainFrame.h"
#include "document/windows/CQVDoc.h"
#include "machines/MachineText.h"
#include "parameters/CParameters.h"
#include "setup/windows/CDlgTQx3x.h"
#include "setup/windows/CKDV20Dlg.h"

namespace {

bool IsTQx3x(const std::string& family) {
  return machinetext::EqualsNoCase(family, "TQN3x") || machinetext::EqualsNoCase(family, "TQW35x");
}

}  // namespace

// The set is taken by value, so for a family without a sheet it is destroyed on return.
IParameterSheet* CSetupSheetFactory::CreateSheet(const std::string& family, std::unique_ptr<CParameters> set) {
  if (!set) return nullptr;
  if (machinetext::EqualsNoCase(family, "KDV2xx")) return new CKDV20Dlg(std::move(set));
  if (IsTQx3x(family)) return new CDlgTQx3x(std::move(set));
  return nullptr;
}

IParameterSheet* CSetupSheetFactory::CreateDocumentSheet(CQVDoc& document) {
  CParameters* set = document.Parameters();
  if (!set) return nullptr;
  const std::string title = document.GetTitle().toStdString();
  if (IsTQx3x(set->GetFamily())) {
    auto* sheet = new CDlgTQx3x(title, &document, CMainFrame::Instance());
    // The sheet gets its set before Create, here and in the KDV20 branch below; keep that order.
    sheet->AttachParameters(set);
    sheet->Create();
    return sheet;
  }
  if (!machinetext::EqualsNoCase(set->GetFamily(), "KDV2xx")) return nullptr;
  auto* sheet = new CKDV20Dlg(title, &document, CMainFrame::Instance());
  sheet->SetParameters(set);
  sheet->Create();
  return sheet;
}
