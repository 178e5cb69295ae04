#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace platform {

// Reads a file that a user named, only when it is a regular file (a link
// to one is followed). A folder, a named pipe, a socket or a device is
// refused before anything is read, and the open never waits: a pipe
// without a writer would hold QV until something wrote into it. Nothing
// here throws; every reader of a user's file goes through it.
class RegularFileReader {
public:
  enum class Result { kRead, kNotAFile, kCannotOpen, kCannotRead, kTooLarge };
  static constexpr std::uintmax_t kNoLimit = std::numeric_limits<std::uintmax_t>::max();

  // The whole file; kTooLarge, with nothing kept, when it holds more than largest bytes.
  Result Read(const std::string& path, std::uintmax_t largest = kNoLimit);
  // At most count bytes from its start.
  Result ReadHead(const std::string& path, std::size_t count);
  // Whether it is a file that can be read, found by opening it as a read
  // would; nothing is read. Reason says why not.
  Result Check(const std::string& path);

  const std::string& Bytes() const { return bytes_; }
  std::string TakeBytes() { return std::move(bytes_); }
  Result LastResult() const { return result_; }
  std::error_code Error() const { return error_; }
  // Why the last file was not read, as a sentence for a message
  // ("It is a folder, not a file."); empty after a read.
  std::string Reason() const;

private:
  Result ReadUpTo(const std::string& path, std::uintmax_t largest, bool refuseLarger);
  Result Fail(Result result, int error);
  Result NotAFile(unsigned mode);

  std::string bytes_;
  std::error_code error_;
  Result result_ = Result::kRead;
  const char* kind_ = "";
};

}  // namespace platform
