/*
 * Fills the struct, in member order, with the linked library's functions.
 */
#include "tuning/operations/RecipeLibrary.h"

#include "libs/kaldren/kaldren.h"

RecipeLibrary RecipeLibrary::Kaldren() {
  return RecipeLibrary{&SysIdent, &UserMeasParm, &Exec_Recipe};
}
