#pragma once
#include <string>

#include "platform/IQuestions.h"

class QString;

// A path is the file system's bytes; the windows show and take it as text.
// Every path that crosses between the core and the windows, in either
// direction, goes through these two, so that what is written is what is
// opened again. Qt 6 takes a file name's bytes as UTF-8 whatever the locale
// says; bytes that are no UTF-8 do not come back whole.
std::string PathBytes(const QString& path);
QString PathText(const std::string& bytes);
// The one name of a file however it was reached, by the rule the file writer
// follows (platform::CanonicalPath).
QString CanonicalPath(const QString& path);
// A file as the user named it, made absolute: its links stay as they are, so
// lists and messages show the name picked, not the file it leads to.
QString UsersPath(const QString& path);

// A message that names a file: its text is in the file system's encoding,
// not Latin-1 as other messages, so the name shows as the user typed it.
platform::Answer AskAboutFile(const std::string& text, platform::Buttons buttons, platform::Icon icon);
void TellAboutFile(const std::string& text, platform::Icon icon = platform::Icon::None);

// Text that the controllers and QV's own files keep as one byte a letter
// (commands, programs, recipes, set names). The fields refuse every other
// letter, so nothing is lost here; one that came some other way is dropped
// rather than written as a '?' that nobody typed.
std::string Latin1Bytes(const QString& text);
QString Latin1Text(const std::string& bytes);
// Whether text holds only letters Latin-1 has.
bool IsLatin1(const QString& text);
