/*
 * Turns a QvcSource into the bytes of the binary file, built in memory by Out with integers and
 * doubles lowest byte first. There is no padding and a record carries no length, so a reader
 * depends on the field order and on the flags byte, which tells which optional parts follow. Flags
 * and ValuePart must therefore agree on what is present. Index ranges and value counts are taken
 * as already checked by the parser.
 */
#include "tools/qvcgen/QvcWriter.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

class Out {
public:
  void U8(unsigned v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
  void U32(std::uint32_t v) {
    // Shifting fixes the byte order whatever the host uses: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) U8((v >> (8 * i)) & 0xFF);
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) U8((bits >> (8 * i)) & 0xFF);
  }
  void Text(const std::string& t) {
    // The length is a single byte. Choice texts, index names and tag names meet this limit here
    // first, since the parser measures only name, caption and reply.
    if (t.size() > 255) throw std::runtime_error("text longer than 255: " + t);
    U8(static_cast<unsigned>(t.size()));
    bytes.insert(bytes.end(), t.begin(), t.end());
  }
  std::vector<std::uint8_t> bytes;
};

std::int32_t ToInt(const std::string& word) {
  char* end = nullptr;
  long long v = std::strtoll(word.c_str(), &end, 0);
  // The range spans both signed and unsigned 32-bit numbers, so 0xFFFFFFFF is accepted and stored
  // as -1.
  if (word.empty() || *end != '\0' || v < INT32_MIN || v > UINT32_MAX) {
    throw std::runtime_error("not an integer: " + word);
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

double ToDouble(const std::string& word) {
  char* end = nullptr;
  double v = std::strtod(word.c_str(), &end);
  if (word.empty() || *end != '\0') throw std::runtime_error("not a number: " + word);
  return v;
}

void Number(Out& out, const QvcCommand& c, const std::string& word) {
  if (c.type == QvcCommand::Type::Double) out.F64(ToDouble(word));
  else out.I32(ToInt(word));
}

void List(Out& out, const std::vector<QvcChoice>& choices, const std::string* selected) {
  out.U32(static_cast<std::uint32_t>(choices.size()));
  for (const QvcChoice& choice : choices) {
    out.I32(choice.key);
    out.Text(choice.text);
  }
  if (selected) out.I32(ToInt(*selected));
}

bool PerIndex(const QvcCommand& c) {
  if (c.type == QvcCommand::Type::List) return !c.indexChoices.empty() || !c.indexSelect.empty();
  return !c.values.empty();
}

std::uint8_t Flags(const QvcCommand& c) {
  const bool perIndex = PerIndex(c);
  // A per-index list counts as having a value because ValuePart writes a selected key for each
  // index, if need be a default.
  bool hasValue = c.value.has_value() || !c.values.empty() || (perIndex && c.type == QvcCommand::Type::List);
  unsigned typeCode = c.type == QvcCommand::Type::Double ? 0 : (c.type == QvcCommand::Type::Integer ? 1 : 2);
  // An indexed integer with one value per index gives 0x01 + 0x04 + 0x10 + 0x40 = 0x55.
  unsigned flags = (hasValue ? 0x01 : 0) | (c.limits ? 0x02 : 0) | (c.indexed ? 0x04 : 0) | (c.shortSet ? 0x08 : 0) |
                   (typeCode << 4) | (perIndex ? 0x40 : 0) | (c.indexNames.empty() ? 0 : 0x80);
  return static_cast<std::uint8_t>(flags);
}

void ValuePart(Out& out, const QvcCommand& c, std::uint8_t flags) {
  if (c.type == QvcCommand::Type::List) {
    if (!(flags & 0x40)) {
      List(out, c.choices, c.value ? &*c.value : nullptr);
      return;
    }
    static const std::vector<QvcChoice> none;
    for (std::uint32_t i = c.first; i <= c.last; ++i) {
      auto choices = c.indexChoices.find(i);
      auto select = c.indexSelect.find(i);
      // The index's own selection wins, then the command's value, then key 0. An index without its
      // own choices gets an empty list, not the shared one.
      std::string key = select != c.indexSelect.end() ? select->second : c.value.value_or("0");
      List(out, choices != c.indexChoices.end() ? choices->second : none, &key);
    }
    return;
  }
  if (!c.values.empty()) {
    for (const std::string& v : c.values) Number(out, c, v);
  } else if (c.value) {
    Number(out, c, *c.value);
  }
  if (c.limits) {
    for (const std::string& v : *c.limits) Number(out, c, v);
  }
}

void Record(Out& out, const QvcCommand& c) {
  std::uint8_t flags = Flags(c);
  out.Text(c.name);
  out.U8(flags);
  out.Text(c.caption);
  out.Text(c.reply);
  out.I32(c.timeout);
  out.I32(c.delay);
  out.U8(c.lines);
  if (c.indexed) {
    out.U32(c.first);
    out.U32(c.last);
  }
  if (flags & 0x80) {
    // Names are written for the whole range, empty where none was given, so they need no index
    // beside them.
    for (std::uint32_t i = c.first; i <= c.last; ++i) {
      auto name = c.indexNames.find(i);
      out.Text(name == c.indexNames.end() ? "" : name->second);
    }
  }
  ValuePart(out, c, flags);
  out.U32(static_cast<std::uint32_t>(c.tags.size()));
  for (std::int32_t tag : c.tags) out.I32(tag);
}

}  // namespace

std::vector<std::uint8_t> WriteQvcFile(const QvcSource& source) {
  Out out;
  out.U8(6);
  out.U32(static_cast<std::uint32_t>(source.tags.size()));
  for (const QvcTag& tag : source.tags) {
    out.I32(tag.id);
    out.Text(tag.name);
    out.I32(tag.page);
  }
  for (const QvcCommand& c : source.commands) Record(out, c);
  return std::move(out.bytes);
}
