// Answers that come late, or for another command, against the KDV2x driver
// and a simulated controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "link/CKdv2xController.h"
#include "link/LineText.h"
#include "link/CQuietLine.h"
#include "link/CTQx3xController.h"
#include "platform/Files.h"
#include "tests/link/LinkTestKit.h"
#include "tests/sim/SimKdv2x.h"
#include "tests/sim/SimTQx3x.h"

namespace {

using linktest::LinkHarness;
using linktest::RecordingRequester;

const std::vector<std::string> kStrays = {"R32=0", "XA32=0", "PPAR21=5"};

class LateAnswerTest : public ::testing::Test {
protected:
  LateAnswerTest() { platform::SetProgramFolder(QV_BUILD_PROGRAM_DIR); }
  ~LateAnswerTest() override { platform::SetProgramFolder(""); }

  // A fresh line and bus with the driver for one simulated controller.
  sim::SimKdv2x& Kdv(std::uint8_t address = 0, bool checksum = false) {
    harness.reset();
    for (RecordingRequester* r : {&op, &first, &second}) r->events.clear();
    kdv = std::make_unique<sim::SimKdv2x>("KDV20P", address);
    kdv->SetChecksumMode(checksum);
    kdv->Store().Set("TDIR", std::nullopt, "2");
    kdv->Store().Set("VFACTOR", std::nullopt, "200");
    kdv->Store().Set("PPAR", 22, "7.5");
    kdv->Store().Set("R", 32, "41");
    kdv->Store().Set("XA", 32, "5000");
    harness = std::make_unique<LinkHarness>();
    LinkHarness& h = *harness;
    h.line.Attach(*kdv);
    h.MakeBus();
    h.bus->AddController(std::make_unique<CKdv2xController>(address, checksum, h.bus.get(), &h.idle, "KDV20P"));
    return *kdv;
  }
  sim::SimTQx3x& Tqx(std::uint8_t address = 0, bool checksum = false) {
    harness.reset();
    for (RecordingRequester* r : {&op, &first, &second}) r->events.clear();
    tqx = std::make_unique<sim::SimTQx3x>("TQN31", address);
    tqx->SetFormat(sim::LineFormat::k8N1);
    tqx->SetChecksumMode(checksum);
    harness = std::make_unique<LinkHarness>();
    LinkHarness& h = *harness;
    h.line.Attach(*tqx);
    h.MakeBus();
    h.bus->AddController(std::make_unique<CTQx3xController>(address, checksum, h.bus.get(), &h.idle, "TQN31"));
    return *tqx;
  }
  std::string Line(const std::string& text, bool checksum) {
    std::string line = text;
    if (checksum) CController::AppendChecksum(line);
    return line + "\r";
  }
  bool IdleHeard(const std::string& line) const {
    const std::string event = "answer:" + line + "\r|" + linetext::ValueOf(line) + "\r";
    const auto& events = harness->idle.events;
    return std::find(events.begin(), events.end(), event) != events.end();
  }
  bool Heard(RecordingRequester& r) {
    LinkHarness& h = *harness;
    return h.RunUntil([&] { return !r.events.empty() && !h.bus->IsBusy(); }, 5000);
  }

