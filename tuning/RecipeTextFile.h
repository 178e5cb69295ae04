#pragma once
#include <optional>
#include <string>
#include <system_error>

// The recipe editor's and the report viewer's text files: read line by line,
// written as the editor holds the text, without conversion.
namespace recipe_text {

// The file's lines, each followed by one "\n" (a "\r" before it dropped, a
// last line without its end given one); nothing when it cannot be opened.
std::optional<std::string> ReadLines(const std::string& path);
// False, with the old file left whole, when it cannot be written.
bool Write(const std::string& path, const std::string& text);
bool Write(const std::string& path, const std::string& text, std::error_code& error);

}  // namespace recipe_text
