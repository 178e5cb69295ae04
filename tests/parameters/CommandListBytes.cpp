/*
 * Builds command-list records byte by byte and parses them back into parameters and sets for the
 * tests. The Bytes methods append to one buffer and return it, so calls chain in the order the
 * fields are read. The record functions put a common head first and then the fields their flags
 * announce, ending with the tags. ReadParameter and ReadSet run the real reader over the result.
 */
#include "tests/parameters/CommandListBytes.h"

#include <cstring>

namespace commandlist_bytes {

Bytes& Bytes::U8(unsigned value) {
  data.push_back(static_cast<std::uint8_t>(value));
  return *this;
}

Bytes& Bytes::U32(std::uint32_t value) {
  // Low byte first whatever the host's order: 200 becomes C8 00 00 00.
  for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return *this;
}

Bytes& Bytes::F64(double value) {
  std::uint64_t bits;
  // Copies the bit pattern instead of converting the number; 1.0 ends up as six zero bytes, then
  // F0 3F.
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) data.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  return *this;
}

Bytes& Bytes::Text(const std::string& text) {
  // The length takes a single byte, so a text may have at most 255 bytes; a longer one would no
  // longer match its length.
  U8(static_cast<unsigned>(text.size()));
  data.insert(data.end(), text.begin(), text.end());
  return *this;
}

Bytes& Bytes::Tags(std::initializer_list<int> tags) {
  U32(static_cast<std::uint32_t>(tags.size()));
  for (int tag : tags) I32(tag);
  return *this;
}

Bytes& Bytes::Then(const Bytes& more) {
  // The argument must be another object, as a vector cannot insert a range of itself.
  data.insert(data.end(), more.data.begin(), more.data.end());
  return *this;
}

Bytes& Bytes::Head(const std::string& name, std::uint8_t flags, const std::string& caption, const std::string& reply,
                   int timeout, int delay, unsigned lines) {
  return Text(name).U8(flags).Text(caption).Text(reply).I32(timeout).I32(delay).U8(lines);
}

Bytes FileHead(unsigned version, std::initializer_list<TagRecord> tags) {
  Bytes b;
  b.U8(version).U32(static_cast<std::uint32_t>(tags.size()));
  // No record count follows the tags; callers append the parameter records with Then.
  for (const TagRecord& t : tags) b.I32(t.tag).Text(t.name).I32(t.page);
  return b;
}

Bytes IntRecord(const std::string& name, int value, int step, int min, int max, std::initializer_list<int> tags,
                std::uint8_t moreFlags) {
  Bytes b;
  // moreFlags can add bits but not clear any, and no extra field is written for them.
  b.Head(name, kIntCode | kHasValue | kHasLimits | moreFlags, name + " caption");
  return b.I32(value).I32(step).I32(min).I32(max).Tags(tags);
}

Bytes DoubleRecord(const std::string& name, double value, double step, double min, double max,
                   std::initializer_list<int> tags, std::uint8_t moreFlags) {
  Bytes b;
  b.Head(name, kDoubleCode | kHasValue | kHasLimits | moreFlags, name + " caption");
  return b.F64(value).F64(step).F64(min).F64(max).Tags(tags);
}

Bytes IndexedIntRecord(const std::string& name, const std::string& caption, std::uint32_t first,
                       std::vector<int> values, std::initializer_list<int> tags) {
  Bytes b;
  b.Head(name, kIntCode | kHasValue | kIndexed | kPerIndex, caption);
  // The last index is inclusive: first 1 with 32 values gives 32. The values must not be empty, or
  // the last index falls below the first.
  b.U32(first).U32(first + static_cast<std::uint32_t>(values.size()) - 1);
  for (int v : values) b.I32(v);
  return b.Tags(tags);
}

Bytes ListRecord(const std::string& name, std::initializer_list<Choice> choices, int selected,
                 std::initializer_list<int> tags, std::uint8_t moreFlags) {
  Bytes b;
  b.Head(name, kListCode | kHasValue | moreFlags, name + " caption");
  b.U32(static_cast<std::uint32_t>(choices.size()));
  for (const Choice& c : choices) b.I32(c.key).Text(c.text);
  // The selected key is written as given, without a check that it is among the choices.
  return b.I32(selected).Tags(tags);
}

}  // namespace commandlist_bytes

#include <gtest/gtest.h>

#include "parameters/CByteReader.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"

namespace commandlist_bytes {

std::unique_ptr<CParameter> ReadParameter(const Bytes& record, unsigned version) {
  CByteReader reader(record.data);
  // The name is read here because the constructor takes it as an argument and goes on from the
  // flags.
  std::string name = reader.ReadText8();
  auto parameter = std::make_unique<CParameter>(reader, name, static_cast<std::uint8_t>(version));
  EXPECT_FALSE(reader.Failed()) << "record of " << name;
  // Bytes left over mean that flags and fields disagree, which a reader that merely did not fail
  // would hide.
  EXPECT_TRUE(reader.AtEnd()) << "record of " << name;
  return parameter;
}

std::unique_ptr<CParameters> ReadSet(const Bytes& file, const std::string& family) {
  CByteReader reader(file.data);
  // The version byte must be taken off first, since the set's constructor starts at the tag count.
  // Every set starts with address 1, whatever its ADDR record holds.
  std::uint8_t version = reader.ReadU8();
  return std::make_unique<CParameters>(family, 1, nullptr, reader, version);
}

}  // namespace commandlist_bytes
