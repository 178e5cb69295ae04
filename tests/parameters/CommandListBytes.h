#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Hand-assembled command-list bytes for the reader's tests.
namespace commandlist_bytes {

constexpr std::uint8_t kHasValue = 0x01;
constexpr std::uint8_t kHasLimits = 0x02;
constexpr std::uint8_t kIndexed = 0x04;
constexpr std::uint8_t kShortSet = 0x08;
constexpr std::uint8_t kDoubleCode = 0x00;
constexpr std::uint8_t kIntCode = 0x10;
constexpr std::uint8_t kListCode = 0x20;
constexpr std::uint8_t kUnusedCode = 0x30;
constexpr std::uint8_t kPerIndex = 0x40;
constexpr std::uint8_t kIndexNames = 0x80;

class Bytes {
public:
  Bytes& U8(unsigned value);
  Bytes& U32(std::uint32_t value);
  Bytes& I32(std::int32_t value) { return U32(static_cast<std::uint32_t>(value)); }
  Bytes& F64(double value);
  Bytes& Text(const std::string& text);
  Bytes& Tags(std::initializer_list<int> tags);
  Bytes& Then(const Bytes& more);
  // The common head of a record: name, flags, caption, reply text, time-out, delay, reply lines.
  Bytes& Head(const std::string& name, std::uint8_t flags, const std::string& caption = "",
              const std::string& reply = "", int timeout = 200, int delay = 0, unsigned lines = 1);

  std::vector<std::uint8_t> data;
};

// Version byte, then tag records of (id, name, page).
struct TagRecord {
  int tag;
  std::string name;
  int page;
};
Bytes FileHead(unsigned version, std::initializer_list<TagRecord> tags);

// A version-6 integer record with value, limits and tags.
Bytes IntRecord(const std::string& name, int value, int step, int min, int max, std::initializer_list<int> tags,
                std::uint8_t moreFlags = 0);
// A version-6 double record with value, limits and tags.
Bytes DoubleRecord(const std::string& name, double value, double step, double min, double max,
                   std::initializer_list<int> tags, std::uint8_t moreFlags = 0);
// A version-6 indexed integer record, one value per index.
Bytes IndexedIntRecord(const std::string& name, const std::string& caption, std::uint32_t first,
                       std::vector<int> values, std::initializer_list<int> tags);
// A version-6 list record with a selected key.
struct Choice {
  int key;
  std::string text;
};
Bytes ListRecord(const std::string& name, std::initializer_list<Choice> choices, int selected,
                 std::initializer_list<int> tags, std::uint8_t moreFlags = 0);

}  // namespace commandlist_bytes

#include <memory>

class CParameter;
class CParameters;

namespace commandlist_bytes {

// One record (name first) read as the given version; the reader must not fail.
std::unique_ptr<CParameter> ReadParameter(const Bytes& record, unsigned version = 6);
// A whole file (version byte first) read into a set of the family.
std::unique_ptr<CParameters> ReadSet(const Bytes& file, const std::string& family = "KDV2xx");

}  // namespace commandlist_bytes
