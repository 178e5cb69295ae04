/*
 * Text is read whole and then normalised to one line ending per line, while both writes hand the
 * text unchanged to the atomic writer.
 */
#include "tuning/RecipeTextFile.h"

#include <sstream>

#include "platform/AtomicFileWriter.h"
#include "platform/RegularFileReader.h"

namespace recipe_text {

std::optional<std::string> ReadLines(const std::string& path) {
  platform::RegularFileReader file;
  if (file.Read(path) != platform::RegularFileReader::Result::kRead) return std::nullopt;
  std::istringstream in(file.TakeBytes());
  std::string text;
  // An empty file yields an empty string, not nullopt. Only one carriage return is dropped per
  // line.
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text += line + '\n';
  }
  return text;
}

bool Write(const std::string& path, const std::string& text) { return platform::AtomicFileWriter::Write(path, text); }

bool Write(const std::string& path, const std::string& text, std::error_code& error) {
  return platform::AtomicFileWriter::Write(path, text, error);
}

}  // namespace recipe_text
