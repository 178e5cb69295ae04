#pragma once

// The progress window of a program send or get: a "Program" and a
// "Parameters" bar (0 to 100) and an "Abort" button that aborts the
// operation it was opened for. Closing it is destroying the object.
class ISendProgramProgress {
public:
  virtual ~ISendProgramProgress() = default;
  // Title "Getting program" when set, else "Sending program".
  virtual void SetCaption(bool getting) = 0;
  virtual void DisableAbort(bool disable) = 0;
  // Greys the "Parameters" label and bar.
  virtual void DisableParameters() = 0;
  virtual void SetProgramProgress(int percent) = 0;
  virtual void SetParameterProgress(int percent) = 0;
};
