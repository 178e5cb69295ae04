/*
 * Plays a controller that mixes text commands with raw binary transfers over one byte memory. RX31
 * and RX32 set the address and count that MR1=4 and CB22=10 then use, so they must come first. An
 * upload is answered at once from memory; a download makes rawWanted_ nonzero, and HearRaw then
 * takes bytes until the count is used up and the sum goes out. SetProgramImage and ProgramImage
 * work on the same memory, so a test can plant or read back what a transfer carries.
 */
#include "tests/sim/SimTQx3x.h"

namespace sim {

namespace {

constexpr int kUploadMode = 4;
constexpr int kDownloadBit = 22;
constexpr const char* kDownloadValue = "10";
constexpr int kLastTransferNumber = 1 << 20;
constexpr int kResetBaud = 9600;

std::vector<std::string> Error(SimError error) { return {ErrorLine(error)}; }

}  // namespace

SimTQx3x::SimTQx3x(const std::string& model, int address)
    : SimFamilyController(model, "TQx3x", address, LineFormat::k7O1) {
  // QV's re-scan after a RESET gives a TQx3x no more than its first probe's 200 ms.
  SetBootTime(150);
  Handle("##", [this](const SimCommand&) { return LineFormatReset(); });
  Handle("MR", [this](const SimCommand& c) { return RunMode(c); });
  Handle("RX", [this](const SimCommand& c) { return Transfer(c); });
  Handle("CB", [this](const SimCommand& c) { return ControlBit(c); });
  Handle("COMP", [this](const SimCommand&) { return Compare(); });
}

std::string SimTQx3x::IdentificationTail() const { return std::string(":CHS=") + (ChecksumMode() ? "1" : "0"); }

std::vector<std::string> SimTQx3x::LineFormatReset() {
  // Defaults, checksum off, and after the prompt the line's reset settings.
  RestoreDefaults();
  SetBaud(kResetBaud);
  SetFormat(LineFormat::k7O1);
  return {"Y"};
}

std::vector<std::string> SimTQx3x::RunMode(const SimCommand& command) {
  if (!command.index || !Store().InRange("MR", *command.index)) return Error(SimError::kIndexOutOfRange);
  // With both bounds at 4 only that value starts an upload; a query or another value goes on to
  // the auto-start setting.
  if (IntValue(command, kUploadMode, kUploadMode)) return Upload();
  return AutoStartCommand("MR1", command);
}

std::vector<std::string> SimTQx3x::Transfer(const SimCommand& command) {
  if (!command.index || !Store().InRange("RX", *command.index)) return Error(SimError::kIndexOutOfRange);
  // A reference, so the assignment below changes the member itself; the range check has already
  // refused other indexes.
  std::uint32_t& number = *command.index == 31 ? transferAddress_ : transferCount_;
  const std::string name = "RX" + std::to_string(*command.index);
  if (!command.value) return {name + "=" + std::to_string(number)};
  const std::optional<int> value = IntValue(command, 0, kLastTransferNumber);
  if (!value) return Error(SimError::kValueOutOfRange);
  number = static_cast<std::uint32_t>(*value);
  return {kAck};
}

std::vector<std::string> SimTQx3x::ControlBit(const SimCommand& command) {
  // The value is compared as text, so CB22=1 is an ordinary bit setting and goes to the store.
  if (command.index != kDownloadBit || command.value != kDownloadValue) return Store().Answer(command);
  // The counted bytes come next, raw; the answer follows the last of them.
  rawWanted_ = transferCount_;
  download_.clear();
  downloadSum_ = 0;
  // With a count of 0 no byte will arrive to trigger the answer, so it is given now.
  return rawWanted_ == 0 ? DownloadAnswer() : std::vector<std::string>{};
}

std::vector<SimController::Transmission> SimTQx3x::HearRaw(char byte) {
  if (rawWanted_ == 0) return {};
  // Unsigned first: where char is signed, a byte such as 0xFF would otherwise lower the sum.
  const auto value = static_cast<std::uint8_t>(byte);
  // The size before push_back is the offset of this byte, so the store must come before the
  // append.
  SetByte(transferAddress_ + static_cast<std::uint32_t>(download_.size()), value);
  download_.push_back(value);
  downloadSum_ += value;
  if (--rawWanted_ > 0) return {};
  return {Transmit(DownloadAnswer())};
}

std::string SimTQx3x::SumLine(std::uint32_t sum) const {
  // A shift by 32 or more needs no mask, as the sum has 32 bits. Cut to 8 bits, a sum of 300 goes
  // out as 44.
  const std::uint64_t cut = sumBits_ >= 32 ? sum : sum & ((std::uint64_t{1} << sumBits_) - 1);
  return "chs=" + std::to_string(cut);
}

std::vector<std::string> SimTQx3x::DownloadAnswer() const { return {SumLine(downloadSum_), "Y"}; }

std::vector<std::string> SimTQx3x::Upload() {
  // The block and the line after it go out as one: in checksum mode its digits cover both.
  std::string block;
  std::uint32_t sum = 0;
  for (std::uint32_t i = 0; i < transferCount_; ++i) {
    const std::uint8_t byte = ByteAt(transferAddress_ + i);
    block += static_cast<char>(byte);
    sum += byte;
  }
  // A shorter block passes whole and leaves the cut armed: with a cut after 100, the two size
  // bytes still arrive and the program block is the one broken. Clearing it lets a retry succeed.
  if (cutAfter_ && block.size() > *cutAfter_) {
    SayBytes(block.substr(0, *cutAfter_));
    cutAfter_.reset();
    return {};
  }
  return {block + SumLine(sum)};
}

std::vector<std::string> SimTQx3x::Compare() const {
  // The program just received against the saved one: "Y", or the first line that differs.
  const std::vector<std::string>& sent = Program();
  const std::vector<std::string>& saved = SavedProgram();
  // Counts the equal lines at the front, so the answer is zero-based: a difference in the second
  // line gives COMP=1, as does a sent program that ends after one matching line.
  std::size_t line = 0;
  while (line < sent.size() && line < saved.size() && sent[line] == saved[line]) ++line;
  if (line == sent.size() && line == saved.size()) return {"Y"};
  return {"COMP=" + std::to_string(line)};
}

void SimTQx3x::SetProgramImage(const std::vector<std::uint8_t>& image) {
  const auto size = static_cast<std::uint32_t>(image.size());
  // 300 is stored as 1 and 44. Two bytes hold sizes up to 65535, the most that ProgramImage can
  // read back.
  SetByte(kSizeAddress, static_cast<std::uint8_t>(size >> 8));
  SetByte(kSizeAddress + 1, static_cast<std::uint8_t>(size & 0xFF));
  for (std::uint32_t i = 0; i < size; ++i) SetByte(kProgramAddress + i, image[i]);
}

std::vector<std::uint8_t> SimTQx3x::ProgramImage() const {
  const std::uint32_t size = ByteAt(kSizeAddress) * 256u + ByteAt(kSizeAddress + 1);
  std::vector<std::uint8_t> image;
  for (std::uint32_t i = 0; i < size; ++i) image.push_back(ByteAt(kProgramAddress + i));
  return image;
}

std::uint8_t SimTQx3x::ByteAt(std::uint32_t address) const {
  // An address never written reads as 0, so an upload may run past the end of memory_.
  return address < memory_.size() ? memory_[address] : 0;
}

void SimTQx3x::SetByte(std::uint32_t address, std::uint8_t byte) {
  // Grows to just hold the address; the gap is filled with zeros.
  if (address >= memory_.size()) memory_.resize(address + 1);
  memory_[address] = byte;
}

}  // namespace sim
