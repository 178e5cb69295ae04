#pragma once
#include <array>
#include <cstdint>

// What happens after a program was sent: eleven values, each 0 or 1, as the
// "Program Flow" dialog edits them and the main frame keeps them.
struct ProgramFlowOptions {
  enum Index {
    kOnlineEditor = 0,
    kReset = 1,
    kRunNow = 2,
    kSaveProgram = 3,
    kSendXRegisters = 4,
    kSendSetup = 5,
    kSaveSetupAndX = 6,
    kRunAtPowerUp = 7,
    kSaveUserRegisters = 8,
    kSendUserRegisters = 9,
    kDialogs = 10,
    kCount = 11,
  };

  // The values every start begins with: only the program-sent dialogs on.
  std::array<std::int32_t, kCount> values{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

  bool IsSet(Index index) const { return values[index] == 1; }
  bool DialogsOn() const { return values[kDialogs] != 0; }
};
