#pragma once
// One pointer sample as the view hands it to the engine: window or image
// coordinates, pen pressure, azimuth, altitude and a random value.

struct _CX_INPUT_DATA {
  double x = 0.0;
  double y = 0.0;
  double p = 0.0;
  double azimuth = 0.0;
  double altitude = 0.0;
  double random = 0.0;
};
