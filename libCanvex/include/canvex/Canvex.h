#pragma once
// The engine's entry class: one object per process. It starts and stops the
// engine, holds the configuration, the open documents and the active one, the
// selected colours, the managers, the key map and the parameter register, and
// tells CanvexEventListeners about changes. The GUI and the plug-ins reach
// every engine service through it.
//
// Life: constructed -> SetFolders (or SetStartDirectory) -> Init -> End.
// Every path of the configuration is resolved against the folder of its kind
// (see CXFolders.h): plug-ins and shipped defaults come from the program's
// folder, which is only read; the ini file, the lists and data files and the
// log live in the user folders. Nothing depends on the current directory, so
// the engine behaves the same from whatever folder the program was started.
// Init may follow End again: every manager starts from nothing. End may be
// called explicitly (and more than once); the destructor calls it when the
// engine is still running.
//
// Threads: every operation runs on the GUI thread. The drawing threads only
// read documents they hold; the document list and the colours are not locked
// (the listener list guards itself, see CXListenerList.h).
//
// Ownership: the facade owns its managers, key map and parameter register by
// value. Documents are shared: the open-document list and the active-document
// pointer each hold one reference. Listeners, the brush popup and effect
// objects handed out are not owned.

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include "canvex/CXListenerList.h"
#include "canvex/CXBrushMG.h"
#include "canvex/CXFolders.h"
#include "canvex/CXEventCapture.h"
#include "canvex/CXKeyMap.h"
#include "canvex/CXPaletteMG.h"
#include "canvex/CXParamRegister.h"
#include "canvex/CXToolMG.h"
#include "canvex/CanvexConfig.h"
#include "canvex/CanvexEventListener.h"
#include "canvex/EffectMG.h"
#include "canvex/ICXGuiFrame.h"
#include "canvex/IInputRevise.h"
#include "canvex/InputReviseMG.h"
#include "platform/CriticalSection.h"
#include "platform/WinTypes.h"
#include "tesselkit/TskPixel32.h"

struct _UPDATE_DATA;
class CXBrush;
class CXToolGroup;
class ICXCommand;
class ICXBrushPopupWnd;
class ICXModule;
class ICXTool;
class IEffect;
class IToolEditWndHandle;
class ImgFile;

// Which cursor the canvas view shows.
enum CX_CURSOR_ID : int {
  CX_CURSOR_NORMAL = 1,
  CX_CURSOR_BRUSH = 2,
};

class Canvex {
 public:
  Canvex();
  ~Canvex();
  // One facade per process; its managers cannot be shared between two.
  Canvex(const Canvex&) = delete;
  Canvex& operator=(const Canvex&) = delete;

  // --- start-up, shut-down, configuration ---
  // The program's folder and the user folders (see CXFolders.h); before Init.
  void SetFolders(const CXFolders& folders);
  const CXFolders& GetFolders() const { return m_Folders; }
  // One folder for everything: SetFolders(CXFolders::Single(dir)).
  void SetStartDirectory(const char* dir);
  // The folder of configuration files (the start directory of the user's
  // settings; the program's folder when one folder holds everything).
  const std::string& GetStartDirectory() const { return m_Folders.config; }
  // False only on a processor without SSE2 (the log then runs, nothing else).
  // An empty ini path leaves the configuration unread (and unwritten at End).
  bool Init(const char* ini_path, const char* program_path, const char* log_dir);
  void End();
  bool IsInited() const { return m_IsInited; }
  // The files the last End could not write (a full or read-only disk), so
  // that the GUI can tell the user; empty when everything was saved.
  const std::vector<std::string>& GetUnsavedFiles() const { return m_UnsavedFiles; }

  CanvexConfig* GetCXConfig() { return &m_Config; }
  void SetNumOfHistory(unsigned int n);
  unsigned int GetNumOfHistory() const { return m_Config.num_of_history; }
  void SetEditWndBGColor(TskPixel32 color);
  TskPixel32 GetEditWndBGColor() const { return m_Config.bg_color; }
  void SetCXCursor(CX_CURSOR_ID id) { m_CursorID = id; }
  CX_CURSOR_ID GetCXCursor() const { return m_CursorID; }
  void SetBrushPopupWnd(ICXBrushPopupWnd* wnd) { m_BrushPopupWnd = wnd; }
  ICXBrushPopupWnd* GetBrushPopupWnd() const { return m_BrushPopupWnd; }

