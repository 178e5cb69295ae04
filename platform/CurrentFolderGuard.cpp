/*
 * Switches the process's folder for a scope, going back only if the switch worked.
 */
#include "platform/CurrentFolderGuard.h"

#include "platform/Files.h"

namespace platform {

// previous_ is declared first, so the old folder is read before the change.
CurrentFolderGuard::CurrentFolderGuard(const std::string& folder)
    : previous_(CurrentDirectory()), entered_(SetCurrentDirectory(folder)) {}

CurrentFolderGuard::~CurrentFolderGuard() {
  if (entered_ && !previous_.empty()) SetCurrentDirectory(previous_);
}

}  // namespace platform
