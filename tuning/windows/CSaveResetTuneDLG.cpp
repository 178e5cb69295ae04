/*
 * Asks what to do with the changed parameters and answers with the result code of the chosen
 * button. The header's reject() turns Esc and the close box into kContinue, so they do not return
 * QDialog's own 0.
 */
#include "tuning/windows/CSaveResetTuneDLG.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/DialogButtons.h"

CSaveResetTuneDLG::CSaveResetTuneDLG(QWidget* parent) : QDialog(parent) {
  setWindowTitle("The Tuning sequense was succesfull");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(
      "The filter parameters has been changed!\nPress 'Save' to save the parameter setup in permanent memory.\n"
      "Press 'Save and Reset' to save the parameter setup to permanent",
      this));
  // The sentence begun in the first label runs on here.
  layout->addWidget(new QLabel("memory, and reset the controller afterwards.\nPress 'Continue' to continue without saving.",
                               this));
  auto* row = new QHBoxLayout;
  EndButton(*this, *row, "id4", "Save", kSave);
  SetDefaultButton(*this, *EndButton(*this, *row, "id3", "Save and Reset", kSaveAndReset));
  EndButton(*this, *row, "IDCANCEL", "Continue (No Action)", kContinue);
  layout->addLayout(row);
}
