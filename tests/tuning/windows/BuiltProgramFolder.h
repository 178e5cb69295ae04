#pragma once
// The program folder as the build leaves it, copied into a scratch folder of
// the test's own: its folders and data files, not the program and its
// libraries, which the test itself stands in for.
#include <filesystem>
#include <string>

#include <QTemporaryDir>

namespace apptest {

class BuiltProgramFolder {
public:
  BuiltProgramFolder() {
    namespace fs = std::filesystem;
    const fs::path built(QV_BUILD_PROGRAM_DIR);
    fs::create_directories(Root());
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(built)) {
      const fs::path copy = fs::path(Root()) / fs::relative(entry.path(), built);
      if (entry.is_directory()) {
        fs::create_directories(copy);
      } else if (entry.is_regular_file() && !Executable(entry)) {
        fs::copy_file(entry.path(), copy);
      }
    }
  }

  // Ends in '/', as the frame keeps it.
  std::string Path() const { return Root() + "/"; }

private:
  static bool Executable(const std::filesystem::directory_entry& entry) {
    return (entry.status().permissions() & std::filesystem::perms::owner_exec) != std::filesystem::perms::none;
  }
  std::string Root() const { return dir_.path().toStdString() + "/prog"; }

  QTemporaryDir dir_;
};

}  // namespace apptest
