/*
 * Searches and replaces text in one plain text editor. The dialog is the editor's child, so it
 * goes when the editor goes, and its fields keep their texts between openings. Open finds or makes
 * the dialog, sets the mode and takes the editor's selection as the search text. FindNext moves
 * the editor's own selection, and ReplaceCurrent looks at that selection to decide whether there
 * is something to replace; ReplaceAll walks the document with a cursor of its own.
 */
#include "document/windows/CFindReplaceDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/CSingleLineEdit.h"
#include "app/CWindowRules.h"
#include "app/DialogButtons.h"
#include "app/FileNames.h"
#include "platform/IQuestions.h"

namespace {

QPushButton* Button(const QString& text, const char* name) {
  auto* button = new QPushButton(text);
  button->setObjectName(name);
  return button;
}

}  // namespace

CFindReplaceDlg* CFindReplaceDlg::Open(QPlainTextEdit& editor, bool replace) {
  // Looking among the editor's direct children saves keeping a pointer to the dialog anywhere
  // else.
  auto* dialog = editor.findChild<CFindReplaceDlg*>(QString(), Qt::FindDirectChildrenOnly);
  if (dialog == nullptr) dialog = new CFindReplaceDlg(editor);
  dialog->SetReplaceMode(replace);
  dialog->TakeSelection();
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  dialog->findWhat_->setFocus();
  dialog->findWhat_->selectAll();
  return dialog;
}

CFindReplaceDlg::CFindReplaceDlg(QPlainTextEdit& editor)
    : QDialog(&editor),
      editor_(editor),
      findWhat_(new CSingleLineEdit),
      replaceLabel_(new QLabel("Re&place with:")),
      replaceWith_(new CSingleLineEdit),
      wholeWord_(new QCheckBox("Match &whole word only")),
      matchCase_(new QCheckBox("Match &case")),
      direction_(new QGroupBox("Direction")),
      up_(new QRadioButton("&Up")),
      findNext_(Button("&Find Next", "findNext")),
      replaceButton_(Button("&Replace", "replace")),
      replaceAll_(Button("Replace &All", "replaceAll")) {
  findWhat_->setObjectName("findWhat");
  replaceWith_->setObjectName("replaceWith");
  wholeWord_->setObjectName("wholeWord");
  matchCase_->setObjectName("matchCase");
  direction_->setObjectName("direction");
  up_->setObjectName("up");
  // Down needs no member: it is the case where up_ is not checked.
  auto* down = new QRadioButton("&Down");
  down->setObjectName("down");
  down->setChecked(true);
  auto* directions = new QHBoxLayout(direction_);
  directions->addWidget(up_);
  directions->addWidget(down);

  auto* findLabel = new QLabel("Fi&nd what:");
  findLabel->setBuddy(findWhat_);
  replaceLabel_->setBuddy(replaceWith_);
  auto* fields = new QGridLayout;
  fields->addWidget(findLabel, 0, 0);
  fields->addWidget(findWhat_, 0, 1, 1, 2);
  fields->addWidget(replaceLabel_, 1, 0);
  fields->addWidget(replaceWith_, 1, 1, 1, 2);
  fields->addWidget(wholeWord_, 2, 0, 1, 2);
  fields->addWidget(matchCase_, 3, 0, 1, 2);
  fields->addWidget(direction_, 2, 2, 2, 1);

  QPushButton* cancel = Button("Cancel", "IDCANCEL");
  SetDefaultButton(*this, *findNext_);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* button : {findNext_, replaceButton_, replaceAll_, cancel}) buttons->addWidget(button);
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(fields, 1);
  layout->addLayout(buttons);

  connect(findWhat_, &QLineEdit::textChanged, this, &CFindReplaceDlg::UpdateButtons);
  connect(findNext_, &QPushButton::clicked, this, &CFindReplaceDlg::FindNext);
  connect(replaceButton_, &QPushButton::clicked, this, &CFindReplaceDlg::ReplaceCurrent);
  connect(replaceAll_, &QPushButton::clicked, this, &CFindReplaceDlg::ReplaceAll);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // No textChanged has come yet, and the empty search field must start with its buttons disabled.
  UpdateButtons();
}

