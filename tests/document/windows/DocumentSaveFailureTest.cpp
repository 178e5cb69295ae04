/*
 * Saves a document once under a good name, changes it, then saves it under a name that may be
 * refused. Each case brings the name, a step that prepares the place, and a wrapper that runs the
 * save under its own condition. The expected reason is an errno value, turned into text with
 * strerror. The path comes from the harness's savePath, which must be set before the command is
 * triggered.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <QFile>
#include <QTest>

#include "tests/app/WhenItOpens.h"
#include "tests/document/windows/DocumentHarness.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/WriteCases.h"

namespace {

namespace fs = std::filesystem;
using apptest::DocumentHarness;
using platform::Answer;

constexpr int kNew = 57600, kSave = 57603, kSaveAs = 57604;

// The error_code overload gives false for a path that cannot be examined, such as a name that is
// too long, where the other overload would throw. A folder gives false too.
bool IsFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// Set up anew ahead of each save in this test, because the question comes up while the command is
// still running.
void KeepSetup() { apptest::WhenItOpens("id1141", [](QWidget&) {}); }

struct SaveAsCase {
  const char* legend;
  std::string name;                                 // chosen in the dialog
  std::function<void(const fs::path& at)> make;     // what stands at the name before
  std::function<void(std::function<void()>)> save;  // how the save runs
  int error;                                        // the reason given; 0 when it is saved
};
void PrintTo(const SaveAsCase& c, std::ostream* out) { *out << c.legend; }

const auto kPlainly = [](const std::function<void()>& save) { save(); };
const auto kNothing = [](const fs::path&) {};

class DocumentSaveAs : public ::testing::TestWithParam<SaveAsCase> {
protected:
  void SetUp() override {
    ASSERT_TRUE(d.Start());
    // Another user saves here too.
    fs::permissions(d.dir.path().toStdString(), fs::perms::all);
  }
  DocumentHarness d;
};

// A Save As that fails says which file and why, and leaves the document as
// it was: its path, its title and its changes, so the next Save goes where
// the document is. One that succeeds makes the new file the document's.
TEST_P(DocumentSaveAs, EitherMovesTheDocumentOrSaysWhyAndLeavesItAsItWas) {
  const SaveAsCase& c = GetParam();
  d.h.questions.Expect("set to default", Answer::Ok);
  d.Command(kNew);
  QTest::keyClicks(d.View(), "MA 5");
  d.savePath = d.Path("kept.qvd");
  KeepSetup();
  d.Command(kSaveAs);
  ASSERT_EQ(d.Doc()->GetPathName(), d.savePath);
  QTest::keyClick(d.View(), Qt::Key_Return);
  // "MR 7" is typed after the first save, so finding it in a file proves that a later save wrote
  // there.
  QTest::keyClicks(d.View(), "MR 7");
  ASSERT_TRUE(d.Doc()->IsModified());

  const fs::path chosen = d.dir.path().toStdString() + "/" + c.name;
  c.make(chosen);
  const std::string before = IsFile(chosen) ? DocumentHarness::Read(QString::fromStdString(chosen)) : "";
  d.savePath = QString::fromStdString(chosen.string());
  // Drops the messages of the first part, so that those checked below belong to this save.
  d.h.questions.Clear();
  KeepSetup();
  c.save([&] { d.Command(kSaveAs); });

  if (c.error == 0) {
    // The streamed front() is evaluated only when the check fails, so never on an empty list.
    EXPECT_TRUE(d.h.questions.Texts().empty()) << d.h.questions.Texts().front();
    EXPECT_EQ(d.Doc()->GetPathName(), d.savePath);
    EXPECT_EQ(d.Window()->windowTitle(), QString::fromStdString(c.name));
    EXPECT_FALSE(d.Doc()->IsModified());
    EXPECT_NE(DocumentHarness::Read(d.savePath).find("MR 7"), std::string::npos);
    return;
  }
  ASSERT_FALSE(d.h.questions.Texts().empty());
  EXPECT_EQ(d.h.questions.Texts().back(),
            "Unable to save the document.\r\n" + chosen.string() + ": " + std::strerror(c.error));
  EXPECT_EQ(d.Doc()->GetPathName(), d.Path("kept.qvd"));
  EXPECT_EQ(d.Window()->windowTitle(), "kept.qvd (Modified)");
  EXPECT_TRUE(d.Doc()->IsModified());
  // For protected.qvd this compares the old text. For full.qvd nothing stood there before, so a
  // file left behind would have to be empty.
  if (IsFile(chosen)) {
    EXPECT_EQ(DocumentHarness::Read(d.savePath), before) << "the file stays as it was";
  }

  // savePath still holds the refused name, so a Save that asked for a path again would miss
  // kept.qvd and fail here.
  KeepSetup();
  d.Command(kSave);
  EXPECT_NE(DocumentHarness::Read(d.Path("kept.qvd")).find("MR 7"), std::string::npos) << "Save goes where it was";
  EXPECT_FALSE(d.Doc()->IsModified());
}

// 252 letters and ".qvd" make 256 bytes, one more than the usual limit of 255 for a name. The full
// disk is played by a file size limit, hence EFBIG. The protected file is saved as another user,
// since permission bits do not stop the superuser.
INSTANTIATE_TEST_SUITE_P(
    Places, DocumentSaveAs,
    ::testing::Values(
        SaveAsCase{"name_at_the_limit", testing_support::LongestName(".qvd"), kNothing, kPlainly, 0},
        SaveAsCase{"name_too_long", std::string(252, 'n') + ".qvd", kNothing, kPlainly, ENAMETOOLONG},
        SaveAsCase{"folder_at_the_name", "folder.qvd", [](const fs::path& at) { fs::create_directory(at); }, kPlainly,
                   EISDIR},
        SaveAsCase{"missing_folder", "no/such/lost.qvd", kNothing, kPlainly, ENOENT},
        SaveAsCase{"write_protected_file", "protected.qvd",
                   [](const fs::path& at) { testing_support::Put(at, "the old document", fs::perms(0444)); },
                   testing_support::AsOtherUser, EACCES},
        SaveAsCase{"full_disk", "full.qvd", kNothing,
                   [](const std::function<void()>& save) { testing_support::WithFileSizeLimitHere(16, save); },
                   EFBIG}),
    [](const auto& info) { return std::string(info.param.legend); });

}  // namespace