  // --- listeners ---
  // Appends (no duplicate check); removes the first equal entry.
  void AddEventListener(CanvexEventListener* listener);
  void DeleteEventListener(CanvexEventListener* listener);

  // --- colours ---
  TskPixel32 GetSelectFGColor() const { return m_FGColor; }
  TskPixel32 GetSelectBGColor() const { return m_BGColor; }
  // Stores the colour and tells every listener, even when it did not change.
  void SetSelectFGColor(TskPixel32 color);
  // Swaps foreground and background and tells the listeners the new foreground.
  void ExchangeColorFGForBG();

  // --- documents ---
  std::shared_ptr<ImgFile> GetActiveFile() const { return m_ActiveFile; }
  // Tells the listeners when the document differs from the active one.
  void SetActiveFile(std::shared_ptr<ImgFile> file);
  // Tells the listeners, then appends the document (no duplicate check).
  void AddImgFile(std::shared_ptr<ImgFile> file);
  std::size_t GetImgFileCount() const { return m_ImgFiles.size(); }
  // Clears the active document first when it is this one; closes the
  // document and drops it when it is open.
  void DeleteImgFile(std::shared_ptr<ImgFile> file);

  // A new document without size or layers (filled in by the caller), added
  // and made active.
  std::shared_ptr<ImgFile> CreateNewFile();
  // A new document of the size with one layer filled with the colour, added
  // and made active; empty for a size that is not positive.
  std::shared_ptr<ImgFile> CreateNewFile(int width, int height, const TskPixel32* fill);
  // A new document of the image's size holding it as its one layer, with one
  // history entry of the name (an event marker that changes nothing when
  // undone); added and made active. Empty for an image that is not 8-bit
  // BGRA or whose size a canvas cannot take.
  std::shared_ptr<ImgFile> CreateFileFromImage(const cv::Mat& image, const char* history_name);
  // Opens a document (native or plug-in format, else an image file through
  // the codecs), adds it and makes it active; empty when nothing reads it,
  // after one alert that says why (the reason the reader reported).
  std::shared_ptr<ImgFile> LoadImgFile(const char* path);
  // LoadImgFile in its two halves, for a caller that reads a large file off
  // the GUI thread. ReadImgFile builds the document and touches nothing the
  // engine holds (no list, no active document, no listener, no alert): any
  // thread, while the configuration is left alone. A refusal comes back as
  // the text of its one alert, already logged. AdoptImgFile (GUI thread)
  // adds the document and makes it active, or shows that alert; LoadImgFile
  // is the one followed by the other.
  struct ReadFile {
    std::shared_ptr<ImgFile> file;
    std::string refusal;  // empty when read, or when there was no path
  };
  ReadFile ReadImgFile(const char* path) const;
  std::shared_ptr<ImgFile> AdoptImgFile(ReadFile read, const char* path);
  // Saves the document (native or plug-in format, else the composed image
  // through the codecs); false, with one alert that says why, when it could
  // not be written.
  // The document takes the path only when it was written.
  bool SaveAsImgFile(const char* path, std::shared_ptr<ImgFile> file);
  bool SaveImgFile(std::shared_ptr<ImgFile> file);

  // The canvas size of the active document; 0 x 0 without one.
  cv::Size GetNowActiveFileSize() const;
  // Whether the window point lies on the document's selection; false for an
  // empty pointer.
  bool IsOnSelectImage(std::shared_ptr<ImgFile> file, const POINT* point) const;
  // Gives every open document its own copy of the record; the caller keeps
  // the original.
  void PushUpdateDataToAllFile(const _UPDATE_DATA* data);

  // --- effects ---
  std::vector<EffectTreeGroup> GetEffectTree() const { return m_EffectMG.GetEffectTree(); }
  IEffect* CreateEffect(const char* display_name) { return m_EffectMG.CreateEffect(display_name); }
  // Sets the caller's pointer to null once the effect is released.
  void ReleaseEffect(IEffect*& effect) { m_EffectMG.ReleaseEffect(effect); }

