/*
 * Keeps what a transfer does to its surroundings in lists and counters that a test reads
 * afterwards, and hands back answers the test has set beforehand. RecordingWindows registers
 * itself for its lifetime, and the progress and line count objects it gives out write into it
 * through a reference, so it has to outlive them. RecordingView holds its own document and makes
 * that point back at it, so a copy would point at the wrong view; copying is therefore deleted.
 * RecordingParent takes the place of a parent operation and notes how its sub-operation ended.
 */
#pragma once
// Recording stand-ins for the windows, the editor view and the document
// that the program transfers talk to.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/CLineList.h"
#include "document/IGetProgramLines.h"
#include "document/IProgramDocument.h"
#include "document/IProgramView.h"
#include "document/ISendProgramProgress.h"
#include "document/ITransferWindows.h"
#include "machines/CMachine.h"
#include "parameters/CParameters.h"

namespace transfertest {

// Every window call as one readable string, in order, across all windows.
class RecordingWindows : public ITransferWindows {
public:
  class Progress : public ISendProgramProgress {
  public:
    // Raised here and lowered in the destructor, so openProgress is 0 again only when every
    // progress window handed out is destroyed.
    explicit Progress(RecordingWindows& owner) : owner_(owner) { ++owner_.openProgress; }
    ~Progress() override {
      --owner_.openProgress;
      owner_.Add("progress closed");
    }
    void SetCaption(bool getting) override { owner_.Add(getting ? "caption getting" : "caption sending"); }
    void DisableAbort(bool disable) override { owner_.Add(disable ? "abort off" : "abort on"); }
    void DisableParameters() override { owner_.Add("parameters off"); }
    // Percentages go into programBar and not into events, which keeps the event order readable.
    // The value is stored before the callback runs, so a test acting from the callback already
    // sees it.
    void SetProgramProgress(int percent) override {
      owner_.programBar.push_back(percent);
      if (owner_.onProgramBar) owner_.onProgramBar(percent);
    }
    void SetParameterProgress(int percent) override { owner_.parameterBar.push_back(percent); }

  private:
    RecordingWindows& owner_;
  };

  // Opening and closing show up in events only; openProgress does not count these.
  class LineCount : public IGetProgramLines {
  public:
    explicit LineCount(RecordingWindows& owner) : owner_(owner) { owner_.Add("lines opened"); }
    ~LineCount() override { owner_.Add("lines closed"); }
    void SetLine(int line) override { owner_.lineCounts.push_back(line); }

  private:
    RecordingWindows& owner_;
  };

  RecordingWindows() { SetTransferWindows(this); }
  // Unregisters, so that no later transfer is led to a destroyed object.
  ~RecordingWindows() override { SetTransferWindows(nullptr); }
  RecordingWindows(const RecordingWindows&) = delete;
  RecordingWindows& operator=(const RecordingWindows&) = delete;

  // The machine is noted for the test to look at and is not owned; the pointer says nothing about
  // whether the operation still lives.
  std::unique_ptr<ISendProgramProgress> OpenProgress(CMachine* m) override {
    machine = m;
    Add("progress opened");
    return std::make_unique<Progress>(*this);
  }
  std::unique_ptr<IGetProgramLines> OpenLineCount() override { return std::make_unique<LineCount>(*this); }
  bool AskTransferChoice(const TransferChoiceSetup& setup, TransferChoice& choice) override {
    Add("transfer choice");
    asked = setup;
    // The parameter hides the member of the same name, hence this->. The choice is filled in even
    // when choiceOk is false and the call reports a refusal.
    choice = this->choice;
    return choiceOk;
  }
  ProgramSentAction AskProgramSent(bool programSaved, bool& runAtPowerUp) override {
    Add(programSaved ? "sent question saved" : "sent question");
    // runAtPowerUp carries the preset in and the answer out, so the preset has to be saved before
    // it is overwritten.
    presetPowerUp = runAtPowerUp;
    runAtPowerUp = powerUpAnswer;
    return sentAction;
  }
  void ShowProgramNotice(const char* text) override { Add(std::string("notice ") + text); }
  void ToggleOnlineEditor() override { Add("online editor"); }

