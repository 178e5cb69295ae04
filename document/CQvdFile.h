#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The layout of a program document (*.qvd): the program record (editor
// text, or an encapsulated binary program), the controller address and
// type code, then the parameter-set text. Little-endian throughout.
class CQvdFile {
public:
  static constexpr const char* kBanner = "Encapsulated program (Requires Velantro 32 version 4.05 or higher)";
  // No document is larger: its program is one controller's, binary at most
  // 65,535 bytes (its length goes to the controller in two bytes), or text
  // of at most the 1,000,000 lines that Goto Line reaches, a line at most the
  // 100 characters that the view reads of it and its CR LF (102,000,000
  // bytes); beside the trailer and a parameter set that leaves room to spare.
  static constexpr std::uint64_t kLargestDocument = 128ull << 20;

  struct Content {
    std::string text;                  // the editor text, CR LF line ends
    bool binary = false;               // an encapsulated binary program instead of text
    std::vector<std::uint8_t> program; // its bytes
    std::uint8_t address = 0;
    std::int32_t typeCode = 3;
    std::string setText;               // the parameter-set text after the trailer, as stored
  };

  enum class ReadResult {
    Ok,
    NotADocument,  // the record length exceeds the file, or it ends in the trailer: plain text then
    ShortRecord,   // the record ends early: an empty program with a default set
  };

  static std::string Write(const Content& content);
  static ReadResult Read(const std::string& bytes, Content& content);

  // The family name of a type code as messages show it ("" for none).
  static std::string CodeName(std::int32_t code);
  // Only the families the system drives: 4, 5 and 6.
  static std::string GetTypeName(std::int32_t code);
  // The code of a family name, ignoring case; -1 for another name.
  static std::int32_t CodeOfFamily(const std::string& family);
};
