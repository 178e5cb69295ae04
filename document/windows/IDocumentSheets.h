#pragma once

class CQVDoc;
class IParameterSheet;

// The parameter sheets a document opens with "&Parms"; the setup windows
// install the maker. The sheet works on the document's own set; the
// document holds it guarded.
class IDocumentSheets {
public:
  virtual ~IDocumentSheets() = default;
  // nullptr when the family has no sheet.
  virtual IParameterSheet* CreateDocumentSheet(CQVDoc& document) = 0;
};
