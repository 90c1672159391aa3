#pragma once
// The C functions each kind of plug-in exports (C linkage, undecorated
// names), their pointer types for the managers' symbol look-up, and the
// module ids GetCXModule_ID returns.
//
// A plug-in includes this header and defines the functions of its kind; each
// object it creates is deleted by its own Release function, never by the
// engine. Name buffers hold 256 bytes (CX_MODULE_NAME_SIZE); the file-format
// filter buffer is as large as the size passed (the engine passes 260).
//
// Every export is called on the GUI thread.

#include <cstddef>
#include <memory>

class ImgFile;
class ICXTool;
class ICXCommand;
class IEffect;

enum CX_MODULE_ID : int {
  CX_MODULE_ID_COMMAND = 1,
  CX_MODULE_ID_TOOL = 2,
  CX_MODULE_ID_EFFECT = 4,
  CX_MODULE_ID_IMG_FILE_IO = 16,
};

extern "C" {
// Every plug-in.
int GetCXModule_ID();

// Tools.
ICXTool* CreateCXTool();
void ReleaseCXTool(ICXTool** ppTool);

// Commands.
ICXCommand* CreateCXCommand();
void ReleaseCXCommand(ICXCommand** ppCommand);
void GetCXCommandName(char* dst);
void GetCXCommandDisplayNameJa(char* dst);

// Effects.
IEffect* CreateCXEffect();
void ReleaseCXEffect(IEffect** ppEffect);
void GetEffectDisplayNameJa(char* dst);

// File formats. The filter is a description, "|", then patterns separated by
// ";" (for example "Photoshop (*.psd)|*.psd"), cut to size bytes with the
// terminator. Load reads into the empty document the engine made; both
// return false on failure.
void CXIO_GetFilter(char* dst, std::size_t size);
bool CXIO_LoadImgFile(const char* path, std::shared_ptr<ImgFile> pFile);
bool CXIO_SaveAsImgFile(const char* path, std::shared_ptr<ImgFile> pFile);
}

using GetCXModule_IDProc = int (*)();
using CreateCXToolProc = ICXTool* (*)();
using ReleaseCXToolProc = void (*)(ICXTool**);
using CreateCXCommandProc = ICXCommand* (*)();
using ReleaseCXCommandProc = void (*)(ICXCommand**);
using GetCXCommandNameProc = void (*)(char*);
using GetCXCommandDisplayNameJaProc = void (*)(char*);
using CreateCXEffectProc = IEffect* (*)();
using ReleaseCXEffectProc = void (*)(IEffect**);
using GetEffectDisplayNameJaProc = void (*)(char*);
using CXIO_GetFilterProc = void (*)(char*, std::size_t);
using CXIO_LoadImgFileProc = bool (*)(const char*, std::shared_ptr<ImgFile>);
using CXIO_SaveAsImgFileProc = bool (*)(const char*, std::shared_ptr<ImgFile>);
