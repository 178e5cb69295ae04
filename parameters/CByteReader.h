#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Little-endian reads from a command-list file held in memory. A read past
// the end, or a record found malformed, marks the reader failed; every
// later read then gives zero.
class CByteReader {
public:
  explicit CByteReader(std::vector<std::uint8_t> bytes);

  std::uint8_t ReadU8();
  std::uint32_t ReadU32();
  std::int32_t ReadI32();
  double ReadDouble();
  std::string ReadText8();

  // Register entries that records make without bytes of their own (one value
  // that every index takes) draw on this budget, so that a small file cannot
  // make a huge set. False, and the reader failed, once it is spent.
  static constexpr std::size_t kEntryBudget = 1u << 18;
  bool SpendEntries(std::size_t count);

  void Fail() { failed_ = true; }
  bool Failed() const { return failed_; }
  bool AtEnd() const { return position_ >= bytes_.size(); }
  std::size_t Position() const { return position_; }
  std::size_t Remaining() const { return bytes_.size() - position_; }

private:
  bool Take(std::size_t count);

  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool failed_ = false;
  std::size_t entriesLeft_ = kEntryBudget;
};
