#pragma once
class QPlainTextEdit;
class QString;

// The editor's whole text replaced by text, as setPlainText does (no undo history, the
// caret at the start, not modified), but built in a document of its own before the editor
// lays it out: a text of a million lines takes seconds, not the tens a laid-out document
// being filled takes. The new document keeps the editor's font and text options.
void FillPlainText(QPlainTextEdit& editor, const QString& text);
