/*
 * Decodes a byte buffer from front to back, with Take checking the remaining length before a read
 * touches the bytes. Failure is kept in failed_, so after one short read the later ones give zero
 * or an empty text. A caller can therefore read a whole record and ask Failed once afterwards.
 */
#include "parameters/CByteReader.h"

#include <cstring>

CByteReader::CByteReader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

bool CByteReader::Take(std::size_t count) {
  if (failed_ || Remaining() < count) {
    failed_ = true;
    return false;
  }
  return true;
}

bool CByteReader::SpendEntries(std::size_t count) {
  // A count above the rest fails without drawing on the budget.
  if (failed_ || count > entriesLeft_) {
    failed_ = true;
    return false;
  }
  entriesLeft_ -= count;
  return true;
}

std::uint8_t CByteReader::ReadU8() {
  if (!Take(1)) return 0;
  return bytes_[position_++];
}

std::uint32_t CByteReader::ReadU32() {
  if (!Take(4)) return 0;
  std::uint32_t value = 0;
  // The lowest byte comes first: 34 12 00 00 in hex gives 0x1234.
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes_[position_ + i]) << (8 * i);
  position_ += 4;
  return value;
}

std::int32_t CByteReader::ReadI32() { return static_cast<std::int32_t>(ReadU32()); }

double CByteReader::ReadDouble() {
  if (!Take(8)) return 0.0;
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(bytes_[position_ + i]) << (8 * i);
  position_ += 8;
  double value;
  // Copies the bit pattern; a cast would convert the integer's value instead.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string CByteReader::ReadText8() {
  std::size_t length = ReadU8();
  // After a failed length byte this fails too, although the length is then 0.
  if (!Take(length)) return "";
  std::string text(reinterpret_cast<const char*>(bytes_.data() + position_), length);
  position_ += length;
  return text;
}
