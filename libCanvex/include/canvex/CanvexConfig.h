#pragma once
// The facade's configuration block, read from the section "canvexus" of the
// ini file at start-up and written back at shut-down. Canvex::GetCXConfig
// hands it to the GUI's settings pages, which read and change it in place on
// the GUI thread.
//
// Texts are UTF-8 in memory (the ini file keeps them in cp932), each at most
// CX_CONFIG_TEXT_SIZE - 1 bytes and terminated. Paths may use "\\" or "/";
// the managers resolve them against the start directory.

#include <climits>
#include <cstddef>

#include "tesselkit/TskPixel32.h"

inline constexpr std::size_t CX_CONFIG_TEXT_SIZE = 260;

struct CanvexConfig {
  char effect_xml[CX_CONFIG_TEXT_SIZE];   // effect list
  char tool_xml[CX_CONFIG_TEXT_SIZE];     // tool list
  char brush_dir[CX_CONFIG_TEXT_SIZE];    // kept and written back only
  char brush_xml[CX_CONFIG_TEXT_SIZE];    // brush list
  char palette_xml[CX_CONFIG_TEXT_SIZE];  // palette list
  char keymap_dat[CX_CONFIG_TEXT_SIZE];   // key map file
  char prm_reg_dat[CX_CONFIG_TEXT_SIZE];  // parameter register file
  unsigned int num_of_history;            // history limit of documents
  char input_revise[CX_CONFIG_TEXT_SIZE]; // display name of the input smoothing
  TskPixel32 bg_color;                    // canvas window background
  unsigned int toolshift_time;            // milliseconds
};

// The numbers the settings dialog lets the user set. The dialog's controls
// take their bounds from here, and the ini reader refuses a value outside
// them for the key's default, so a hand-typed "-1" never becomes a history
// limit of four billion. The edit-window background colour has no range:
// every 32-bit value is a colour (the canvas window shows its red, green and
// blue and ignores its alpha).
struct CanvexConfigRange {
  int min;
  int max;
  constexpr bool Contains(long long v) const { return v >= min && v <= max; }
};
inline constexpr CanvexConfigRange CX_NUM_OF_HISTORY_RANGE{0, INT_MAX};  // entries
inline constexpr CanvexConfigRange CX_TOOLSHIFT_TIME_RANGE{0, INT_MAX};  // milliseconds
