#include "setup/CKDV20PlaceholderPage.h"
