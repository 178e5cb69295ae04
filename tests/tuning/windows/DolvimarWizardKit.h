/*
 * Supplies the fixture for tests that run a real wizard sheet against scripted collaborators and a
 * temporary folder. Make passes the recording operation, a factory for the design and the scripted
 * dialogs to the sheet; Open then loads the settings and shows it. A test sets answers in the
 * public fields, works the controls by their number and reads back the recorded calls. The sheet
 * owns the design, so the fixture's pointer to it is useful only once the sheet has been made and
 * while it lives.
 */
#pragma once
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/CRegistry.h"
#include "platform/Files.h"
#include "tests/support/ScriptedQuestions.h"
#include "tuning/windows/CKDV20DolvimarPageStart.h"
#include "tuning/windows/CKDV20DolvimarSheet.h"
#include "tuning/windows/IDolvimarDialogs.h"
#include "tuning/operations/IDolvimarOperation.h"
#include "tuning/operations/IRecipeDesign.h"

namespace dolvimartest {

namespace fs = std::filesystem;

// The part of a SendParameters call that tests look at; the parameter set and the first two floats
// are dropped.
struct Send {
  bool ppar;
  bool vpar;
  bool save;
  float sampleTime;
};

// The operation the wizard reaches; DestroyWindow on Abort as the real one does.
class RecordingOperation : public IDolvimarOperation {
public:
  void OnStepChanged(int step) override { steps.push_back(step); }
  void StartIdentification(bool fixedTorque, int torque1, bool secondTorque, int torque2, bool filter,
                           bool initialise) override {
    identifications.push_back({fixedTorque, torque1, secondTorque, torque2, filter, initialise});
  }
  void SendParameters(const Params&, float, float, float sampleTime, bool ppar, bool vpar, bool save) override {
    sends.push_back({ppar, vpar, save, sampleTime});
  }
  void Abort() override {
    ++aborts;
    // The pointer is null until Make fills it in, so Abort before that just counts.
    if (sheet) sheet->DestroyWindow();
  }

  struct Identification {
    bool fixedTorque;
    int torque1;
    bool secondTorque;
    int torque2;
    bool filter;
    bool initialise;
  };
  // Not owned; the fixture holds the sheet.
  IDolvimarSheet* sheet = nullptr;
  std::vector<int> steps;
  std::vector<Identification> identifications;
  std::vector<Send> sends;
  int aborts = 0;
};

// Records the design calls in order and answers with the values a test sets.
class ScriptedDesign : public IRecipeDesign {
public:
  void StoreMeasurement1(std::span<const float>) override { calls.push_back("StoreMeasurement1"); }
  void StoreMeasurement2(std::span<const float>) override { calls.push_back("StoreMeasurement2"); }
  void SaveMeasurement() override { calls.push_back("SaveMeasurement"); }
  bool LoadMeasurement() override {
    calls.push_back("LoadMeasurement");
    // A successful load replaces the recipe's sample time with the measured one, so the two share
    // a field afterwards. With 100 set, a recipe time of 40 becomes 100; a failed load leaves the
    // 40.
    if (loaded) recipeSampleTime = measuredSampleTimeTwentieths;
    return loaded;
  }
  void BuildMeasurementImage(float) override { calls.push_back("BuildMeasurementImage"); }
  // The plain setters and getters do not appear in calls, so tests can count actions without noise
  // from value traffic.
  void SetMeasuredSampleTime(float ms) override { measuredSampleTime = ms; }
  float GetMeasuredSampleTime() const override { return measuredSampleTime; }
  void SetMeasuredIntDiv(int v) override { measuredIntDiv = v; }
  int GetMeasuredIntDiv() const override { return measuredIntDiv; }
  void SetMeasuredPeakCurrent(float a) override { measuredPeak = a; }
  float GetMeasuredPeakCurrent() const override { return measuredPeak; }
  void SetMeasuredBandwidth(int index) override { measuredBandwidthIndex = index; }
  // Independent of the index set above: a test that needs a bandwidth in Hz has to set this field
  // itself.
  int GetMeasuredBandwidthHz() const override { return measuredBandwidthHz; }
  bool MeasurementMatchesSettings() const override { return matches; }
  // Records the call and changes no values; recipe fields change through their setters or through
  // LoadMeasurement.
  void ReadRecipeSettings() override { calls.push_back("ReadRecipeSettings"); }
  void SetRecipeSampleTime(int t) override { recipeSampleTime = t; }
  int GetRecipeSampleTime() const override { return recipeSampleTime; }
  void SetRecipeSampleTimeMs(float ms) override { recipeSampleTimeMs = ms; }
  float GetRecipeSampleTimeMs() const override { return recipeSampleTimeMs; }
  void SetRecipeIntDiv(int v) override { recipeIntDiv = v; }
  int GetRecipeIntDiv() const override { return recipeIntDiv; }
  float GetSampleFactor(int index) const override {
    static const float kFactors[] = {0.3F, 0.35F, 0.4F, 0.45F, 0.5F, 0.6F, 0.7F, 0.8F, 0.9F, 1.0F};
    // An index outside 0 to 9 gives 1.0, the same as index 9, so no index reads past the table.
    return index >= 0 && index < 10 ? kFactors[index] : 1.0F;
  }
  void WriteMeasurementFile() override { calls.push_back("WriteMeasurementFile"); }
  void RunDesign() override { calls.push_back("RunDesign"); }
  bool ShowDesignFlags() override {
    calls.push_back("ShowDesignFlags");
    return designPasses;
  }
  void IdentifySystem() override { calls.push_back("IdentifySystem"); }
  void ComputeVfactor() override { calls.push_back("ComputeVfactor"); }
  void CheckParamsVfactor() override { calls.push_back("CheckParamsVfactor"); }
  void ReadParams() override { calls.push_back("ReadParams"); }
  void SweepSampleFactors() override { calls.push_back("SweepSampleFactors"); }
  const Params& GetParams() const override { return params; }
  float GetVfactorRatio() const override { return 1.0F; }
  float GetChosenSampleFactor() const override { return 1.0F; }