  // --- tools ---
  void AddCXToolMGEventListener(CXToolMGEventListener* l) { m_ToolMG.AddEventListener(l); }
  void DeleteCXToolMGEventListener(CXToolMGEventListener* l) { m_ToolMG.DeleteEventListener(l); }
  // The user's pick (the tool palette): kept when a held tool-shift key
  // comes up, even when it is the shift's own tool.
  void SetSelectTool(ICXTool* tool);
  ICXTool* GetSelectTool() const { return m_ToolMG.GetSelectTool(); }
  ICXTool* GetCXToolFromName(const char* module_name) const { return m_ToolMG.GetCXToolFromName(module_name); }
  int GetSizeOfToolGroup() const { return m_ToolMG.GetSizeOfToolGroup(); }
  // Null when the index is out of range.
  CXToolGroup* GetToolGroupAtIndex(int index) const { return m_ToolMG.GetToolGroupAtIndex(index); }
  // Module name of the tool with that display name, and the other way round,
  // into 256-byte buffers; false when no tool has the name.
  bool GetToolName(const char* display_name, char* dst) const { return m_ToolMG.GetToolName(display_name, dst); }
  bool GetToolDisplayName(const char* module_name, char* dst) const {
    return m_ToolMG.GetDisplayName(module_name, dst);
  }
  void SetToolEditWndHandle(IToolEditWndHandle* pane) { m_ToolMG.SetToolEditWndHandle(pane); }

  // --- brushes (of the selected brush group) ---
  void AddCXBrushMGEventListener(CXBrushMGEventListener* l) { m_BrushMG.AddEventListener(l); }
  void DeleteCXBrushMGEventListener(CXBrushMGEventListener* l) { m_BrushMG.DeleteEventListener(l); }
  // The brush group names in order (what the GUI's group combo box lists).
  std::vector<std::string> GetBrushGroupNames() const;
  void SetSelectBrushGroup(int index) { m_BrushMG.SetSelectBrushGroup(index); }
  // -1 without a selected group.
  int GetSelectBrushGroupIndex() const { return m_BrushMG.GetSelectBrushGroupIndex(); }
  void SetSelectBrush(std::shared_ptr<CXBrush> brush) { m_BrushMG.SetSelectBrush(std::move(brush)); }
  void SetSelectBrush(int index) { m_BrushMG.SetSelectBrush(index); }
  std::shared_ptr<CXBrush> GetSelectBrush() const { return m_BrushMG.GetSelectBrush(); }
  // -1 without a selected group or brush.
  int GetSelectBrushIndex() const { return m_BrushMG.GetSelectBrushIndex(); }
  // 0 and empty without a selected group (or for an index out of range).
  int GetBrushSize() const { return m_BrushMG.GetBrushSize(); }
  std::shared_ptr<CXBrush> GetBrushAtIndex(int index) const { return m_BrushMG.GetBrushAtIndex(index); }
  void LoadBrush(const char* path) { m_BrushMG.LoadBrush(path); }
  void AddBrush(std::shared_ptr<CXBrush> brush) { m_BrushMG.AddBrush(std::move(brush)); }
  void DeleteBrush(std::shared_ptr<CXBrush> brush) { m_BrushMG.DeleteBrush(std::move(brush)); }
  int GetBrushTextureIndex(const char* name) const { return m_BrushMG.GetBrushTextureIndex(name); }
  void GetBrushTexturePath(char* buf, int buf_size, int index) const {
    m_BrushMG.GetBrushTexturePath(buf, buf_size, index);
  }
  // The texture file names in order (what the GUI's texture combo box lists).
  std::vector<std::string> GetBrushTextureNames() const;

  // --- palettes ---
  void AddCXPaletteMGEventListener(CXPaletteMGEventListener* l) { m_PaletteMG.AddEventListener(l); }
  void DeleteCXPaletteMGEventListener(CXPaletteMGEventListener* l) { m_PaletteMG.DeleteEventListener(l); }
  // The palette names in list order (what the GUI's palette combo box lists).
  std::vector<std::string> GetPaletteNames() const { return m_PaletteMG.GetPaletteNames(); }
  // An index outside the list is ignored.
  void SetSelectPalette(int index) { m_PaletteMG.SetSelectPalette(index); }
  // Colours of the selected palette, -1 without one.
  int GetSelectPaletteSize() const { return m_PaletteMG.GetSelectPaletteSize(); }
  void AddColorToPalette(const char* name, TskPixel32 color) { m_PaletteMG.AddColor(name, color); }
  void DeleteColorFromPalette(int index) { m_PaletteMG.DeleteColor(index); }

