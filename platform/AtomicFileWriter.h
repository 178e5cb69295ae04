#pragma once
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// A file that replaces the old one only once it is complete on disk: the
// content goes to a temporary file beside it, which Commit flushes, checks
// and renames over the old one. When any step fails the old file stays.
class AtomicFileWriter : public std::ostream {
public:
  AtomicFileWriter();
  explicit AtomicFileWriter(const std::string& path);
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  ~AtomicFileWriter() override;  // an uncommitted file is discarded

  // Creates the temporary file; false when the folder takes none.
  bool Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  // False, with the old file untouched, when anything failed to reach the disk.
  bool Commit();
  void Discard();

  // Why the last Open or Commit failed.
  std::error_code Error() const { return error_; }

  // The whole content at once.
  static bool Write(const std::string& path, std::string_view bytes);
  static bool Write(const std::string& path, std::string_view bytes, std::error_code& error);
  // A copy of from that replaces to only once it is complete.
  static bool Copy(const std::string& from, const std::string& to, std::error_code& error);

private:
  bool Finish();
  bool Failed();

  std::stringbuf buffer_;
  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  std::error_code error_;
};

}  // namespace platform
