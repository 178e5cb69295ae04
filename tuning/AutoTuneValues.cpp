/*
 * Holds the one shared AutoTuneValues, created with its defaults on first use.
 */
#include "tuning/AutoTuneValues.h"

AutoTuneValues& VitalValues() {
  static AutoTuneValues values;
  return values;
}