  // Compares whole strings: a notice is found only as "notice " followed by its full text.
  bool Saw(const std::string& event) const {
    for (const std::string& e : events)
      if (e == event) return true;
    return false;
  }
  void Add(const std::string& e) { events.push_back(e); }

  CMachine* machine = nullptr;
  int openProgress = 0;
  std::vector<std::string> events;
  std::vector<int> programBar;
  std::vector<int> parameterBar;
  std::vector<int> lineCounts;
  std::function<void(int)> onProgramBar;
  TransferChoiceSetup asked;
  TransferChoice choice;
  bool choiceOk = true;
  ProgramSentAction sentAction = ProgramSentAction::kContinue;
  bool presetPowerUp = false;
  bool powerUpAnswer = false;
};

class RecordingDocument : public IProgramDocument {
public:
  IProgramView* View() override { return view; }
  std::unique_ptr<CParameters> CopyParameters() override {
    // The caller gets a copy of its own, and the test's set stays untouched; with no set the
    // result is null.
    return set ? std::make_unique<CParameters>(*set) : nullptr;
  }
  void ShowCompareResult(const std::string& controller, const std::string& document) override {
    compared.push_back({controller, document});
  }
  void OnTransferEnded() override { ++transfersEnded; }
  void OpenControllerListing(const std::string& listing) override { openedListings.push_back(listing); }
  bool CloseWaits() const override { return closeWaits; }
  void GoOnClosing() override { ++closesGoneOn; }

  struct Compared {
    std::string controllerProgram;
    std::string documentProgram;
  };
  // Borrowed, not owned; RecordingView fills it in from its constructor.
  IProgramView* view = nullptr;
  std::unique_ptr<CParameters> set;
  std::vector<Compared> compared;
  int transfersEnded = 0;
  std::vector<std::string> openedListings;
  bool closeWaits = false;
  int closesGoneOn = 0;
};

class RecordingView : public IProgramView {
public:
  RecordingView() { document.view = this; }
  RecordingView(const RecordingView&) = delete;
  RecordingView& operator=(const RecordingView&) = delete;
  IProgramDocument* Document() override { return &document; }
  std::string EditorText() override { return text; }
  // Takes the map over and counts the call even when the map is null, so a test can tell a cleared
  // map from one never set.
  void SetLineMap(std::unique_ptr<CLineList> map) override {
    lineMap = std::move(map);
    ++lineMapsSet;
  }
  void ImportControllerProgram(const std::string& listing) override { imported.push_back(listing); }
  // Sets isBinary for good: a later ImportControllerProgram does not reset it. The counter tells a
  // program set twice from one set once.
  void SetBinaryProgram(std::vector<std::uint8_t> program) override {
    binary = std::move(program);
    isBinary = true;
    ++binarySet;
  }
  bool IsBinaryProgram() override { return isBinary; }
  const std::vector<std::uint8_t>& GetBinaryData() override { return binary; }
  void HighlightControllerLine(int line, bool dropLineMap) override { highlights.push_back({line, dropLineMap}); }
  // Without a line map no line is known; with one, a negative editor line means the controller
  // line has no place in it.
  bool HasControllerLine(int line) override { return lineMap && lineMap->FindEditorLine(line) >= 0; }

  struct Highlight {
    int line;
    bool dropLineMap;
  };
  RecordingDocument document;
  std::string text;
  std::unique_ptr<CLineList> lineMap;
  int lineMapsSet = 0;
  std::vector<std::string> imported;
  std::vector<std::uint8_t> binary;
  bool isBinary = false;
  int binarySet = 0;
  std::vector<Highlight> highlights;
};

// A parent operation that records what its sub-operation reports.
class RecordingParent : public CMachine {
public:
  explicit RecordingParent(CControllerBus* bus) : CMachine(bus, 0) {}
  void Start() override {}
  // Drops the second argument, and records before calling onAnswer, so the callback finds its
  // answer already in events.
  void OnAnswer(const std::string& answer, const std::string&) override {
    events.push_back("answer:" + answer);
    if (onAnswer) onAnswer();
  }
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string&) override { events.push_back("timeout"); }
  void OnAbort() override { events.push_back("abort"); }
  std::vector<std::string> events;
  std::function<void()> onAnswer;
};

}  // namespace transfertest