  // --- commands ---
  // 50000 + the command's position; -1 for an unknown name.
  int GetCommandID(const char* name) const;
  int GetMinCommandID() const;
  // One past the last id.
  int GetMaxCommandID() const;

  // --- key map and parameter register ---
  CXKeyMap* GetKeyMap() { return &m_KeyMap; }
  // The parameter register under the module's name (see CXParamRegister).
  bool ReadFromParamRegister(const ICXModule* module, const char* key, std::string& value) const;
  bool ReadFromParamRegister(const ICXModule* module, const char* key, char* buf, std::size_t size) const;
  bool WriteToParamRegister(const ICXModule* module, const char* key, const char* value);

  // --- input routing and commands (CanvexInput.cpp, CanvexCommand.cpp) ---
  // Mouse, pen and key input of the canvas views, GUI thread only. Each
  // event is recorded by the event capture first, then goes to the running
  // command, or without one to the selected tool. Left-button points are in
  // window coordinates and converted in place to image coordinates of the
  // active document when the receiver asks for them; they pass through the
  // selected input smoothing when the receiver asks for it.
  void OnMouseLButtonDown(unsigned flags, _CX_INPUT_DATA* lpd);
  void OnMouseMove(unsigned flags, _CX_INPUT_DATA* lpd);
  void OnMouseLButtonUp(unsigned flags, _CX_INPUT_DATA* lpd);
  void OnMouseRButtonDown(unsigned flags, POINT* point);
  void OnMouseRButtonUp(unsigned flags, POINT* point);
  // key: see CXKeyCode.h; modifiers: CX_KEY_MOD_*. True when the key started
  // a shortcut command or a tool shift.
  bool OnKeyboardDown(unsigned key, unsigned modifiers);
  void OnKeyboardUp(unsigned key, unsigned modifiers);
  // Drawing thread: the running command's overlay, then the selected tool's.
  void OnDraw(HDC hdc);

  // End a held left-button stroke and the running command, then start the
  // named one: true when it was made and its Init accepted. RunCommand also
  // runs it to its end.
  bool RunCommandAsync(int id, void* data);
  bool RunCommandAsync(const char* name, void* data);
  bool RunCommand(int id, void* data);
  bool RunCommand(const char* name, void* data);
  // One Run step of the running command; ends it when Run returns 0. A
  // command whose Run is on the stack (holding a modal dialog) is not stepped.
  // An Init or Run that throws is told to the user (AlertFailedOperation) and
  // ends the command; what that Run recorded in the active document's history
  // is taken back.
  void OnIdle();
  ICXCommand* GetRunningCommand() const { return m_pRunningCommand; }

  // The input smoothing by display name; the name is kept in the
  // configuration even when no smoothing has it.
  void SelectInputRevise(const char* name);
  InputReviseMG* GetInputReviseMG() { return &m_InputReviseMG; }
  // The combo-box fill: appends the five names, returns the selected index.
  int SetInputReviseComboBox(std::vector<std::string>& items) const {
    return m_InputReviseMG.SetInputReviseComboBox(items);
  }
  void GetInputReviseName(char* dst) const { m_InputReviseMG.GetInputReviseName(dst); }

  // Event capture (see CXEventCapture.h).
  bool StartEventCapture(const char* path) { return m_EventCapture.StartCapture(path); }
  void EndEventCapture() { m_EventCapture.EndCapture(); }
  bool PlayEventCapture(const char* path);
  void PlayEventCaptureAsync(const char*) {}

  // The millisecond tick that times tool shifts (platform::TickMs unless a
  // test sets another; null restores it).
  void SetTickSource(uint32_t (*tick)());

 private:
  class InputCaptureTarget;
  class CommandCallScope;
  // 1: the running-command lock, 2: the selected-tool lock; others nothing.
  void ResourceLock(int n);
  void ResourceUnlock(int n);
  void EndCommand();
  // One Run of the running command, ending it when it returns 0; false when
  // no command runs afterwards on its account.
  bool RunStep();
  void OnIdleUntilDone();
  bool StartCommand(ICXCommand* command, void* data, const char* name, bool log);
  void EndDeferredCommands();
  // Releases a command through the command manager (no End).
  void ReleaseCommand(ICXCommand* command);
  ICXGuiFrame* PickReceiver() const;
  // False when the receiver's coordinate flag is unknown (event dropped).
  bool PrepareCoordinates(ICXGuiFrame* receiver, _CX_INPUT_DATA* lpd);
  IInputRevise* PrepareRevise(ICXGuiFrame* receiver, _CX_INPUT_DATA* lpd, const char* null_alert);
  // The release of OnMouseLButtonUp without its capture record.
  void DeliverLButtonUp(unsigned flags, _CX_INPUT_DATA* lpd);
  // A command starting while the left button is held: the stroke ends for
  // its receiver at its last sample, so it is whole in the history before
  // the command acts, and the moves that follow drag nothing.
  void EndHeldStroke();

