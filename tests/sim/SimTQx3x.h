#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/sim/SimFamilyController.h"

namespace sim {

// A TQN3x or TQW35x controller: an empty line answers the program state, "##" and MR1,
// COMP, and the binary transfers: RX31 sets the memory address and RX32 the byte count
// of the next MR1=4 upload or CB22=10 download. 9600 baud, 7O1.
class SimTQx3x : public SimFamilyController {
public:
  // Where the program's size (two bytes, high first) and the program itself are kept.
  static constexpr std::uint32_t kSizeAddress = 32768;
  static constexpr std::uint32_t kProgramAddress = 32800;

  explicit SimTQx3x(const std::string& model = "TQN31", int address = 0);

  // The binary program in memory, with its size in front of it.
  void SetProgramImage(const std::vector<std::uint8_t>& image);
  std::vector<std::uint8_t> ProgramImage() const;

  // The bytes of the last download and their whole sum.
  const std::vector<std::uint8_t>& LastDownload() const { return download_; }
  std::uint32_t LastDownloadSum() const { return downloadSum_; }

  // The width its sums after "chs=" are cut to: firmware differs; 32 holds every sum.
  void SetSumBits(unsigned bits) { sumBits_ = bits; }

  // The next upload longer than bytes stops after that many, with no line after it, as
  // when the controller is reset or the cable pulled mid-block.
  void CutUploadAfter(std::size_t bytes) { cutAfter_ = bytes; }
  // Reset by hand, as after a download cut short: the bytes it still waited for are given
  // up and it takes lines again. The line format stays the test's.
  void ResetByHand() { rawWanted_ = 0; }

  std::size_t RawBytesWanted() const override { return rawWanted_; }
  std::vector<Transmission> HearRaw(char byte) override;

protected:
  std::string StatusLine() const override { return Running() ? "Program running" : "Y"; }
  std::string IdentificationTail() const override;
  bool BaudAtOnce() const override { return Address() == 0; }
  LineFormat ResetFormat() const override { return LineFormat::k7O1; }

private:
  std::vector<std::string> RunMode(const SimCommand& command);
  std::vector<std::string> Transfer(const SimCommand& command);
  std::vector<std::string> ControlBit(const SimCommand& command);
  std::vector<std::string> LineFormatReset();
  std::vector<std::string> Compare() const;
  std::vector<std::string> Upload();
  std::vector<std::string> DownloadAnswer() const;
  std::uint8_t ByteAt(std::uint32_t address) const;
  void SetByte(std::uint32_t address, std::uint8_t byte);
  std::string SumLine(std::uint32_t sum) const;

  std::uint32_t transferAddress_ = 0;
  std::uint32_t transferCount_ = 0;
  std::size_t rawWanted_ = 0;
  std::vector<std::uint8_t> memory_;
  std::vector<std::uint8_t> download_;
  std::uint32_t downloadSum_ = 0;
  std::optional<std::size_t> cutAfter_;
  unsigned sumBits_ = 32;
};

}  // namespace sim
