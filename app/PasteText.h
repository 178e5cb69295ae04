#pragma once
#include <QString>

class QMimeData;

// What a paste brings to QV's text fields. Their text is Latin-1 bytes (programs,
// recipe scripts, controller commands), so a paste brings only what Latin-1 holds.
namespace pastetext {

// The plain text that data offer; "" when they offer none. A clipboard that no
// program owns, or whose owner did not answer in time, offers no format at all.
QString Offered(const QMimeData* data);

// text with each CR LF, lone CR or lone LF as one '\n', and without NUL and the
// characters above Latin-1.
QString Latin1Lines(const QString& text);

}  // namespace pastetext
