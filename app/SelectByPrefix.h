#pragma once
class QComboBox;
class QString;

// Selects the first item that begins with text, without regard to case;
// false, and the selection unchanged, when none does.
bool SelectByPrefix(QComboBox& list, const QString& text);
