#pragma once

// The ranges typed into the profile window's scale boxes.
struct ProfileScales {
  struct Range {
    float min = 0;
    float max = 0;
  };
  Range time, velocity, positionError, torque, power;
};