  // Declared before the harness: the bus tells them of dropped commands when it goes,
  // and the controller outlives the line.
  RecordingRequester op, first, second;
  std::unique_ptr<sim::SimKdv2x> kdv;
  std::unique_ptr<sim::SimTQx3x> tqx;
  std::unique_ptr<LinkHarness> harness;
};

// Other commands' answers on the line ahead of the answer: the requester
// hears only its own, or its time-out.
TEST_F(LateAnswerTest, AnAnswerNamingAnotherCommandIsNotTaken) {
  struct Case {
    const char* legend;
    std::uint8_t address;
    bool checksum;
    bool silent;
    const char* command;
    const char* heard;
  };
  const Case cases[] = {
      {"read", 0, false, false, "TDIR", "answer:TDIR=2\r|2\r"},
      {"indexed read", 0, false, false, "PPAR22", "answer:PPAR22=7.5\r|7.5\r"},
      {"write", 0, false, false, "TDIR=1", "answer:OK\r|OK\r"},
      {"read at an address in checksum mode", 5, true, false, "TDIR", "answer:TDIR=2\r|2\r"},
      {"indexed read at an address", 5, false, false, "ppar22", "answer:PPAR22=7.5\r|7.5\r"},
      {"write in checksum mode", 0, true, false, "VFACTOR=100", "answer:OK\r|OK\r"},
      {"read that gets no answer of its own", 0, false, true, "TDIR", "timeout:TDIR"},
      {"indexed read that gets no answer of its own", 5, true, true, "PPAR22", "timeout:5PPAR22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    sim::SimKdv2x& sim = Kdv(c.address, c.checksum);
    LinkHarness& h = *harness;
    sim.SetLate(30);
    if (c.silent) sim.SetSilent(true);
    ASSERT_TRUE(h.bus->SendCommand(c.address, c.command, &op));
    ASSERT_TRUE(h.RunUntil([&] { return !h.line.Received().empty(); }));
    for (const std::string& stray : kStrays) h.line.Inject(Line(stray, c.checksum));
    ASSERT_TRUE(Heard(op));
    EXPECT_EQ(op.events, std::vector<std::string>{c.heard});
    for (const std::string& stray : kStrays) EXPECT_TRUE(IdleHeard(stray)) << stray;
  }
}

// Output that waited unread while nothing was asked (behind a modal question,
// say), or a part line that stopped coming, came before the next command was
// written: never its answer.
TEST_F(LateAnswerTest, ALineThatWaitedUnreadIsNeverTheNextCommandsAnswer) {
  struct Case {
    const char* legend;
    bool tqx3x;
    const char* command;
    std::vector<std::string> waiting;  // whole lines
    std::string stopped;               // a part line QV read and that came no further; "" for none
    const char* heard;
  };
  const Case cases[] = {
      {"read", false, "TDIR", {"5", "Restarted"}, "", "answer:TDIR=2\r|2\r"},
      {"write", false, "TDIR=1", {"Restarted", "Y"}, "", "answer:OK\r|OK\r"},
      {"element of a register", false, "PPAR22", {"-1"}, "Ready", "answer:PPAR22=7.5\r|7.5\r"},
      {"TQx3x write", true, "AC=100", {"Y"}, "Y", "answer:OK\r|OK\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    if (c.tqx3x) {
      Tqx();
    } else {
      Kdv();
    }
    LinkHarness& h = *harness;
    // A command answered first: the port splits what comes at its end sign.
    ASSERT_TRUE(h.bus->SendCommand(0, c.command, &first));
    ASSERT_TRUE(Heard(first));
    for (const std::string& line : c.waiting) h.line.Inject(line + "\r");
    if (!c.stopped.empty()) {
      h.line.Inject(c.stopped);
      h.line.Service();
      h.RunFor(20);
    }
    h.line.Service();  // at QV's end, unread
    ASSERT_TRUE(h.bus->SendCommand(0, c.command, &op));
    ASSERT_TRUE(Heard(op));
    EXPECT_EQ(op.events, std::vector<std::string>{c.heard});
    EXPECT_TRUE(IdleHeard(c.waiting.front())) << "the output went where unasked output goes";
    if (!c.stopped.empty()) {
      const auto& idle = h.idle.events;
      const std::string cut = "answer:" + c.stopped + "|" + c.stopped;  // no end sign came
      EXPECT_NE(std::find(idle.begin(), idle.end(), cut), idle.end()) << "cut at the write";
    }
  }
}

// A running program's output goes on while a command is written: its line in
// progress ends at its own end, whole, and is unasked output, not the answer.
TEST_F(LateAnswerTest, ALineStillComingAsTheCommandGoesOutStaysWhole) {
  sim::SimKdv2x& sim = Kdv();
  LinkHarness& h = *harness;
  sim.SetLate(20);
  ASSERT_TRUE(h.bus->SendCommand(0, "TDIR", &first));
  ASSERT_TRUE(Heard(first));
  h.line.Inject("P=0001");
  h.line.Service();
  h.bus->PollPort();
  ASSERT_TRUE(h.bus->SendCommand(0, "TDIR", &op));
  h.line.Inject("23\r");
  ASSERT_TRUE(Heard(op));
  EXPECT_EQ(op.events, std::vector<std::string>{"answer:TDIR=2\r|2\r"});
  EXPECT_TRUE(IdleHeard("P=000123"));
}

// Left-over output ahead of a read's answer: a read that the family answers
// by name takes only the line with its name; the other reads take a bare
// line as before.
TEST_F(LateAnswerTest, ALineWithoutANameDoesNotAnswerAReadTheFamilyAnswersByName) {
  struct Case {
    const char* legend;
    bool tqx3x;
    const char* command;
    std::vector<std::string> lines;  // the last one is the answer
    const char* heard;
  };
  const std::vector<std::string> leftOver = {"-1", "5", "XA3=0"};
  const auto after = [&](const std::string& answer) {
    std::vector<std::string> lines = leftOver;
    lines.push_back(answer);
    return lines;
  };
  const Case cases[] = {
      {"actual position", false, "AP", after("AP=-99997999"), "answer:AP=-99997999\r|-99997999\r"},
      {"value of the list", false, "TDIR", after("TDIR=2"), "answer:TDIR=2\r|2\r"},
      {"element of a register", false, "PPAR22", after("PPAR22=7.5"), "answer:PPAR22=7.5\r|7.5\r"},
      {"actual position of a TQx3x", true, "AP", after("AP=-99997999"), "answer:AP=-99997999\r|-99997999\r"},
      {"program state in words", false, "PROGSTAT", {"Program running"}, "answer:Program running\r|Program running\r"},
      {"version text", true, "VE", {"TQN31 V1.00"}, "answer:TQN31 V1.00\r|TQN31 V1.00\r"},
      {"whole register answered short", false, "XA", {"5"}, "answer:5\r|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    sim::SimFamilyController& sim = c.tqx3x ? static_cast<sim::SimFamilyController&>(Tqx()) : Kdv();
    LinkHarness& h = *harness;
    sim.Reply(c.command, c.lines);
    ASSERT_TRUE(h.bus->SendCommand(0, c.command, &op));
    ASSERT_TRUE(Heard(op));
    EXPECT_EQ(op.events, std::vector<std::string>{c.heard});
    if (c.lines.size() == 1) continue;
    for (const std::string& line : leftOver) EXPECT_TRUE(IdleHeard(line)) << line;
  }
}

// Every reader against every form its answer may come in, on every wire: lines
// ended by CR, by CR LF, summed, and from a controller at an address. The line
// is its answer, or goes where unasked output goes while the reader waits on. A bare line answers where the reader
// takes the whole line as the value; the terminal and the poll list take any.
TEST_F(LateAnswerTest, EachReaderTakesTheFormsOfAnswerItsRuleTakes) {
  enum Form { kNamed, kBare, kOtherName, kLeftOverFirst, kForms };
  const char* const formNames[kForms] = {"named", "bare", "another command's name", "a bare line left over first"};
  const auto forms = [](const std::string& name) {
    return std::array<std::vector<std::string>, kForms>{
        {{name + "=5"}, {"5"}, {"XA3=0"}, {"-1", name + "=5"}}};
  };
  const auto took = [](const std::string& lines) { return "answer:" + lines + "|" + linetext::ValueOf(lines); };
  struct Reader {
    const char* legend;
    bool tqx3x;
    const char* command;
    AnswerReading reading;
    std::vector<std::string> tail;       // lines that end its answer after the form's
    std::array<std::string, kForms> heard;
  };
  const std::string timedOut = "timeout:";
  const Reader readers[] = {
      {"named read", false, "TDIR", AnswerReading::kByName, {},
       {took("TDIR=5\r"), timedOut + "TDIR", timedOut + "TDIR", took("TDIR=5\r")}},
      {"element read", false, "PPAR22", AnswerReading::kWholeLine, {},
       {took("PPAR22=5\r"), took("5\r"), timedOut + "PPAR22", took("-1\r")}},
      {"read-back after a refused write", false, "TDIR", AnswerReading::kWholeLine, {},
       {took("TDIR=5\r"), took("5\r"), timedOut + "TDIR", took("-1\r")}},
      {"actual position", false, "AP", AnswerReading::kByName, {},
       {took("AP=5\r"), timedOut + "AP", timedOut + "AP", took("AP=5\r")}},
      {"actual position of a TQx3x", true, "AP", AnswerReading::kByName, {},
       {took("AP=5\r"), timedOut + "AP", timedOut + "AP", took("AP=5\r")}},
      {"mode before a program send", false, "MO", AnswerReading::kByName, {},
       {took("MO=5\r"), timedOut + "MO", timedOut + "MO", took("MO=5\r")}},
      {"listing", false, "LIST", AnswerReading::kByName, {"ENDP"},
       {took("LIST=5\rENDP\r"), took("5\rENDP\r"), took("XA3=0\rENDP\r"), took("-1\rLIST=5\rENDP\r")}},
      {"terminal or poll list", false, "TDIR", AnswerReading::kAsGiven, {},
       {took("TDIR=5\r"), took("5\r"), took("XA3=0\r"), took("-1\r")}},
  };
  struct Wire {
    const char* legend;
    const char* end;
    std::uint8_t address;
    bool checksum;
  };
  const Wire wires[] = {
      {"CR", "\r", 0, false},
      {"CR LF", "\r\n", 0, false},
      {"summed, CR LF", "\r\n", 0, true},
      {"at address 3", "\r", 3, false},
  };
  for (const Reader& reader : readers) {
    for (std::size_t at = 0; at < kForms * std::size(wires); ++at) {
      const Wire& wire = wires[at / kForms];
      const std::size_t form = at % kForms;
      SCOPED_TRACE(std::string(reader.legend) + ", " + formNames[form] + ", " + wire.legend);
      sim::SimFamilyController& sim = reader.tqx3x
                                          ? static_cast<sim::SimFamilyController&>(Tqx(wire.address, wire.checksum))
                                          : Kdv(wire.address, wire.checksum);
      sim.SetLineEnd(wire.end);
      LinkHarness& h = *harness;
      std::vector<std::string> lines = forms(reader.command)[form];
      const std::vector<std::string> sent = lines;
      lines.insert(lines.end(), reader.tail.begin(), reader.tail.end());
      sim.Reply(reader.command, lines);
      op.reading = reader.reading;
      ASSERT_TRUE(h.bus->SendCommand(wire.address, reader.command, &op));
      ASSERT_TRUE(Heard(op));
      h.RunFor(50);
      std::string heard = reader.heard[form];
      // A time-out names the command as written, address first.
      if (heard.rfind(timedOut, 0) == 0 && wire.address != 0)
        heard.insert(timedOut.size(), std::to_string(wire.address));
      EXPECT_EQ(op.events, std::vector<std::string>{heard});
      const std::string answer = op.events.front().substr(0, op.events.front().find('|'));
      for (const std::string& line : sent) {
        const bool inAnswer = answer.find(":" + line + "\r") != std::string::npos ||
                              answer.find("\r" + line + "\r") != std::string::npos;
        if (!inAnswer) {
          EXPECT_TRUE(IdleHeard(line)) << line << " went where unasked output goes";
        }
      }
    }
  }
}

// The controller stalls on the first of two reads and answers all three
// commands once the third is out: nothing is filed under another name.
TEST_F(LateAnswerTest, AStalledControllersLateAnswersStayWithTheirCommands) {
  struct Case {
    const char* legend;
    bool checksum;
    const char* next;
    const char* heard;
  };
  const Case cases[] = {
      {"read", false, "TDIR", "answer:TDIR=2\r|2\r"},
      {"indexed read", true, "PPAR22", "answer:PPAR22=7.5\r|7.5\r"},
      {"write", false, "VFACTOR=100", "answer:OK\r|OK\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    sim::SimKdv2x& sim = Kdv(0, c.checksum);
    LinkHarness& h = *harness;
    sim.StallFrom("R32", 500);
    ASSERT_TRUE(h.bus->SendCommand(0, "R32", &first));
    ASSERT_TRUE(h.bus->SendCommand(0, "XA32", &second));
    ASSERT_TRUE(h.bus->SendCommand(0, c.next, &op));
    ASSERT_TRUE(Heard(op));
    EXPECT_EQ(first.events, std::vector<std::string>{"timeout:R32"});
    EXPECT_EQ(second.events, std::vector<std::string>{"timeout:XA32"});
    EXPECT_EQ(op.events, std::vector<std::string>{c.heard});
    EXPECT_TRUE(IdleHeard("R32=41"));
    EXPECT_TRUE(IdleHeard("XA32=5000"));
  }
}

// A late answer that names nothing ("OK", "Y") cannot say whose it is: one
// that comes before the next command goes out is not that command's.
TEST_F(LateAnswerTest, AfterATimeOutTheLineFallsQuietBeforeTheNextCommand) {
  struct Case {
    const char* legend;
    std::uint64_t stallMs;  // from the first command on; its deadline is 200 ms
  };
  const Case cases[] = {{"just after the time-out", 203}, {"within the quiet time", 215}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    sim::SimKdv2x& sim = Kdv();
    LinkHarness& h = *harness;
    sim.Reply("R32=5", {"Y"});
    sim.StallFrom("R32=5", c.stallMs);
    ASSERT_TRUE(h.bus->SendCommand(0, "R32=5", &first));
    ASSERT_TRUE(h.bus->SendCommand(0, "TDIR=1", &op));
    ASSERT_TRUE(Heard(op));
    EXPECT_EQ(first.events, std::vector<std::string>{"timeout:R32=5"});
    EXPECT_EQ(op.events, std::vector<std::string>{"answer:OK\r|OK\r"});
    EXPECT_TRUE(IdleHeard("Y"));
  }
}

TEST_F(LateAnswerTest, TheQuietTimeIsLongerOnASlowLine) {
  sim::SimKdv2x& sim = Kdv();
  LinkHarness& h = *harness;
  ASSERT_TRUE(h.bus->ChangePortSettings(0, 1200, 0, 1, 8));
  sim.SetBaud(1200);
  sim.SetSilent(true);
  ASSERT_TRUE(h.bus->SendCommand(0, "R32", &first));
  ASSERT_TRUE(h.RunUntil([&] { return !first.events.empty(); }));
  const std::uint64_t timedOut = h.clock.TickMs();
  ASSERT_TRUE(h.bus->SendCommand(0, "TDIR", &op));
  ASSERT_TRUE(h.RunUntil([&] { return h.line.Received().size() == 2; }));
  EXPECT_GE(h.clock.TickMs() - timedOut, 80u) << "ten characters at 1200 baud";
}

// A window slow to show each line keeps one poll busy for long: the quiet
// wait still ends at its bound, inside that poll.
TEST_F(LateAnswerTest, LinesHandedOnInOnePollHoldTheNextCommandNoLongerThanTheBound) {
  sim::SimKdv2x& sim = Kdv();
  LinkHarness& h = *harness;
  sim.SilentFrom("R32");
  ASSERT_TRUE(h.bus->SendCommand(0, "R32", &first));
  ASSERT_TRUE(h.RunUntil([&] { return !first.events.empty(); }));
  const std::uint64_t timedOut = h.clock.TickMs();
  ASSERT_TRUE(h.bus->SendCommand(0, "TDIR", &op));
  const std::uint64_t sent = h.bus->Port()->BytesSent();
  std::string output;
  for (int i = 1; i <= 100; ++i) output += "OUT=" + std::to_string(i) + "\r";
  h.line.Inject(output);
  std::uint64_t wentOut = 0;
  h.frame.messagesWaiting = 100;
  h.frame.onPump = [&] {
    h.clock.Advance(1);
    if (wentOut == 0 && h.bus->Port()->BytesSent() > sent) wentOut = h.clock.TickMs();
  };
  h.bus->PollPort();
  ASSERT_NE(wentOut, 0u) << "the command waited for the poll to end";
  EXPECT_LE(wentOut - timedOut, CQuietLine::BoundMs(9600) + 1);
  EXPECT_TRUE(IdleHeard("OUT=100"));
}

}  // namespace
