/*
 * Packs a program document into bytes and takes one apart again. Write builds the record, puts its
 * length in front and adds the eight-byte trailer and the set text; Read walks the same layout and
 * checks sizes as it goes, so a change to one needs the same change in the other. Both use the
 * little-endian helpers, which do no bounds checks of their own. The name functions stand apart
 * and deal with type codes.
 */
#include "document/CQvdFile.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::uint16_t kTrailerMark = 24;
constexpr std::size_t kHeaderBytes = 4;
constexpr std::size_t kTrailerBytes = 8;

void PutU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutU16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

std::uint32_t GetU32(const std::string& in, std::size_t at) {
  std::uint32_t value = 0;
  // The cast keeps bytes from 0x80 up from being sign-extended over the higher ones; the hex bytes
  // 18 00 00 00 give 24.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
  return value;
}

std::uint16_t GetU16(const std::string& in, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(in[at]) | (static_cast<unsigned char>(in[at + 1]) << 8));
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  // Sizes are compared first because std::equal reads b as far as a reaches.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

std::string CQvdFile::Write(const Content& content) {
  std::string record;
  if (content.binary) {
    record = kBanner;
    // This zero is what tells Read a binary record from text, so editor text must not contain one.
    record += '\0';
    PutU32(record, static_cast<std::uint32_t>(content.program.size()));
    record.append(content.program.begin(), content.program.end());
  } else {
    record = content.text;
  }
  std::string out;
  PutU32(out, static_cast<std::uint32_t>(record.size()));
  out += record;
  PutU16(out, kTrailerMark);
  PutU16(out, content.address);
  PutU16(out, 0);
  PutU16(out, static_cast<std::uint32_t>(content.typeCode) & 0xFFFF);
  out += content.setText;
  return out;
}

CQvdFile::ReadResult CQvdFile::Read(const std::string& bytes, Content& content) {
  content = Content{};
  if (bytes.size() < kHeaderBytes) return ReadResult::NotADocument;
  const std::uint32_t n = GetU32(bytes, 0);
  // In a 10-byte file a length of 11 means no document and 7 to 10 a short record; 6 passes here
  // but fails at the trailer.
  if (n > bytes.size()) return ReadResult::NotADocument;
  if (bytes.size() - kHeaderBytes < n) return ReadResult::ShortRecord;
  const std::string record = bytes.substr(kHeaderBytes, n);

  const std::size_t zero = record.find('\0');
  if (zero == std::string::npos) {
    content.text = record;
  } else {
    content.binary = true;
    // Stay inside the record whatever its length field says.
    const std::size_t lengthAt = zero + 1;
    const std::size_t available = record.size() > lengthAt + 4 ? record.size() - lengthAt - 4 : 0;
    const std::uint32_t m = record.size() >= lengthAt + 4 ? GetU32(record, lengthAt) : 0;
    // With the zero at 10 in a 20-byte record the program starts at 15: a stated length of 8
    // yields the 5 bytes there, a length of 3 yields 3.
    const std::size_t take = std::min<std::size_t>(m, available);
    // A record too short for the length field gives an empty program, with the start held at the
    // record's end.
    const auto from = record.begin() + static_cast<std::ptrdiff_t>(std::min(record.size(), lengthAt + 4));
    content.program.assign(from, from + static_cast<std::ptrdiff_t>(take));
  }

  // A file that ends inside the trailer is no document either.
  const std::size_t trailer = kHeaderBytes + n;
  if (bytes.size() < trailer + kTrailerBytes) return ReadResult::NotADocument;
  content.address = static_cast<std::uint8_t>(GetU16(bytes, trailer + 2) & 0xFF);
  content.typeCode = GetU16(bytes, trailer + 6);
  content.setText = bytes.substr(trailer + kTrailerBytes);
  return ReadResult::Ok;
}

std::string CQvdFile::CodeName(std::int32_t code) {
  switch (code) {
    case 0: return "TQWxxx";
    case 1: return "LDV1xx";
    case 2: return "KDV1xx";
    case 4: return "TQN3x";
    case 5: return "KDV2xx";
    case 6: return "TQW35x";
    default: return "";
  }
}

std::string CQvdFile::GetTypeName(std::int32_t code) { return code >= 4 && code <= 6 ? CodeName(code) : ""; }

std::int32_t CQvdFile::CodeOfFamily(const std::string& family) {
  // The names of codes 0 to 2 are not searched, so "TQWxxx" gives -1.
  for (std::int32_t code = 4; code <= 6; ++code)
    if (EqualNoCase(family, CodeName(code))) return code;
  return -1;
}
