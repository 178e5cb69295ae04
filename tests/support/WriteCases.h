#pragma once
// The places a user's file may be written to, as one table that every writer
// of QV and of the libraries runs through.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

namespace fs = std::filesystem;

// Runs work as a user other than root: root may write any file the file
// system lets it, so a write-protected file shows only to another user.
inline void AsOtherUser(const std::function<void()>& work) {
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::seteuid(65534), 0);
  }
  work();
  if (root) {
    ASSERT_EQ(::seteuid(0), 0);
  }
}

// Runs work with the test's own rights inside AsOtherUser: what happens to the
// folder meanwhile is done by someone else.
inline void AsTheTestsUser(const std::function<void()>& work) {
  const uid_t as = ::geteuid();
  const bool switched = as != ::getuid();
  if (switched) {
    ASSERT_EQ(::seteuid(::getuid()), 0);
  }
  work();
  if (switched) {
    ASSERT_EQ(::seteuid(as), 0);
  }
}

inline std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The longest name a folder takes.
inline std::string LongestName(const std::string& extension) {
  return std::string(255 - extension.size(), 'n') + extension;
}

struct WriteCase {
  const char* legend;
  std::function<void(const fs::path& folder)> make;  // what the folder holds before
  std::string target;                                // the name written to
  std::string holder;                                // the file that holds the content after ("" none)
  bool holdsNew;                                     // the new content, else the old one
  std::string link;                                  // a name that must still be a link after
  std::errc error;                                   // why the write fails; errc{} when it does not
  bool otherUser;                                    // written as a user other than root
  // What the test's user does to the folder between the writer's open and its commit.
  std::function<void(const fs::path& folder)> meanwhile = {};
};

inline void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.legend; }

inline void Put(const fs::path& path, const std::string& bytes, fs::perms mode = fs::perms(0644)) {
  std::ofstream(path, std::ios::binary) << bytes;
  fs::permissions(path, mode);
}

constexpr const char* kOldContent = "the old content";

inline const std::vector<WriteCase>& WriteCases() {
  const auto old = [](const std::string& name, fs::perms mode = fs::perms(0644)) {
    return [name, mode](const fs::path& folder) { Put(folder / name, kOldContent, mode); };
  };
  static const std::vector<WriteCase> cases = {
      {"new_file", [](const fs::path&) {}, "data.txt", "data.txt", true, "", {}, false},
      {"old_file", old("data.txt"), "data.txt", "data.txt", true, "", {}, false},
      {"name_at_the_limit", [](const fs::path&) {}, LongestName(".txt"), LongestName(".txt"), true, "", {}, false},
      {"old_file_at_the_limit", old(LongestName(".txt")), LongestName(".txt"), LongestName(".txt"), true, "", {}, false},
      {"link_to_a_file",
       [](const fs::path& folder) {
         Put(folder / "data.txt", kOldContent);
         fs::create_symlink(folder / "data.txt", folder / "link.txt");
       },
       "link.txt", "data.txt", true, "link.txt", {}, false},
      {"link_to_a_file_not_yet_written",
       [](const fs::path& folder) { fs::create_symlink(folder / "data.txt", folder / "link.txt"); }, "link.txt",
       "data.txt", true, "link.txt", {}, false},
      {"relative_link_not_yet_written",
       [](const fs::path& folder) {
         fs::create_directory(folder / "sub");
         fs::create_symlink("sub/data.txt", folder / "link.txt");
       },
       "link.txt", "sub/data.txt", true, "link.txt", {}, false},
      {"link_into_a_missing_folder",
       [](const fs::path& folder) { fs::create_symlink(folder / "missing" / "data.txt", folder / "link.txt"); },
       "link.txt", "", false, "link.txt", std::errc::no_such_file_or_directory, false},
      {"write_protected_file", old("data.txt", fs::perms(0444)), "data.txt", "data.txt", false, "",
       std::errc::permission_denied, true},
      {"write_protected_through_a_link",
       [](const fs::path& folder) {
         Put(folder / "data.txt", kOldContent, fs::perms(0444));
         fs::create_symlink(folder / "data.txt", folder / "link.txt");
       },
       "link.txt", "data.txt", false, "link.txt", std::errc::permission_denied, true},
      {"writable_file_of_another_user", old("data.txt", fs::perms(0666)), "data.txt", "data.txt", true, "", {}, true},
      {"made_write_protected_before_the_commit", old("data.txt", fs::perms(0666)), "data.txt", "data.txt", false, "",
       std::errc::permission_denied, true,
       [](const fs::path& folder) { fs::permissions(folder / "data.txt", fs::perms(0444)); }},
  };
  return cases;
}

// The cases for a writer that cannot be stopped between its open and its commit.
inline std::vector<WriteCase> WriteCasesInOneGo() {
  std::vector<WriteCase> cases;
  for (const WriteCase& c : WriteCases())
    if (!c.meanwhile) cases.push_back(c);
  return cases;
}

// One writer as the table drives it: write puts content at a path, runs
// meanwhile between its open and its commit, and answers why it failed
// (nothing when it did not); a writer that does not say why answers any error
// on failure.
struct WriterUnderTest {
  std::function<std::error_code(const std::string& path, const std::function<void()>& meanwhile)> write;
  std::string content;
  bool tellsWhy;
};

inline void CheckWriteCase(const WriteCase& c, const WriterUnderTest& writer) {
  const fs::path folder = fs::temp_directory_path() / ("qv_write_" + std::to_string(::getpid()) + "_" + c.legend);
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::all);  // another user writes here too
  c.make(folder);
  std::error_code error;
  const auto meanwhile = [&] {
    if (c.meanwhile) AsTheTestsUser([&] { c.meanwhile(folder); });
  };
  const auto write = [&] { error = writer.write((folder / c.target).string(), meanwhile); };
  if (c.otherUser) {
    AsOtherUser(write);
  } else {
    write();
  }
  if (c.error == std::errc{}) {
    EXPECT_FALSE(error) << error.message();
  } else if (writer.tellsWhy) {
    EXPECT_EQ(error, c.error) << error.message();
  } else {
    EXPECT_TRUE(error) << "the write fails";
  }
  if (!c.holder.empty()) {
    EXPECT_EQ(FileText(folder / c.holder), c.holdsNew ? writer.content : kOldContent);
  }
  if (!c.link.empty()) {
    EXPECT_TRUE(fs::is_symlink(folder / c.link)) << "the link stays a link";
  }
  EXPECT_FALSE(fs::exists(folder / "missing")) << "no folder is made";
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "left behind: " << entry.path();
  }
  fs::remove_all(folder);
}

}  // namespace testing_support
