#include "app/PasteText.h"

#include <QMimeData>

namespace pastetext {

QString Offered(const QMimeData* data) {
  // Asking for the text alone would not show that the data offer none.
  if (data == nullptr || !data->hasText()) return {};
  return data->text();
}

QString Latin1Lines(const QString& text) {
  QString kept;
  kept.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\r' || c == '\n') {
      kept += '\n';
    } else if (c != 0 && c <= 0xFF) {
      kept += text[i];
    }
  }
  return kept;
}

}  // namespace pastetext
