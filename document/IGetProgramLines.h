#pragma once

// The small "Getting Program..." window that counts the listing's lines;
// closing it is destroying the object.
class IGetProgramLines {
public:
  virtual ~IGetProgramLines() = default;
  // "Controller line %i".
  virtual void SetLine(int line) = 0;
};
