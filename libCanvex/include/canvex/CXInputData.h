#pragma once
// One pointer sample: position, pen pressure (0 to 1), azimuth (radians),
// altitude (radians) and a random number in [0, 1).
struct _CX_INPUT_DATA {
  double x;
  double y;
  double p;
  double azi;
  double alt;
  double random;
};