  // The document CreateFileFromImage makes, not yet added, from an image of
  // any depth and of 1 to 4 channels (brought to 8-bit BGRA as the codecs'
  // images are). Its own hold on the image ends once the layer has it, so a
  // caller that hands the image over frees the picture before the first
  // composite builds the canvas.
  std::shared_ptr<ImgFile> BuildFileFromImage(cv::Mat image, const char* history_name) const;
  // Reads the ini file into the configuration; a file that is no ini text is
  // handled as a damaged user file first.
  void ReadConfig();
  void WriteConfig() const;
  void StartManagers();
  void EndManagers();
  void RestoreSelection();
  void StoreSelection();
  // An absolute path for a configured path, resolved against a folder (an
  // empty setting stays empty), and the shipped file at the same place ("" for
  // a setting that is absolute or empty, or when one folder holds everything).
  std::string ResolvePath(const std::string& folder, const char* configured) const;
  std::string ShippedPath(const std::string& user_folder, const char* configured) const;
  // Copies what ships in the program's folder to the user folders where the
  // user has nothing yet.
  void SeedUserFiles();
  void GiveManagersTheirFiles();

  CXFolders m_Folders;
  std::string m_IniPath;  // as given to Init
  // A damaged ini file that could not be backed up is not written over.
  bool m_IniUntouchable = false;
  std::vector<std::string> m_UnsavedFiles;
  CXListenerList<CanvexEventListener> m_Listeners;
  std::vector<std::shared_ptr<ImgFile>> m_ImgFiles;
  ICXBrushPopupWnd* m_BrushPopupWnd = nullptr;  // not owned
  EffectMG m_EffectMG;
  CXToolMG m_ToolMG;
  CXBrushMG m_BrushMG;
  CXPaletteMG m_PaletteMG;
  CXKeyMap m_KeyMap;
  CXParamRegister m_ParamRegister;
  std::shared_ptr<ImgFile> m_ActiveFile;
  TskPixel32 m_FGColor;
  TskPixel32 m_BGColor;
  CanvexConfig m_Config;
  bool m_IsInited = false;
  CX_CURSOR_ID m_CursorID = CX_CURSOR_NORMAL;

  // Input routing and the running command. The running command and its data
  // are written on the GUI thread under m_RunningCommandLock, which drawing
  // threads hold while the command draws; the selected tool draws under
  // m_SelectToolLock. The two locks are never held together.
  ICXCommand* m_pRunningCommand = nullptr;  // made and released by CXCommandMG
  void* m_pRunningCommandData = nullptr;    // not owned
  // Calls into a receiver in progress, and the commands ended meanwhile:
  // a command is ended only once no call into it is on the stack.
  int m_ReceiverCallDepth = 0;
  std::vector<ICXCommand*> m_DeferredEndCommands;
  std::vector<ICXCommand*> m_CommandsInRun;  // whose Run is on the stack, innermost last
  std::vector<const ICXGuiFrame*> m_BadFlagReceivers;  // logged once each
  bool m_IsLButtonDown = false;
  // The last left-button sample as received (window coordinates) and its flags.
  _CX_INPUT_DATA m_LastStrokeSample{};
  unsigned m_LastStrokeFlags = 0;
  bool m_IsToolShift = false;
  uint32_t m_ToolShiftStartTime = 0;
  // The tool the shift selected (compared, never called); none once the user
  // has picked a tool while the key is held.
  const ICXTool* m_pToolShiftTool = nullptr;
  uint32_t (*m_TickSource)() = nullptr;
  CriticalSection m_RunningCommandLock;
  CriticalSection m_SelectToolLock;
  CXEventCapture m_EventCapture;
  InputReviseMG m_InputReviseMG;
  CXInputPoints m_RevisePoints;
};
