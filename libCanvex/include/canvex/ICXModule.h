#pragma once
// The base of every plug-in object (tools, commands) and of a command object
// the host supplies: a module name and a display name.
//
// The module name equals the plug-in's library file name without extension
// and its class name; the parameter register keeps the plug-in's settings
// under it. The display name is the (Japanese, UTF-8) text shown in menus,
// palettes and lists. Both live in 256-byte buffers (at most 255 bytes and a
// terminator) that each derived class fills in its constructor.
//
// Objects cross the library boundary only as pointers; each is created and
// deleted by code of its own library. Copies copy both buffers whole.

#include <cstddef>

inline constexpr std::size_t CX_MODULE_NAME_SIZE = 256;

class ICXModule {
 public:
  ICXModule();
  ICXModule(const ICXModule&) = default;
  ICXModule& operator=(const ICXModule&) = default;
  virtual ~ICXModule();

  const char* GetName() const { return m_name; }
  // Copies the name with its terminator; dst must hold CX_MODULE_NAME_SIZE bytes.
  void GetName(char* dst) const;
  const char* GetDisplayName() const { return m_display_name; }
  void GetDisplayName(char* dst) const;

 protected:
  char m_name[CX_MODULE_NAME_SIZE];
  char m_display_name[CX_MODULE_NAME_SIZE];
};
