/*
 * Keeps the flags and counters behind the line's phase, which Now() works out afresh on each call.
 * A new command, a cut transfer and a time-out each clear a different part of them.
 */
#include "link/CLineState.h"

#include <utility>

CLineState::Phase CLineState::Now() const {
  // The order decides: a command is still awaited while its raw bytes or block are under way.
  if (settling_) return Phase::Settling;
  if (IsSendingRaw()) return Phase::SendingRaw;
  if (IsReceivingBlock()) return Phase::ReceivingBlock;
  return awaiting_ ? Phase::Awaiting : Phase::Idle;
}

void CLineState::CommandWritten() {
  // Wipes the download, so BeginRaw must follow this call.
  ForgetDownload();
  blockCut_ = false;
  awaiting_ = true;
}

void CLineState::End() {
  ForgetTransfer();
  ForgetDownload();
  awaiting_ = false;
  settling_ = false;
  blockCut_ = false;
}

void CLineState::EndTransfer() {
  // Read before ForgetTransfer, which zeroes the count it depends on.
  blockCut_ = blockCut_ || IsReceivingBlock();
  ForgetTransfer();
  downloadCut_ = downloadDriver_ != nullptr;
}

void CLineState::Settle(std::uint64_t now, int baud) {
  End();
  // Set after End(), which clears it.
  settling_ = true;
  quiet_.Begin(now, baud);
}

void CLineState::BeginRaw(const CController* driver, int count, std::uint64_t now) {
  rawDriver_ = count > 0 ? driver : nullptr;
  rawLeft_ = count > 0 ? count : 0;
  downloadDriver_ = driver;
  downloadCut_ = false;
  lastRawAt_ = now;
}

void CLineState::RawByteSent(std::uint64_t now) {
  lastRawAt_ = now;
  if (rawLeft_ > 0 && --rawLeft_ == 0) rawDriver_ = nullptr;
}

void CLineState::ExpectBlock(std::size_t count) {
  block_.assign(count, 0);
  blockLeft_ = count;
}

std::vector<std::uint8_t> CLineState::TakeBlock() {
  std::vector<std::uint8_t> block = std::move(block_);
  block_.clear();
  blockLeft_ = 0;
  return block;
}

void CLineState::ForgetTransfer() {
  rawLeft_ = 0;
  rawDriver_ = nullptr;
  block_.clear();
  blockLeft_ = 0;
}

void CLineState::ForgetDownload() {
  downloadDriver_ = nullptr;
  downloadCut_ = false;
  lastRawAt_ = 0;
}
