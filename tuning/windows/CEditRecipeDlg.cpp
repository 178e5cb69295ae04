/*
 * Edits a project's recipe script and turns it into the compiled recipe. The first show loads
 * recipe.txt; Compile saves the text, parses it into recipe.tmp and, on success, copies that over
 * recipe.rcp. Success also unlocks the library button, and any edit locks it again, so that script
 * and compiled recipe go into the library as a matching pair. The flag set by a successful compile
 * decides the dialog's result on Exit.
 */
#include "tuning/windows/CEditRecipeDlg.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include "app/CFileDialog.h"
#include "app/CLatin1TextEdit.h"
#include "app/FileNames.h"
#include "app/FillPlainText.h"
#include "libs/quelt/quelt.h"
#include "platform/AtomicFileWriter.h"
#include "platform/Files.h"
#include "platform/IQuestions.h"
#include "tuning/RecipeTextFile.h"

namespace {

constexpr std::size_t kErrorTextSize = 200;

// The button is made without a parent; it gets one, and with it an owner, when its row is added to
// the dialog's layout. Its object name is built from the id, so kSave gives "id1259".
QPushButton* AddButton(QBoxLayout& row, int id, const char* text) {
  auto* button = new QPushButton(text);
  button->setObjectName(QStringLiteral("id%1").arg(id));
  row.addWidget(button);
  return button;
}

}  // namespace

CEditRecipeDlg::CEditRecipeDlg(QWidget* parent, std::string projectFolder)
    : QDialog(parent), folder_(std::move(projectFolder)), editor_(new CLatin1TextEdit(this)) {
  setWindowTitle("Edit Recipe");
  setFont(QFont("Courier", 10));
  editor_->setObjectName(QStringLiteral("id%1").arg(kEditor));
  editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(editor_);
  auto* row = new QHBoxLayout;
  QPushButton* save = AddButton(*row, kSave, "&Save");
  compile_ = AddButton(*row, kCompile, "&Compile");
  add_ = AddButton(*row, kAddToLibrary, "&Add To RCPLIB");
  QPushButton* exit = AddButton(*row, kExit, "&Exit");
  layout->addLayout(row);
  resize(560, 420);
  connect(save, &QPushButton::clicked, this, &CEditRecipeDlg::Save);
  connect(compile_, &QPushButton::clicked, this, &CEditRecipeDlg::Compile);
  connect(add_, &QPushButton::clicked, this, &CEditRecipeDlg::AddToLibrary);
  // The flag is read at the click, not when connecting. Closing by Esc or the title bar takes
  // QDialog's own path and gives Rejected even after a successful compile.
  connect(exit, &QPushButton::clicked, this, [this] { done(compiled_ ? Accepted : Rejected); });
  // After an edit recipe.rcp no longer belongs to the text on screen, so it must be compiled again
  // before it can go into the library.
  connect(editor_, &QPlainTextEdit::textChanged, this, [this] { add_->setEnabled(false); });
}

void CEditRecipeDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog can get further show events, for instance after being hidden; loading again then
  // would throw away unsaved edits.
  if (shown_) return;
  shown_ = true;
  compiled_ = false;
  add_->setEnabled(false);
  Load();
  editor_->moveCursor(QTextCursor::Start);
}

std::string CEditRecipeDlg::ProjectFile(const char* name) const { return platform::PathForWriting(folder_, name); }

void CEditRecipeDlg::Load() {
  const auto text = recipe_text::ReadLines(ProjectFile("recipe.txt"));
  if (!text) {
    platform::ShowMessage("Error: The Recipe file could not be loaded.");
    return;
  }
  FillPlainText(*editor_, Latin1Text(*text));
}

// Save, the parser and the library copy all take their text from here, so they see the same bytes.
// The editor separates lines with "\n" alone: "A\nB" becomes "A\r\nB".
std::string CEditRecipeDlg::Text() const {
  return Latin1Bytes(editor_->toPlainText().replace('\n', QStringLiteral("\r\n")));
}

bool CEditRecipeDlg::Save() {
  const std::string path = ProjectFile("recipe.txt");
  std::error_code error;
  if (recipe_text::Write(path, Text(), error)) return true;
  platform::ShowFileFailure("This file could not be saved, please check if it's writeprotected!", path, error);
  return false;
}

void CEditRecipeDlg::Compile() {
  // The parser works on the editor's text, not on the saved file, so a failed save, which Save
  // reports itself, does not stop the compile.
  Save();
  compile_->setEnabled(false);
  CompileInto(ProjectFile("recipe.tmp"));
  // CompileInto has several exits; enabling the button here covers them all. It stays disabled
  // while the message boxes are open.
  compile_->setEnabled(true);
}

void CEditRecipeDlg::CompileInto(const std::string& output) {
  std::int32_t line = 0;
  std::array<char, kErrorTextSize> error{};
  if (ParseFile(Text().c_str(), output.c_str(), &line, error.data())) {
    if (!CopyRecipe(output, ProjectFile("recipe.rcp"))) return;
    compiled_ = true;
    add_->setEnabled(true);
    platform::ShowMessage("Success!", "Velantro32", platform::Icon::Information);
    return;
  }
  if (line == 0) {
    platform::ShowMessage(error.data());
    return;
  }
  ShowErrorLine(line);
  platform::ShowMessage("Error in line " + std::to_string(line) + "\r\n" + error.data());
}

void CEditRecipeDlg::ShowErrorLine(int line) {
  // Error lines count from 1, text blocks from 0. A number beyond the text gives an invalid block,
  // and only the message appears.
  const QTextBlock block = editor_->document()->findBlockByNumber(line - 1);
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  editor_->setTextCursor(cursor);
  editor_->verticalScrollBar()->setValue(std::max(0, line - 1 - kLinesAboveError));
}

bool CEditRecipeDlg::CopyRecipe(const std::string& from, const std::string& to) {
  std::error_code error;
  if (platform::AtomicFileWriter::Copy(from, to, error)) return true;
  platform::ShowMessage("Error in copying 'recipe.rcp' " + error.message(), "Error", platform::Icon::Information);
  return false;
}

void CEditRecipeDlg::AddToLibrary() {
  CFileDialog dialog(nullptr, QStringLiteral("Save As"),
                     PathText(platform::ProgramFolder() + "/RCPLIB/"),
                     QStringLiteral("Recipe Files (*.txt)"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without an extension gets this one, so "gear" is saved as gear.txt.
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::filesystem::path script = PathBytes(dialog.selectedFiles().first());
  std::error_code error;
  if (!recipe_text::Write(script.string(), Text(), error)) {
    platform::ShowFileFailure("Failed to open file", script.string(), error);
    return;
  }
  // Puts the compiled recipe beside the script under the same base name: gear.txt gets gear.rcp.
  // It runs only after the script has been written.
  CopyRecipe(ProjectFile("recipe.rcp"), std::filesystem::path(script).replace_extension(".rcp").string());
}
