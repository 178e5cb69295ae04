#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/CQuietLine.h"

class CController;

// Whose bytes are on one port's line: nobody's; the answer to the command written last; a
// counted block that command asked for; raw program bytes going out one at a time for the
// driver that began them; or nobody's once the line has fallen quiet after a time-out.
// End() forgets all of it at once.
class CLineState {
public:
  enum class Phase { Idle, Awaiting, ReceivingBlock, SendingRaw, Settling };
  Phase Now() const;
  bool IsIdle() const { return Now() == Phase::Idle; }

  // A command was written; its answer is awaited until its driver's deadline.
  void CommandWritten();
  bool IsCommandOutstanding() const { return awaiting_; }

  // The command ended (a time-out, the scan's end): nothing is awaited, counted or sent raw
  // any more.
  void End();
  // Its answer came. Raw bytes the controller still counts go on: it may answer before them.
  void Answered() { awaiting_ = false; }
  // Ends the block and the raw bytes riding on the command, which still awaits its end:
  // the line they were counted on closed, was lost or re-opened, or their operation went.
  // A download cut so is over.
  void EndTransfer();
  // Ends the command at now, then nothing is written until the line, running at baud, falls
  // quiet (see CQuietLine).
  void Settle(std::uint64_t now, int baud);
  void EndSettling() { settling_ = false; }
  bool IsSettling() const { return settling_; }
  bool HasFallenQuiet(std::uint64_t now) const { return quiet_.IsQuiet(now); }
  // A byte came in at now.
  void Heard(std::uint64_t now) { quiet_.Heard(now); }

  // The command just written at now begins a download for driver: its next count bytes go
  // out one at a time, unframed (none without a count), and its answer may follow the last.
  void BeginRaw(const CController* driver, int count, std::uint64_t now);
  bool IsSendingRaw() const { return rawLeft_ > 0; }
  bool IsSendingRawFor(const CController* driver) const { return IsSendingRaw() && rawDriver_ == driver; }
  // One raw byte went out at now; after the last the command awaits its answer as any other.
  void RawByteSent(std::uint64_t now);
  // The download's command still awaits its answer for driver; it times out counted from
  // the last raw byte, or at once when cut, for then no answer can come.
  bool IsAwaitingDownloadFor(const CController* driver) const {
    return awaiting_ && downloadDriver_ != nullptr && downloadDriver_ == driver;
  }
  bool IsDownloadCut() const { return downloadCut_; }
  // The block the command awaited was dropped unfinished: its answer cannot come.
  bool IsBlockCut() const { return blockCut_; }
  std::uint64_t LastRawByteAt() const { return lastRawAt_; }

  // The next count bytes received are a block, not lines.
  void ExpectBlock(std::size_t count);
  bool IsReceivingBlock() const { return blockLeft_ > 0; }
  std::size_t BlockBytesLeft() const { return blockLeft_; }
  // Where the next count bytes received go; count is at most BlockBytesLeft().
  std::uint8_t* BlockTail() { return block_.data() + (block_.size() - blockLeft_); }
  void BlockReceived(std::size_t count) { blockLeft_ -= count; }
  const std::vector<std::uint8_t>& Block() const { return block_; }
  // The whole block, handed on; the line takes lines again.
  std::vector<std::uint8_t> TakeBlock();

private:
  void ForgetTransfer();
  void ForgetDownload();

  bool awaiting_ = false;
  bool settling_ = false;
  CQuietLine quiet_;
  int rawLeft_ = 0;
  const CController* rawDriver_ = nullptr;
  const CController* downloadDriver_ = nullptr;
  bool downloadCut_ = false;
  bool blockCut_ = false;
  std::uint64_t lastRawAt_ = 0;
  std::vector<std::uint8_t> block_;
  std::size_t blockLeft_ = 0;
};