  // Matches the whole name, and gives 0 for a call that was never made.
  long Count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }

  std::vector<std::string> calls;
  Params params{};
  bool loaded = false;
  bool matches = false;
  bool designPasses = true;
  int measuredSampleTimeTwentieths = 0;
  float measuredSampleTime = 0;
  int measuredIntDiv = 1;
  float measuredPeak = 0;
  // -1 lies below any valid index and shows that no bandwidth was set.
  int measuredBandwidthIndex = -1;
  int measuredBandwidthHz = 0;
  int recipeSampleTime = 0;
  float recipeSampleTimeMs = 0;
  int recipeIntDiv = 0;
};

class ScriptedDialogs : public IDolvimarDialogs {
public:
  bool RunNewProject(const std::string& folder, const std::string& fileName, const std::string& recipePath,
                     std::string& projectPath, std::string& chosenRecipePath) override {
    // Recorded before the answer is looked at, so a cancelled dialog leaves its offer behind too.
    offered.push_back({folder, fileName, recipePath});
    // No scripted answer means cancel, and the two output strings stay as the caller had them.
    if (!newProject) return false;
    projectPath = newProject->first;
    chosenRecipePath = newProject->second;
    return true;
  }
  bool EditRecipe(const std::string& folder) override {
    edited.push_back(folder);
    return compiles;
  }
  void ShowReport(const std::string& folder) override { reports.push_back(folder); }
  std::optional<int> AskCorrectionFactor(float percent) override {
    corrections.push_back(percent);
    return correction;
  }

  struct Offer {
    std::string folder, fileName, recipePath;
  };
  std::optional<std::pair<std::string, std::string>> newProject;
  bool compiles = false;
  // Left empty, this answers the question about the correction factor with no value.
  std::optional<int> correction;
  std::vector<Offer> offered;
  std::vector<std::string> edited;
  std::vector<std::string> reports;
  std::vector<float> corrections;
};

inline std::string ReadFile(const std::string& path) {
  // Binary mode keeps "\r\n" as two bytes, which the exact comparisons need. A file that cannot be
  // opened gives an empty string, so absence is checked with fs::exists.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  // Missing folders are created first, so a test can write to a deep path in one call.
  fs::create_directories(fs::path(path).parent_path());
  // The stream is a temporary that closes at the end of the statement, so the bytes can be read by
  // the next one. An existing file is replaced, not appended to.
  std::ofstream(path, std::ios::binary) << bytes;
}