void CFindReplaceDlg::SetReplaceMode(bool replace) {
  replace_ = replace;
  setWindowTitle(replace ? "Replace" : "Find");
  for (QWidget* part : {static_cast<QWidget*>(replaceLabel_), static_cast<QWidget*>(replaceWith_),
                        static_cast<QWidget*>(replaceButton_), static_cast<QWidget*>(replaceAll_)})
    part->setVisible(replace);
  // Replacing always goes down the text.
  direction_->setVisible(!replace);
  // Showing or hiding the replace parts changes the room the layout needs.
  adjustSize();
  CWindowRules::OrderTabs(*this);
}

void CFindReplaceDlg::TakeSelection() {
  const QString selected = editor_.textCursor().selectedText();
  // selectedText gives line breaks as paragraph separators. A selection across lines cannot be
  // sought from a single-line field, so it leaves the former search text standing, as an empty one
  // does.
  if (selected.isEmpty() || selected.contains(QChar::ParagraphSeparator)) return;
  findWhat_->setText(selected);
}

void CFindReplaceDlg::UpdateButtons() {
  const bool any = !findWhat_->text().isEmpty();
  for (QPushButton* button : {findNext_, replaceButton_, replaceAll_}) button->setEnabled(any);
}

QTextDocument::FindFlags CFindReplaceDlg::Flags(bool backward) const {
  QTextDocument::FindFlags flags;
  if (matchCase_->isChecked()) flags |= QTextDocument::FindCaseSensitively;
  if (wholeWord_->isChecked()) flags |= QTextDocument::FindWholeWords;
  if (backward) flags |= QTextDocument::FindBackward;
  return flags;
}

// Keeps a Replace without a hit from overwriting other text. With "abc" sought and "ABC" selected
// this is true, unless Match case is checked.
bool CFindReplaceDlg::SelectionMatches() const {
  const Qt::CaseSensitivity cs = matchCase_->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const QString selected = editor_.textCursor().selectedText();
  return !selected.isEmpty() && selected.compare(findWhat_->text(), cs) == 0;
}

void CFindReplaceDlg::NotFound() const {
  platform::ShowMessage(Latin1Bytes(QString("Cannot find the string '%1'.").arg(findWhat_->text())));
}

bool CFindReplaceDlg::FindNext() {
  const QString what = findWhat_->text();
  if (what.isEmpty()) return false;
  // In replace mode the direction group is hidden but may still have Up checked from an earlier
  // Find, so it is ignored there.
  const bool backward = !replace_ && up_->isChecked();
  if (editor_.find(what, Flags(backward))) return true;
  // Once more from the other end of the text.
  const QTextCursor before = editor_.textCursor();
  QTextCursor end(editor_.document());
  end.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
  editor_.setTextCursor(end);
  // When the only hit is the one already selected, this second search finds it again and the
  // result is still true.
  if (editor_.find(what, Flags(backward))) return true;
  // The string is nowhere in the text, so the user gets the former caret and selection back.
  editor_.setTextCursor(before);
  NotFound();
  return false;
}

// The first press usually only selects a hit; the next one replaces it and goes on to the
// following hit.
void CFindReplaceDlg::ReplaceCurrent() {
  if (SelectionMatches()) {
    QTextCursor cursor = editor_.textCursor();
    cursor.insertText(replaceWith_->text());
    // The insertion leaves the cursor behind the new text, so the next search does not begin
    // inside it.
    editor_.setTextCursor(cursor);
  }
  FindNext();
}

int CFindReplaceDlg::ReplaceAll() {
  const QString what = findWhat_->text();
  if (what.isEmpty()) return 0;
  QTextDocument* document = editor_.document();
  // Starts at the top of the document, wherever the editor's caret stands, so one pass without
  // wrapping covers the whole text.
  QTextCursor cursor(document);
  // The edit block makes all replacements one undo step.
  cursor.beginEditBlock();
  int count = 0;
  for (QTextCursor found = document->find(what, cursor, Flags(false)); !found.isNull();
       found = document->find(what, cursor, Flags(false))) {
    cursor.setPosition(found.selectionStart());
    cursor.setPosition(found.selectionEnd(), QTextCursor::KeepAnchor);
    // The cursor ends behind the inserted text and the next search starts there, so a replacement
    // that contains the search text is not replaced again: "a" by "aa" turns "a a" into "aa aa"
    // with a count of 2, and the loop ends.
    cursor.insertText(replaceWith_->text());
    ++count;
  }
  cursor.endEditBlock();
  if (count == 0) {
    NotFound();
    return 0;
  }
  editor_.setTextCursor(cursor);
  return count;
}
