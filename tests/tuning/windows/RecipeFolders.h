#pragma once
// A program folder with its recipe library and a project folder, both in a
// scratch folder of the test's own, with the messages recorded.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QTemporaryDir>

#include "platform/Files.h"
#include "tests/app/WhenItOpens.h"
#include "tests/support/ScriptedQuestions.h"

namespace apptest {

class RecipeFolders : public ::testing::Test {
protected:
  RecipeFolders() {
    std::filesystem::create_directories(Program() + "/RCPLIB");
    std::filesystem::create_directories(Root() + "/Tune/Motor1");
    platform::SetProgramFolder(Program());
  }
  ~RecipeFolders() override { platform::SetProgramFolder(""); }

  std::string Root() const { return scratch_.path().toStdString(); }
  std::string Program() const { return Root() + "/prog"; }
  std::string Library() const { return Program() + "/RCPLIB/"; }
  // As the wizard gives it, with a trailing slash.
  std::string Project() const { return Root() + "/Tune/Motor1/"; }

  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The file dialog that opens next takes path.
  static void ChooseFile(const std::string& path) {
    WhenModalOpens<QFileDialog>([path](QFileDialog& dialog) {
      dialog.selectFile(QString::fromStdString(path));
      QMetaObject::invokeMethod(&dialog, "accept");
    });
  }

  testing_support::ScriptedQuestions questions;

private:
  QTemporaryDir scratch_;
};

}  // namespace apptest