// A sheet over a temporary program folder and settings store.
class WizardFixture : public ::testing::Test {
protected:
  WizardFixture() {
    // The settings store and the program folder are redirected before any sheet exists, so a sheet
    // never starts out on the user's own.
    CRegistry::SetStoreFolder(dir.filePath("settings"));
    platform::SetProgramFolder(App());
    fs::create_directories(App() + "/RCPLIB");
    previousFolder = platform::CurrentDirectory();
  }
  ~WizardFixture() override {
    // The sheet goes first, while the operation and dialogs it refers to are still alive. If it
    // has already deleted itself, the QPointer is null and this does nothing.
    delete sheet.data();
    platform::SetProgramFolder("");
    CRegistry::SetStoreFolder("");
    // Leaves the temporary folder before dir, destroyed after this body, removes it.
    platform::SetCurrentDirectory(previousFolder);
  }

  std::string Root() const { return dir.path().toStdString(); }
  std::string App() const { return Root() + "/app"; }

  void Make() {
    sheet = new CKDV20DolvimarSheet(
        operation,
        [this](IRecipeDesignPages&) {
          auto made = std::make_unique<ScriptedDesign>();
          // Keeps a plain pointer before ownership passes to the sheet with the return.
          design = made.get();
          return made;
        },
        dialogs, nullptr);
    operation.sheet = sheet.data();
  }
  void Open() {
    Make();
    // Stored values are read here, so PutSetting has to come before Open to have an effect.
    sheet->LoadSettings();
    sheet->Show();
  }

  // A project file naming recipe, ready to be opened.
  std::string Project(const std::string& name, const std::string& recipe = "/r/Standard.rcp") {
    const std::string path = Root() + "/Tune/" + name + "/" + name + ".pro";
    WriteFile(path, recipe + "\r\n");
    return path;
  }

  template <typename W>
  W* Find(int id) const {
    // Controls carry their number in the object name, such as "id12" for 12. A wrong number or
    // widget type gives null.
    return sheet->findChild<W*>(QStringLiteral("id%1").arg(id));
  }
  QPushButton* Button(int id) const { return Find<QPushButton>(id); }
  void Click(int id) const { QTest::mouseClick(Button(id), Qt::LeftButton); }
  // Offered: enabled and shown.
  bool Offered(int id) const { return Button(id)->isEnabled() && !Button(id)->isHidden(); }

  // Through the start page with an existing project, then Next until step.
  void GoTo(int step) {
    sheet->PageStart()->SetProjectPath(Project("Go"));
    sheet->PageStart()->UpdateWizardButtons();
    // Without a matching identification Next is not offered on the third page, and the loop could
    // not get past it.
    design->matches = true;
    while (sheet->CurrentStep() < step) {
      const int before = sheet->CurrentStep();
      Click(CKDV20DolvimarSheet::kNextButton);
      // Ends the loop when a click does not turn the page, which would otherwise repeat forever.
      // It returns from GoTo alone, so the calling test goes on and may need its own check of the
      // step.
      ASSERT_NE(sheet->CurrentStep(), before) << "stuck at step " << before + 1;
      // The motor values are filled in on reaching the second page, before the next click tries to
      // leave it.
      if (sheet->CurrentStep() == 1) ReadController();
    }
  }

  // The motor values step two shows, as the operation reads them from the controller.
  void ReadController() const {
    sheet->SetPOL(4);
    sheet->SetPR(2000);
    sheet->SetPeakCurrent(5.0F);
  }

  int Setting(const char* name) {
    std::unique_ptr<QSettings> s = CRegistry::Store();
    // The odd default keeps a missing key from passing for a real value such as 0 or 1.
    return s->value(QStringLiteral("RCPSHEET/") + name, -12345).toInt();
  }
  void PutSetting(const char* name, const QVariant& value) {
    // The store object is destroyed on return, which writes the value out for the sheet's own
    // store object to find.
    std::unique_ptr<QSettings> s = CRegistry::Store();
    s->setValue(QStringLiteral("RCPSHEET/") + name, value);
  }

  // Declared first and so destroyed last: the folder outlasts the members below that work with it.
  QTemporaryDir dir;
  std::string previousFolder;
  testing_support::ScriptedQuestions questions;
  RecordingOperation operation;
  ScriptedDialogs dialogs;
  ScriptedDesign* design = nullptr;
  // Does not own the sheet, but turns null when the sheet is deleted, which the destructor relies
  // on.
  QPointer<CKDV20DolvimarSheet> sheet;
};

}  // namespace dolvimartest
