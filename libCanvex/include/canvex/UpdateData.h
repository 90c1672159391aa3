#pragma once
// One changed area waiting for the next update cycle. A record is made by the
// receiver's CreateUpdateData (document, layer or group, selection mask), filled
// by the caller and handed over with the receiver's PushUpdateData; from then on
// the receiver owns it and the cycle that consumes it deletes it.

#include "platform/WinTypes.h"

enum {
  UPDATE_FLAG_NONE = 0,   // ignored by every receiver
  UPDATE_FLAG_LAYER = 1,  // a layer or a group
  UPDATE_FLAG_MASK = 3,   // the selection mask
  UPDATE_FLAG_FILE = 4,   // the document (its draw and display images)
};

struct _UPDATE_DATA {
  RECT rect{0, 0, 0, 0};  // in document coordinates; right and bottom exclusive
  int update_flag = UPDATE_FLAG_NONE;
  bool whole_area = false;  // the receiver's whole area; rect is then not read
};
