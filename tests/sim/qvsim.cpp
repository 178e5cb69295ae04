// Simulated controllers on a pseudo-terminal, for running QV itself against
// them: prints the line's device path, then answers until its input closes.
//
//   qvsim [--checksum] [--crlf] [--warn-only NAME] [--silent-from NAME] [--noise-first BYTES]
//         [--reply COMMAND LINES] [--chatter-from NAME MS] [--cut-upload BYTES] [--unasked RATE]
//         [--program BYTES] [--sum-bits BITS] [--baud-answer FORM] [--pace BAUD] [KDV20P:0] [TQN30:3] ...
//   (model:address; default KDV20P:0)
//
// --checksum: every controller starts in checksum mode.
// --crlf: every controller ends its lines with CR LF instead of a CR.
// --warn-only NAME: every controller answers the command NAME with the warning
// "W3:Value clipped" alone, without a value line.
// --silent-from NAME: every controller answers nothing from the command NAME on.
// --noise-first BYTES: every controller not at address 0 sends BYTES (a stray
// line such as "x\r", or a lone "\r") before its first reply, as on a noisy line.
// --reply COMMAND LINES: every controller answers the command line COMMAND with
// LINES, split at "|" ("--reply AP '-1|5|AP=7'": left-over output before the answer).
// --chatter-from NAME MS: every controller leaves the first command NAME unanswered and
// from then on says a line ("OUT=1", "OUT=2", ...) every MS ms, as a running program.
// --cut-upload BYTES: a TQx3x's first upload longer than BYTES stops after that many.
// --program BYTES: a TQx3x holds a binary program of BYTES bytes (0 to 65535).
// --sum-bits BITS: a TQx3x cuts the sums it says after "chs=" to BITS bits (16 or 32).
// --baud-answer FORM: every controller answers a BAUD write in its old settings and then
// switches ("old"), switches and answers in the new ones ("new"), or switches silently ("none").
// --unasked RATE: at SIGUSR1 every controller starts saying "P=000001", "P=000002" and on
// unasked, RATE lines a second, or with "wire" as many as its baud carries; the next SIGUSR1
// stops them. Send it once QV has found the controllers, so that the scan hears none of it.
// --pace BAUD: what the controllers say crosses a byte at a time at BAUD, ten bits a byte,
// one way at a time, as on a real two-wire line.
// A KDV2x has a motor: its step tests take their time and measure it.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/sim/SimKdv2x.h"
#include "tests/sim/SimLine.h"
#include "tests/sim/SimTQx3x.h"

namespace {

volatile std::sig_atomic_t toggles = 0;

void OnToggle(int) { toggles = toggles + 1; }

std::unique_ptr<sim::SimController> Make(const std::string& given) {
  const std::size_t colon = given.find(':');
  const std::string model = given.substr(0, colon);
  const int address = colon == std::string::npos ? 0 : std::atoi(given.c_str() + colon + 1);
  if (model.rfind("KDV", 0) == 0) {
    // A motor on it, so that its tunings run as on a real one.
    auto kdv = std::make_unique<sim::SimKdv2x>(model, address);
    kdv->SetPlant(sim::SimPlant::Motor{});
    return kdv;
  }
  if (model.rfind("TQ", 0) == 0) return std::make_unique<sim::SimTQx3x>(model, address);
  return nullptr;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t bar; (bar = text.find('|', from)) != std::string::npos; from = bar + 1)
    lines.push_back(text.substr(from, bar - from));
  lines.push_back(text.substr(from));
  return lines;
}

// Bytes of every value, so that their sum soon passes 16 bits.
std::vector<std::uint8_t> ProgramOf(std::size_t bytes) {
  std::vector<std::uint8_t> program(bytes);
  for (std::size_t i = 0; i < bytes; ++i) program[i] = static_cast<std::uint8_t>(i * 7 + 0x80);
  return program;
}

// Removes the flag from the arguments; true when it was there.
std::optional<sim::SimFamilyController::BaudAnswer> BaudAnswerOf(const std::string& form) {
  using Form = sim::SimFamilyController::BaudAnswer;
  if (form == "old") return Form::kInOldSettings;
  if (form == "new") return Form::kInNewSettings;
  if (form == "none") return Form::kNone;
  return std::nullopt;
}

