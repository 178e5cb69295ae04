#pragma once
#include <cstdint>

#include <QString>

#include "document/ProgramFlowOptions.h"

// The program documents as the main frame reaches them: the windows above
// the frame install one, and the document commands rest until they do.
class IDocumentManager {
public:
  struct CommandState {
    bool enabled = false;
    bool checked = false;
    QString text;  // empty: the command keeps its text
  };

  virtual ~IDocumentManager() = default;
  virtual void NewDocument() = 0;
  virtual void OpenWithDialog() = 0;
  // False when it did not open; the user has been told why.
  virtual bool OpenDocument(const QString& path) = 0;
  // Every modified document is asked to save; false keeps QV running, also
  // while a deferred save will resume the close.
  virtual bool CloseAllDocuments() = 0;
  // Exit from a document: its running transfers end before the questions;
  // false when the user let its program send go on, so nothing closes.
  virtual bool AbortTransfers() = 0;
  virtual bool HasActiveDocument() = 0;
  // A document command by its id, from a menu, the document bar or a key.
  virtual void OnCommand(int id) = 0;
  virtual CommandState QueryCommand(int id) = 0;
  virtual void OnAddressChange(std::uint8_t address) = 0;
  // The user picked a family in the document bar.
  virtual void OnFamilyChosen(const QString& family) = 0;
  // "Program Flow"; false for "Continue (No Action)".
  virtual bool EditProgramFlow(ProgramFlowOptions& options) = 0;
  // The caret's line of the active document, counted from 0; -1 without one.
  virtual int CaretLine() = 0;
};
