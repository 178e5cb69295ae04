#pragma once
#include <string>

class CParameters;
class IKDV20Sheet;

// A page of the KDV20 sheet as the sheet drives it.
class IKDV20Page {
public:
  virtual ~IKDV20Page() = default;
  // Before the page's window exists; the page counts the values it expects.
  virtual void AttachParameters(CParameters* set, IKDV20Sheet* sheet) = 0;
  // An offline or document page counts as read.
  virtual void SetOnline(bool online) = 0;
  // Reads the page again; nothing while its own read runs.
  virtual void Refresh(bool skipProgramCheck) = 0;
  virtual void MarkUnread() = 0;
  virtual bool IsRead() const = 0;
  virtual std::string GetTitle() const = 0;
  // The sheet goes: the page ends its own reads, polls and sends.
  virtual void Detach() = 0;
};