bool TakeFlag(std::vector<std::string>& arguments, const char* flag) {
  const auto at = std::find(arguments.begin(), arguments.end(), flag);
  if (at == arguments.end()) return false;
  arguments.erase(at);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> wanted(argv + 1, argv + argc);
  std::vector<std::string> warnOnly;
  std::string silentFrom;
  std::string noiseFirst;
  std::vector<std::pair<std::string, std::vector<std::string>>> replies;
  std::string chatterFrom;
  std::uint64_t chatterMs = 0;
  long cutUpload = -1;
  long programBytes = -1;
  unsigned sumBits = 32;
  std::optional<sim::SimFamilyController::BaudAnswer> baudAnswer;
  double unasked = -1;
  int paceBaud = 0;
  const bool checksum = TakeFlag(wanted, "--checksum");
  const bool crlf = TakeFlag(wanted, "--crlf");
  for (auto at = wanted.begin(); at != wanted.end();) {
    if (*at == "--reply") {
      if (std::distance(at, wanted.end()) < 3) {
        std::fprintf(stderr, "qvsim: --reply needs a command and its lines\n");
        return 2;
      }
      replies.emplace_back(*std::next(at), SplitLines(*std::next(at, 2)));
      at = wanted.erase(at, std::next(at, 3));
      continue;
    }
    if (*at == "--chatter-from" && std::distance(at, wanted.end()) >= 3) {
      chatterFrom = *std::next(at);
      chatterMs = std::strtoull(std::next(at, 2)->c_str(), nullptr, 10);
      at = wanted.erase(at, std::next(at, 3));
      continue;
    }
    if (*at == "--chatter-from") {
      std::fprintf(stderr, "qvsim: --chatter-from needs a command and a period in ms\n");
      return 2;
    }
    if (*at != "--warn-only" && *at != "--silent-from" && *at != "--noise-first" && *at != "--cut-upload" &&
        *at != "--unasked" && *at != "--program" && *at != "--sum-bits" && *at != "--baud-answer" &&
        *at != "--pace") {
      ++at;
      continue;
    }
    if (std::next(at) == wanted.end()) {
      std::fprintf(stderr, "qvsim: %s needs an argument\n", at->c_str());
      return 2;
    }
    if (*at == "--warn-only") {
      warnOnly.push_back(*std::next(at));
    } else if (*at == "--silent-from") {
      silentFrom = *std::next(at);
    } else if (*at == "--cut-upload") {
      cutUpload = std::atol(std::next(at)->c_str());
    } else if (*at == "--program") {
      programBytes = std::clamp(std::atol(std::next(at)->c_str()), 0L, 65535L);
    } else if (*at == "--sum-bits") {
      sumBits = static_cast<unsigned>(std::atoi(std::next(at)->c_str()));
    } else if (*at == "--baud-answer") {
      baudAnswer = BaudAnswerOf(*std::next(at));
      if (!baudAnswer) {
        std::fprintf(stderr, "qvsim: --baud-answer takes old, new or none\n");
        return 2;
      }
    } else if (*at == "--pace") {
      paceBaud = std::atoi(std::next(at)->c_str());
    } else if (*at == "--unasked") {
      unasked = *std::next(at) == "wire" ? 0 : std::atof(std::next(at)->c_str());
    } else {
      noiseFirst = *std::next(at);
    }
    at = wanted.erase(at, std::next(at, 2));
  }
  if (wanted.empty()) wanted.push_back("KDV20P:0");
  sim::SimLine line;
  line.LetQvReadAlongside();
  line.PaceAt(paceBaud);
  std::vector<std::unique_ptr<sim::SimController>> controllers;
  for (const std::string& one : wanted) {
    auto controller = Make(one);
    if (!controller) {
      std::fprintf(stderr, "qvsim: unknown model in \"%s\" (KDV2x or TQx3x models, as MODEL:ADDRESS)\n", one.c_str());
      return 2;
    }
    controller->SetChecksumMode(checksum);
    if (crlf) controller->SetLineEnd("\r\n");
    for (const std::string& name : warnOnly) controller->WarningOnlyFor(name, 3, "Value clipped");
    if (!silentFrom.empty()) controller->SilentFrom(silentFrom);
    if (!chatterFrom.empty()) controller->ChatterFrom(chatterFrom, chatterMs);
    if (auto* family = dynamic_cast<sim::SimFamilyController*>(controller.get()); family && baudAnswer)
      family->AnswerBaud(*baudAnswer);
    if (auto* tq = dynamic_cast<sim::SimTQx3x*>(controller.get())) {
      if (cutUpload >= 0) tq->CutUploadAfter(static_cast<std::size_t>(cutUpload));
      if (programBytes >= 0) tq->SetProgramImage(ProgramOf(static_cast<std::size_t>(programBytes)));
      tq->SetSumBits(sumBits);
    }
    if (controller->Address() != 0) controller->NoiseBeforeNextReply(noiseFirst);
    for (const auto& [command, lines] : replies) controller->Reply(command, lines);
    line.Attach(*controller);
    controllers.push_back(std::move(controller));
  }
  std::printf("%s\n", line.SlavePath().c_str());
  std::fflush(stdout);
  if (unasked >= 0) std::signal(SIGUSR1, OnToggle);
  std::sig_atomic_t toggled = 0;
  pollfd waits[] = {{line.FarEnd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    if (toggles != toggled) {
      toggled = toggles;
      for (auto& controller : controllers) controller->TalkUnasked(toggled % 2 == 1 ? unasked : -1);
    }
    // The 1 ms bound lets answers that are due later go out.
    ::poll(waits, 2, 1);
    if (waits[1].revents != 0) {
      char byte;
      if (::read(STDIN_FILENO, &byte, 1) <= 0) return 0;
    }
    line.Service();
  }
}
