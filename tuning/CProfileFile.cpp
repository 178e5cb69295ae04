/*
 * Converts a ProfileBlock to and from a fixed-length binary image. Write lays out a header, five
 * equal arrays and a zero tail in memory through Writer, then hands the whole to the atomic file
 * writer. Read fetches the file, checks its length, decodes it through Reader and checks the
 * plotted numbers before it touches the caller's block. The two field sequences must stay in step,
 * since nothing in the file tags a field.
 */
#include "tuning/CProfileFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/AtomicFileWriter.h"
#include "platform/RegularFileReader.h"

namespace {

constexpr std::size_t kArrayBytes = ProfileBlock::kEntries * 4;
// Read refuses any length but kFileBytes, so the array and tail sizes and that constant must
// change together.
constexpr std::size_t kTailBytes = 14020;

class Writer {
public:
  void Int(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void Float(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    U32(u);
  }
  void Zeros(std::size_t n) { bytes_.append(n, '\0'); }
  template <typename Array>
  void Curve(const Array& values, int count) {
    for (int i = 0; i < ProfileBlock::kEntries; ++i) {
      // Entries past the sample count carry no meaning and are stored as zero.
      if (i >= count) {
        Int(0);
        continue;
      }
      if constexpr (std::is_same_v<typename Array::value_type, float>) {
        Float(values[static_cast<std::size_t>(i)]);
      } else {
        Int(values[static_cast<std::size_t>(i)]);
      }
    }
  }
  const std::string& Bytes() const { return bytes_; }

private:
  void U32(std::uint32_t u) {
    // Shifting fixes the byte order whatever the host's: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) bytes_ += static_cast<char>((u >> (8 * i)) & 0xFF);
  }
  std::string bytes_;
};

class Reader {
public:
  explicit Reader(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}
  std::uint32_t U32() {
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | At(at_ + static_cast<std::size_t>(i));
    at_ += 4;
    return u;
  }
  std::int32_t Int() { return static_cast<std::int32_t>(U32()); }
  float Float() {
    const std::uint32_t u = U32();
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  void Skip(std::size_t n) { at_ += n; }

private:
  // Reading past the end gives zero bytes, so Reader itself never fails.
  unsigned char At(std::size_t i) const { return i < bytes_.size() ? bytes_[i] : 0; }
  const std::vector<unsigned char>& bytes_;
  std::size_t at_ = 0;
};

// Infinity fails the comparison; a NaN would fail it too, but the first test lets it through.
bool Shown(float value) { return std::isnan(value) || std::fabs(value) <= CProfileFile::kLargestShown; }

bool InRange(const ProfileBlock& block) {
  // Only entries within the sample count are judged; a negative count judges none, and m_anExtra
  // is not examined.
  const int count = std::clamp(block.m_nSampleCount, 0, ProfileBlock::kEntries);
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
    if (!Shown(block.m_afTime[i]) || !Shown(static_cast<float>(block.m_anGraph1[i])) ||
        !Shown(static_cast<float>(block.m_anGraph2[i])))
      return false;
  }
  return true;
}

}  // namespace

bool CProfileFile::Write(const std::string& path, const ProfileBlock& block) {
  std::error_code ignored;
  return Write(path, block, ignored);
}

bool CProfileFile::Write(const std::string& path, const ProfileBlock& block, std::error_code& error) {
  const int count = std::max(0, std::min(block.m_nSampleCount, ProfileBlock::kEntries));
  Writer w;
  w.Int(block.m_nCb2Flag);
  w.Zeros(4);
  w.Zeros(8);  // the reserved words carry no meaning
  w.Int(block.m_nPol);
  w.Int(block.m_nRateConstant);
  w.Float(block.m_fSampleTime);
  w.Int(block.m_nVfactor);
  // The count goes out as given while the curves use the limited one, so a count above kEntries
  // reads back unchanged.
  w.Int(block.m_nSampleCount);
  w.Int(block.m_nChannelMask);
  w.Zeros(4);
  w.Int(block.m_nPr);
  w.Curve(block.m_anGraph1, count);
  w.Curve(block.m_anGraph2, count);
  w.Curve(block.m_anExtra, count);
  w.Zeros(kArrayBytes);
  w.Curve(block.m_afTime, count);
  w.Zeros(kTailBytes);
  return platform::AtomicFileWriter::Write(path, w.Bytes(), error);
}

CProfileFile::ReadResult CProfileFile::Read(const std::string& path, ProfileBlock& shown, std::string* reason) {
  platform::RegularFileReader file;
  const platform::RegularFileReader::Result result = file.Read(path, kFileBytes);
  if (reason) *reason = file.Reason();
  // Tested before the general failure, so an oversized file counts as a wrong length and not as
  // one that cannot be opened.
  if (result == platform::RegularFileReader::Result::kTooLarge) return ReadResult::WrongLength;
  if (result != platform::RegularFileReader::Result::kRead) return ReadResult::CannotOpen;
  const std::vector<unsigned char> bytes(file.Bytes().begin(), file.Bytes().end());
  // A file of the wrong length must leave the capture on screen whole.
  if (bytes.size() != kFileBytes) return ReadResult::WrongLength;
  // Decoding goes into a local block, so a refusal by InRange leaves shown as it was.
  ProfileBlock block;
  Reader r(bytes);
  block.m_nCb2Flag = r.Int();
  r.Skip(4);
  block.m_nReserved1 = r.Int();
  block.m_nReserved2 = r.Int();
  block.m_nPol = r.Int();
  block.m_nRateConstant = r.Int();
  block.m_fSampleTime = r.Float();
  block.m_nVfactor = r.Int();
  block.m_nSampleCount = r.Int();
  block.m_nChannelMask = r.Int();
  r.Skip(4);
  block.m_nPr = r.Int();
  for (auto& v : block.m_anGraph1) v = r.Int();
  for (auto& v : block.m_anGraph2) v = r.Int();
  for (auto& v : block.m_anExtra) v = r.Int();
  // The fourth array is written as zeros and has no field; skipping it brings the reader to the
  // times.
  r.Skip(kArrayBytes);
  for (auto& v : block.m_afTime) v = r.Float();
  if (!InRange(block)) return ReadResult::OutOfRange;
  shown = block;
  return ReadResult::Ok;
}
