#pragma once
#include <string>

namespace platform {

// A file held open for appending, each text handed to the system in one call and so in
// the file before Append returns. Opened as a std::ofstream opens for appending.
class AppendFile {
public:
  AppendFile() = default;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile();

  bool Open(const std::string& path);  // made when missing
  bool IsOpen() const { return fd_ >= 0; }
  void Close();
  // False when not all of it could be written.
  bool Append(const std::string& text);
  // True when path names the file held open, not one put in its place.
  bool IsAt(const std::string& path) const;

private:
  int fd_ = -1;
};

}  // namespace platform
