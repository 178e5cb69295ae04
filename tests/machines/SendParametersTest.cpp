/*
 * Covers writing a whole parameter set to a simulated controller and, in the last group of tests,
 * single values sent through the set itself. A bulk write is built on a copied command list,
 * narrowed by the Exclude calls, counted where a test needs the number, and then started. Pumping
 * the harness takes it through the status questions, the values, the mode restore and an optional
 * save. Tests read the outcome from the answer object's events, the lines on the wire and the
 * dialogs shown. The write keeps pointers to the set and the answer, so both must stay alive while
 * it uses them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "machines/CMachineSendParameters.h"
#include "machines/IParameterWriteDialogs.h"
#include "parameters/CParameters.h"
#include "tests/machines/OperationTestKit.h"
#include "tests/machines/ParameterTestKit.h"

namespace {

using platform::Answer;

// Registers itself on construction and clears the registration on destruction. A test that creates
// its own takes over from the fixture's object, and once it is gone no dialogs are registered.
class RecordingDialogs : public IParameterWriteDialogs {
public:
  RecordingDialogs() { SetParameterWriteDialogs(this); }
  ~RecordingDialogs() override { SetParameterWriteDialogs(nullptr); }
  void ShowNotSet(const std::string& shownTitle, const std::vector<Row>& shownRows) override {
    title = shownTitle;
    rows = shownRows;
    ++shown;
  }
  int AskSaveReset(bool sendsSetup) override {
    vital = sendsSetup;
    ++asked;
    // Runs before the choice is returned, so a test can change the state of the bus while the
    // question is still open.
    if (onAsk) onAsk();
    return choice;
  }
  std::string title;
  std::vector<Row> rows;
  int shown = 0;
  int asked = 0;
  bool vital = false;
  int choice = 0;
  std::function<void()> onAsk;
};

// Answers every question with OK after running the test's hook.
class HookedQuestions : public platform::IQuestions {
public:
  explicit HookedQuestions(std::function<void()> hook) : hook_(std::move(hook)) { platform::SetQuestions(this); }
  ~HookedQuestions() override { platform::SetQuestions(nullptr); }
  Answer Ask(const std::string& text, const std::string&, platform::Buttons buttons, platform::Icon) override {
    texts.push_back(text);
    // A plain notice offers just OK and does not run the hook, so the hook acts on real questions
    // and not on the report that ends a failed transfer.
    if (buttons != platform::Buttons::Ok && hook_) hook_();
    return Answer::Ok;
  }
  std::vector<std::string> texts;

private:
  std::function<void()> hook_;
};

class SendParametersTest : public ::testing::Test {
protected:
  // Members are initialised in the order they are declared: the harness exists before the
  // controller is attached, and the controller is on the bus before its command list is copied.
  SendParametersTest() : kdv(t.Kdv()), set(t.Bus()->CopyCommandList(0)) {}

  // A write of the setup values alone, started; gives the number of values it will send.
  int StartSetupWrite(bool askSaveReset = false) {
    auto* write = new CMachineSendParameters(set.get(), &answer, askSaveReset);
    write->ExcludeXRegisters();
    write->ExcludeUserRegisters();
    // Counted after the exclusions, since the number depends on the groups that are left.
    const int values = write->CountParameters();
    write->Start();
    return values;
  }
  // A full set needs far more simulated time than the default 5000 ms. The wait ends on failure as
  // well as success, so callers check the events afterwards.
  void RunToEnd() { ASSERT_TRUE(t.RunUntil([&] { return answer.Ended(); }, 30000)); }
  long Sent(const std::string& line) { return std::count(t.Wire().begin(), t.Wire().end(), line); }

  optest::OperationHarness t;
  optest::InstalledTransfers transfers;
  RecordingDialogs dialogs;
  sim::SimKdv2x& kdv;
  std::unique_ptr<CParameters> set;
  optest::RecordingAnswer answer;
};

TEST_F(SendParametersTest, AGoodSetGoesOutInPassiveModeAndTheModeComesBack) {
  const int values = StartSetupWrite();
  RunToEnd();
  EXPECT_EQ(answer.events, std::vector<std::string>{"done"});
  const auto& wire = t.Wire();
  // The five extra lines are the empty line, VE, PROGSTAT and MO=0 before the values, and MO=2
  // after them.
  ASSERT_EQ(wire.size(), static_cast<std::size_t>(values) + 5) << "the count covers every value sent";
  EXPECT_EQ(std::vector<std::string>(wire.begin(), wire.begin() + 4),
            (std::vector<std::string>{"", "VE", "PROGSTAT", "MO=0"}));
  EXPECT_EQ(wire.back(), "MO=2");
  EXPECT_EQ(wire[4], "AC=" + set->Find("AC")->GetText()) << "the set's first parameter is sent";
  for (const char* line : {"DIF=1", "PPAR28=0.0", "IP9=500"}) EXPECT_EQ(Sent(line), 1) << line;
  // Starts behind the four opening lines and stops before the closing MO=2, so just the values are
  // looked at. A result of 0 from rfind(name, 0) would mean that the line begins with that name.
  for (std::size_t i = 4; i + 1 < wire.size(); ++i) {
    EXPECT_NE(wire[i].rfind("MO", 0), 0u) << wire[i];
    EXPECT_NE(wire[i].rfind("ADDR", 0), 0u) << "no tag 0";
    EXPECT_NE(wire[i].rfind("XA", 0), 0u) << "excluded";
  }
  EXPECT_EQ(answer.lastProgress, static_cast<unsigned>(values));
  EXPECT_EQ(dialogs.shown, 0);
  EXPECT_EQ(dialogs.asked, 0);
  EXPECT_TRUE(t.h.questions.Texts().empty());
}

TEST_F(SendParametersTest, TheCountIsWhatTheProgressEndsAtAndWhatGoesOut) {
  enum Groups { kAll, kSetup, kXRegisters, kUserRegister };
  for (const bool tq : {false, true}) {
    for (const Groups groups : {kAll, kSetup, kXRegisters, kUserRegister}) {
      SCOPED_TRACE(std::string(tq ? "TQN31 " : "KDV20P ") + std::to_string(groups));
      optest::OperationHarness fresh;
      if (tq) {
        fresh.Tqx();
      } else {
        fresh.Kdv();
      }
      auto copy = fresh.Bus()->CopyCommandList(0);
      optest::RecordingAnswer told;
      auto* write = new CMachineSendParameters(copy.get(), &told, false);
      // Each choice other than kAll excludes the two groups it does not name: kXRegisters, for
      // one, drops the setup and the user registers.
      if (groups != kAll && groups != kSetup) write->ExcludeSetup();
      if (groups != kAll && groups != kXRegisters) write->ExcludeXRegisters();
      if (groups != kAll && groups != kUserRegister) write->ExcludeUserRegisters();
      const int values = write->CountParameters();
      write->Start();
      ASSERT_TRUE(fresh.RunUntil([&] { return told.Ended(); }, 120000));
      ASSERT_EQ(told.events, std::vector<std::string>{"done"});
      // Values are the lines with an "=", apart from the mode commands. The empty line and VE have
      // none, and no save follows because the question is switched off.
      const long sent = std::count_if(fresh.Wire().begin(), fresh.Wire().end(), [](const std::string& line) {
        return line.find('=') != std::string::npos && line.rfind("MO=", 0) != 0;
      });
      if (groups == kAll) {
        EXPECT_GT(values, 100);
      }
      EXPECT_EQ(sent, values);
      EXPECT_EQ(told.lastProgress, static_cast<unsigned>(values));
    }
  }
}

TEST_F(SendParametersTest, EveryRetryAddsAStepAndCountsWhenItEnds) {
  enum class Fault { kRefusedAlways, kRefusedOnce, kSilentAtAnAddress };
  for (const Fault fault : {Fault::kRefusedAlways, Fault::kRefusedOnce, Fault::kSilentAtAnAddress}) {
    SCOPED_TRACE(static_cast<int>(fault));
    // Silence is tried at address 3 because at address 0 it ends the whole transfer instead of
    // leading to a retry.
    const std::uint8_t address = fault == Fault::kSilentAtAnAddress ? 3 : 0;
    optest::OperationHarness fresh;
    optest::InstalledTransfers installed;
    RecordingDialogs shown;
    auto& sim = fresh.Kdv(address);
    // The "=" in the key makes this reply apply to writes of DIF.
    if (fault == Fault::kRefusedAlways) sim.Reply("DIF=", {"E12:Value out of range"});
    if (fault == Fault::kSilentAtAnAddress) sim.Reply("DIF=", {});
    auto copy = fresh.Bus()->CopyCommandList(address);
    optest::RecordingAnswer told;
    if (fault == Fault::kRefusedOnce) {
      told.onProgress = [&](unsigned done) {
        if (done == 3) sim.ErrorOnce(12, "Value out of range");  // the fifth value, then its retry is taken
      };
    }
    auto* write = new CMachineSendParameters(copy.get(), &told, false);
    write->ExcludeXRegisters();
    write->ExcludeUserRegisters();
    const int values = write->CountParameters();
    write->Start();
    ASSERT_TRUE(fresh.RunUntil([&] { return told.Ended(); }, 30000));
    EXPECT_EQ(told.events.back(), "done");
    const auto steps = static_cast<int>(std::count(told.events.begin(), told.events.end(), "step"));
    EXPECT_EQ(steps, 1) << "one retry";
    // Looks for "MO=" anywhere in the line, because at address 3 the mode command starts with the
    // address, as in "3MO=0".
    const long sent = std::count_if(fresh.Wire().begin(), fresh.Wire().end(), [](const std::string& line) {
      return line.find('=') != std::string::npos && line.find("MO=") == std::string::npos;
    });
    // One value goes out twice, so both the lines sent and the final progress are one above the
    // count made before the start.
    EXPECT_EQ(sent, values + steps);
    EXPECT_EQ(told.lastProgress, static_cast<unsigned>(values + steps)) << "the bar ends full";
  }
}

TEST_F(SendParametersTest, RefusedValuesAreRetriedOnceAndListed) {
  struct Case {
    std::uint8_t address;
    std::vector<std::string> refusedNames;
    std::vector<std::string> reply;  // empty: silence
    std::string title;
    const char* listed = nullptr;  // what the list says of each; null: the reply's line
  };
  const Case cases[] = {
      {0, {"DIF"}, {"E12:Value out of range"}, "The following parameter could NOT be set in controller:"},
      {0, {"DIF", "PIF"}, {"E12:Value out of range"}, "The following parameters could NOT be set in controller:"},
      {3, {"DIF"}, {}, "The following parameter could NOT be set in controller:"},
      {0, {"DIF"}, {"@#?%&"}, "The following parameter could NOT be set in controller:",
       "The controller answered \"@#?%&\", which QV cannot read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusedNames.size());
    optest::OperationHarness fresh;
    optest::InstalledTransfers installed;
    RecordingDialogs shown;
    auto& sim = fresh.Kdv(c.address);
    for (const std::string& name : c.refusedNames) sim.Reply(name + "=", c.reply);
    auto copy = fresh.Bus()->CopyCommandList(c.address);
    optest::RecordingAnswer told;
    auto* write = new CMachineSendParameters(copy.get(), &told, false);
    write->ExcludeXRegisters();
    write->ExcludeUserRegisters();
    write->Start();
    ASSERT_TRUE(fresh.RunUntil([&] { return told.Ended(); }, 30000));
    // A value refused twice does not fail the transfer: it ends as done and the dialog lists what
    // could not be set.
    EXPECT_EQ(told.events.back(), "done");
    const std::string prefix = c.address ? std::to_string(c.address) : "";
    std::vector<IParameterWriteDialogs::Row> expected;
    for (const std::string& name : c.refusedNames) {
      // The wire line carries the address and the listed row does not. Silence at address 3 gives
      // "3DIF=1" twice on the wire and a single row "DIF=1:" with an empty message.
      const std::string line = prefix + name + "=1";
      EXPECT_EQ(std::count(fresh.Wire().begin(), fresh.Wire().end(), line), 2) << line;
      expected.push_back({name + "=1:", c.listed ? c.listed : c.reply.empty() ? "" : c.reply[0]});
    }
    EXPECT_EQ(shown.title, c.title);
    ASSERT_EQ(shown.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(shown.rows[i].command, expected[i].command);
      EXPECT_EQ(shown.rows[i].message, expected[i].message);
    }
    EXPECT_EQ(std::count(told.events.begin(), told.events.end(), "step"), c.refusedNames.size()) << "one retry each";
  }
}

TEST_F(SendParametersTest, SilenceAtAddressZeroEndsTheTransfer) {
  kdv.Reply("DIF=", {});
  StartSetupWrite();
  RunToEnd();
  EXPECT_EQ(answer.events, std::vector<std::string>{"failed"});
  // Nothing follows the unanswered value, not even the mode restore.
  EXPECT_EQ(t.Wire().back(), "DIF=1");
}

TEST_F(SendParametersTest, PparElement28NeedsFirmware306OnKdv2x) {
  struct Case {
    const char* firmware;
    double element28;
    bool refused;
  };
  // Firmware 3.05 is refused when element 28 is 1.0 but taken when it is 0.0, so the version
  // matters just for a value other than zero. The spaces around 3.06 must not spoil the reading of
  // the number.
  const Case cases[] = {
      {"VE=3.05/2011", 1.0, true},   {"VE= 3.06 /2012", 1.0, false}, {"VE=3.05/2011", 0.0, false},
      {"KDV20P V3.10", 1.0, true},  // no version to be had: not known to be new enough
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firmware + std::string(c.refused ? " refused" : " taken"));
    // The fixture serves all the cases, so lines, questions and events from the case before have
    // to go first.
    t.h.line.ClearReceived();
    t.h.questions.Clear();
    answer.events.clear();
    kdv.SetFirmware(c.firmware);
    set->Find("PPAR")->SetDoubleAt(28, c.element28);
    StartSetupWrite();
    RunToEnd();
    if (c.refused) {
      EXPECT_EQ(answer.events, std::vector<std::string>{"failed"});
      // The check comes right after the version is read, before PROGSTAT and MO=0, so the
      // controller's mode is untouched as well.
      EXPECT_EQ(t.Wire(), (std::vector<std::string>{"", "VE"})) << "nothing written";
      ASSERT_EQ(t.h.questions.Texts().size(), 1u);
      EXPECT_EQ(t.h.questions.Texts()[0].rfind("The parameters you are trying to download requires firmware version "
                                               "3.06 og higher!\r\nController firmware is of version ",
                                               0),
                0u);
    } else {
      EXPECT_EQ(answer.events, std::vector<std::string>{"done"});
      EXPECT_EQ(Sent("PPAR28=" + set->Find("PPAR")->GetTextAt(28)), 1);
    }
  }
}

TEST_F(SendParametersTest, ATQx3xSetHasNeitherModeNorPpar) {
  optest::OperationHarness fresh;
  optest::InstalledTransfers installed;
  fresh.Tqx(0, "TQN30");
  auto copy = fresh.Bus()->CopyCommandList(0);
  auto* write = new CMachineSendParameters(copy.get(), &answer, false);
  write->ExcludeUserRegisters();
  write->Start();
  ASSERT_TRUE(fresh.RunUntil([&] { return answer.Ended(); }, 30000));
  EXPECT_EQ(answer.events, std::vector<std::string>{"done"});
  // Two opening lines and at least two values, so an empty transfer cannot pass as one without
  // mode commands.
  ASSERT_GE(fresh.Wire().size(), 4u);
  EXPECT_EQ(std::vector<std::string>(fresh.Wire().begin(), fresh.Wire().begin() + 2),
            (std::vector<std::string>{"", "VE"}));
  EXPECT_EQ(std::count_if(fresh.Wire().begin(), fresh.Wire().end(),
                          [](const std::string& line) { return line.rfind("MO", 0) == 0; }),
            0);
}

// The family keeps its setup by itself and answers the save at once.
TEST_F(SendParametersTest, SavingOnATQx3xSavesOnlyTheRegisters) {
  optest::OperationHarness fresh;
  optest::InstalledTransfers installed;
  RecordingDialogs asked;
  asked.choice = IParameterWriteDialogs::kSave;
  fresh.Tqx(0, "TQN31");
  auto copy = fresh.Bus()->CopyCommandList(0);
  optest::RecordingAnswer told;
  auto* write = new CMachineSendParameters(copy.get(), &told, true);
  write->ExcludeXRegisters();
  // With the X registers and the setup left out, the user registers are what remains to be sent
  // and saved.
  write->ExcludeSetup();
  write->Start();
  ASSERT_TRUE(fresh.RunUntil([&] { return told.Ended(); }, 60000));
  EXPECT_EQ(told.events, std::vector<std::string>{"done"});
  ASSERT_FALSE(fresh.Wire().empty());
  // The transfer ends with the save; no reset follows, as the choice was kSave.
  EXPECT_EQ(fresh.Wire().back(), "MS2");
}

TEST_F(SendParametersTest, AnAddressInTheSetReaddressesTheValuesAfterIt) {
  CParameter* addr = set->Find("ADDR");
  // ADDR normally lacks tag 0 and is left out of a setup write. Adding the tag brings it in, so
  // the controller changes its address in the middle of the transfer.
  addr->AddTag(0);
  addr->SetInt(5);
  StartSetupWrite();
  RunToEnd();
  EXPECT_EQ(answer.events, std::vector<std::string>{"done"});
  const auto at = std::find(t.Wire().begin(), t.Wire().end(), "ADDR=5");
  ASSERT_NE(at, t.Wire().end());
  // Up to ADDR=5 no line may start with 5, and from the next one on each must, including the mode
  // restore "5MO=2". A value sent to the old address would find no controller there.
  EXPECT_EQ(std::count_if(t.Wire().begin(), at, [](const std::string& l) { return l.rfind('5', 0) == 0; }), 0);
  for (auto it = at + 1; it != t.Wire().end(); ++it) EXPECT_EQ(it->rfind('5', 0), 0u) << *it;
  EXPECT_EQ(t.Wire().back(), "5MO=2");
  EXPECT_EQ(set->GetAddress(), 5);
  EXPECT_EQ(kdv.Address(), 5);
}

TEST_F(SendParametersTest, TheSaveQuestionDecidesWhatFollowsTheModeRestore) {
  struct Case {
    int choice;
    std::vector<std::string> tail;
  };
  const Case cases[] = {
      {IParameterWriteDialogs::kSaveAndReset, {"MO=2", "MS0", "MS2", "RESET"}},
      {IParameterWriteDialogs::kSave, {"MO=2", "MS0", "MS2"}},
      {0, {"MO=2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    optest::OperationHarness fresh;
    optest::InstalledTransfers installed;
    RecordingDialogs asked;
    asked.choice = c.choice;
    fresh.Kdv();
    auto copy = fresh.Bus()->CopyCommandList(0);
    optest::RecordingAnswer told;
    auto* write = new CMachineSendParameters(copy.get(), &told, true);
    write->ExcludeXRegisters();
    write->ExcludeUserRegisters();
    // All three groups are now excluded, so no values go out and the wire shows just the frame:
    // opening questions, mode change, restore and save.
    write->ExcludeSetup();
    write->Start();
    ASSERT_TRUE(fresh.RunUntil([&] { return told.Ended(); }, 30000));
    EXPECT_EQ(told.events, std::vector<std::string>{"done"});
    EXPECT_EQ(asked.asked, 1);
    EXPECT_FALSE(asked.vital) << "the setup was left out";
    const auto& wire = fresh.Wire();
    const auto restore = std::find(wire.begin(), wire.end(), "MO=2");
    // Checked first, because building a vector from restore + size would read past the end if too
    // few lines had followed.
    ASSERT_GE(static_cast<std::size_t>(wire.end() - restore), c.tail.size());
    EXPECT_EQ(std::vector<std::string>(restore, restore + c.tail.size()), c.tail);
    // After a reset the test leaves open what else is sent; for the other choices the tail must be
    // the end of the traffic.
    if (c.choice != IParameterWriteDialogs::kSaveAndReset) {
      EXPECT_EQ(restore + c.tail.size(), wire.end());
    }
  }
}

TEST_F(SendParametersTest, ACommandTheBusRefusesEndsTheTransferInsteadOfHangingIt) {
  // The other requester takes the lock at one of four points, each followed by a command that the
  // bus will then refuse: after the halt question, after the first value, after the last value
  // just before the mode restore, and during the save question.
  enum class LockAt { kHaltQuestion, kFirstValueAnswered, kLastValueAnswered, kSaveQuestion };
  for (const LockAt when :
       {LockAt::kHaltQuestion, LockAt::kFirstValueAnswered, LockAt::kLastValueAnswered, LockAt::kSaveQuestion}) {
    SCOPED_TRACE(static_cast<int>(when));
    optest::OperationHarness fresh;
    optest::InstalledTransfers installed;
    RecordingDialogs asked;
    // Saving is chosen so that a command is still due after the save question; with choice 0
    // nothing would be left to refuse.
    asked.choice = IParameterWriteDialogs::kSave;
    // PROGSTAT=1 brings up the question whose hook takes the lock; PROGSTAT=0 lets the transfer go
    // on without asking.
    fresh.Kdv().Reply("PROGSTAT", {when == LockAt::kHaltQuestion ? "PROGSTAT=1" : "PROGSTAT=0"});
    auto copy = fresh.Bus()->CopyCommandList(0);
    linktest::RecordingRequester other;
    auto lock = [&] { fresh.Bus()->Lock(0, &other); };
    HookedQuestions questions(when == LockAt::kHaltQuestion ? std::function<void()>(lock) : nullptr);
    if (when == LockAt::kSaveQuestion) asked.onAsk = lock;
    optest::RecordingAnswer told;
    auto* write = new CMachineSendParameters(copy.get(), &told, true);
    write->ExcludeXRegisters();
    write->ExcludeUserRegisters();
    const unsigned values = static_cast<unsigned>(write->CountParameters());
    told.onProgress = [&](unsigned done) {
      if ((when == LockAt::kFirstValueAnswered && done == 1) || (when == LockAt::kLastValueAnswered && done == values))
        lock();
    };
    write->Start();
    ASSERT_TRUE(fresh.RunUntil([&] { return told.Ended(); }, 30000));
    EXPECT_EQ(told.events.back(), "failed");
    ASSERT_FALSE(questions.texts.empty());
    EXPECT_EQ(questions.texts.back(), "Cannot complete Send Parameters, because controller is being programmed.");
    EXPECT_TRUE(fresh.RunUntilIdle());
    // Given back before the requester goes out of scope, so the bus is not left with a lock owned
    // by a destroyed object.
    fresh.Bus()->Unlock(0, &other);
  }
}

TEST_F(SendParametersTest, AnAbortedWriteStopsAtTheNextAnswerWithoutAReport) {
  auto* write = new CMachineSendParameters(set.get(), &answer, false);
  write->ExcludeXRegisters();
  write->ExcludeUserRegisters();
  answer.onProgress = [&](unsigned done) {
    if (done == 3) write->Abort();
  };
  write->Start();
  // Waits for the machine list, because an aborted write sends neither "done" nor "failed" and
  // Ended would stay false.
  ASSERT_TRUE(t.RunUntilIdle(10000));
  EXPECT_TRUE(answer.events.empty());
  // Four opening lines and four values. The abort comes with the third answer, when the next value
  // is already on its way, and no MO=2 follows.
  EXPECT_EQ(t.Wire().size(), 4u + 4u) << "the fourth value was in flight";
}

TEST_F(SendParametersTest, WithoutAnAnswerObjectTheWriteOwnsItsSet) {
  // release() gives up this test's hold on the copy, so nothing here deletes it. With no answer
  // object to watch, the end is seen from the machine list.
  auto* write = new CMachineSendParameters(t.Bus()->CopyCommandList(0).release(), nullptr, false);
  write->ExcludeXRegisters();
  write->ExcludeUserRegisters();
  write->ExcludeSetup();
  write->Start();
  ASSERT_TRUE(t.RunUntilIdle(10000));
  EXPECT_EQ(t.Wire().back(), "MO=2");
}

// Uses the same fixture for single values. Such a write opens with the empty line and goes
// straight to the value, without VE, PROGSTAT or a change of mode.
class SendParameterTest : public SendParametersTest {};

TEST_F(SendParameterTest, ARefusedWriteIsReportedAndTheControllersValueReadBack) {
  kdv.Reply("DIF=", {"E12:Value out of range"});
  // The controller holds 2 while the set holds 1, so a 2 in the set afterwards can come from
  // nowhere but the read-back.
  kdv.Store().Set("DIF", std::nullopt, "2");
  set->SendParameter(set->Find("DIF"), &answer);
  ASSERT_TRUE(t.RunUntilIdle());
  EXPECT_EQ(t.Wire(), (std::vector<std::string>{"", "DIF=1", "DIF"}));
  EXPECT_EQ(set->Find("DIF")->GetInt(), 2);
  EXPECT_EQ(answer.events, std::vector<std::string>{"parameter:DIF"});
  ASSERT_EQ(t.h.questions.Texts().size(), 1u);
  EXPECT_EQ(t.h.questions.Texts()[0],
            "Error setting \"Digital input format\" to \"1\"\r\n(DIF=1)\r\n\r\nController returned:\r\n"
            "\"E12:Value out of range\"\r\n\r\nRetrieving actual value from controller");
}

// After a refusal the sheet shows what the controller holds, whether its
// answer names the value or comes bare.
TEST_F(SendParameterTest, TheValueReadBackAfterARefusalIsTakenNamedOrBare) {
  struct Case {
    const char* legend;
    const char* parameter;
    int index;  // -1: not an element
    int refused;  // the value written
    const char* readBack;
    int shown;
  };
  const Case cases[] = {
      {"named", "DIF", -1, 1, "DIF=2", 2},
      {"bare", "DIF", -1, 1, "2", 2},
      {"element named", "XA", 3, 10000, "XA3=900", 900},
      {"element bare", "XA", 3, 10000, "900", 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    const std::string query = c.parameter + (c.index < 0 ? std::string() : std::to_string(c.index));
    // The key with "=" answers the write and the one without it answers the query. For element 3
    // of XA these are "XA3=" and "XA3", while index -1 leaves the plain name.
    kdv.Reply(query + "=", {"E12:Value out of range"});
    kdv.Reply(query, {c.readBack});
    answer.events.clear();
    CParameter* p = set->Find(c.parameter);
    if (c.index < 0) {
      // The case before left the value read back in the set, so the refused one is put in again;
      // otherwise the named and the bare DIF case could not be told apart from no read-back at
      // all.
      p->SetInt(c.refused);
      set->SendParameter(p, &answer);
    } else {
      p->SetIntAt(c.index, c.refused);
      set->SendParameterAt(p, c.index, &answer);
    }
    ASSERT_TRUE(t.RunUntilIdle());
    EXPECT_EQ(c.index < 0 ? p->GetInt() : p->GetIntAt(c.index), c.shown);
    EXPECT_EQ(answer.events, std::vector<std::string>{"parameter:" + std::string(c.parameter)});
  }
}

TEST_F(SendParameterTest, AWindowThatWentHearsNothingOfTheReadBack) {
  kdv.Reply("DIF=", {"E12:Value out of range"});
  kdv.Store().Set("DIF", std::nullopt, "2");
  auto window = std::make_unique<optest::RecordingAnswer>();
  set->SendParameter(set->Find("DIF"), window.get());
  // Destroyed before the bus is pumped, so the refusal and the read-back both arrive when the
  // window is gone. The value must reach the set without touching that object.
  window.reset();
  ASSERT_TRUE(t.RunUntilIdle());
  EXPECT_EQ(set->Find("DIF")->GetInt(), 2) << "the set still learns the controller's value";
}

TEST_F(SendParameterTest, ARefusedElementNamesItsIndex) {
  // A W line is handled like an E line, with a read-back, but the message says "Warning" instead
  // of "Error". For an element the text gives the value just in the command, not after the name.
  kdv.Reply("XA3=", {"W2:Clipped"});
  kdv.Store().Set("XA", 3, "900");
  set->SendParameterAt(set->Find("XA"), 3, &answer);
  ASSERT_TRUE(t.RunUntilIdle());
  EXPECT_EQ(t.Wire(), (std::vector<std::string>{"", "XA3=10000", "XA3"}));
  EXPECT_EQ(set->Find("XA")->GetIntAt(3), 900);
  ASSERT_EQ(t.h.questions.Texts().size(), 1u);
  EXPECT_EQ(t.h.questions.Texts()[0],
            "Warning setting \"Acceleration\"\r\n(XA3=10000)\r\n\r\nController returned:\r\n\"W2:Clipped\"\r\n\r\n"
            "Retrieving actual value from controller");
}

TEST_F(SendParameterTest, AGoodOrSilentWriteReportsNothingAndEnds) {
  set->SendParameter(set->Find("DIF"), &answer);
  ASSERT_TRUE(t.RunUntilIdle());
  kdv.Reply("PIF=", {});
  set->SendParameter(set->Find("PIF"), &answer);
  EXPECT_TRUE(t.RunUntilIdle()) << "freed after its time-out";
  // Neither write is followed by a query for the value: a read-back belongs to a refusal, and
  // after silence the operation simply ends.
  EXPECT_EQ(t.Wire(), (std::vector<std::string>{"", "DIF=1", "", "PIF=1"}));
  EXPECT_TRUE(answer.events.empty());
  EXPECT_TRUE(t.h.questions.Texts().empty());
}

}  // namespace
