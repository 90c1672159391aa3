#pragma once
// The effect manager: reads the effect list (root "cxeffect"), which sorts
// effect libraries into named groups, learns each effect's display name by
// loading its library once, gives the GUI the tree of groups and display
// names, and creates and releases effect objects by display name.
//
// Order: groups are ordered by the bytes of their names in cp932 (the order
// the effect tree has always shown), and the effects of a group likewise by
// their display names. Names are held as UTF-8.
//
// Threading: GUI thread only; no lock.
//
// Ownership: an effect object belongs to the caller between CreateEffect and
// ReleaseEffect; the manager keeps its library loaded for exactly that time.
// End releases every effect still alive. Libraries are loaded through
// platform::GetLibraryLoader().

#include <map>
#include <memory>
#include <string>
#include <vector>

class IEffect;

// One root item of the effect tree with its children, in display order.
struct EffectTreeGroup {
  std::string name;
  std::vector<std::string> effects;  // display names
};

class EffectMG {
 public:
  EffectMG() = default;
  ~EffectMG() = default;
  // Not copyable: two managers would both release the same live effects.
  EffectMG(const EffectMG&) = delete;
  EffectMG& operator=(const EffectMG&) = delete;

  void SetStartDir(const char* dir);
  // The folder relative library paths of the list are taken from (the
  // program's folder); the start directory when not set.
  void SetProgramDir(const char* dir) { m_ProgramDir = dir ? dir : ""; }
  // The list that ships with the program: it takes the place of a list that
  // does not parse (kept as "<list>.bak"). Empty: none.
  void SetShippedFile(const std::string& path) { m_ShippedFile = path; }
  // Reads the list at path (joined to the start directory) into an empty
  // tree. A missing list is first written with the built-in default, as is a
  // list that does not parse when nothing ships to replace it.
  void Init(const char* path);
  // Releases every live effect and unloads its library. The groups stay.
  void End();

  // The groups and their effects in the order the effect tree shows them.
  std::vector<EffectTreeGroup> GetEffectTree() const;

  // A new effect object of the first group (in display order) that lists the
  // display name; null when none does or the library fails (with an alert).
  IEffect* CreateEffect(const char* display_name);
  // Releases an effect made by CreateEffect through its own library, unloads
  // the library and sets the caller's pointer to null. A pointer that
  // CreateEffect did not return (or null) is left to its owner: nothing
  // happens and the pointer is kept.
  void ReleaseEffect(IEffect*& effect);

  // Writes the built-in default list to path; false (with an alert) when it
  // cannot be written.
  static bool MakeDefaultEffectXmlFile(const std::string& path);

  // Number of effects alive (made and not yet released).
  std::size_t GetLiveEffectCount() const { return m_LiveEffects.size(); }

 private:
  friend class EffectXmlVisitor;

  struct EffectEntry {
    std::string display_name;
    std::string path;
  };
  struct Group {
    std::string name;
    // Keyed by the display-order key of the display name.
    std::map<std::string, EffectEntry> effects;
  };
  // The key that orders names as the effect tree shows them: the name's cp932
  // bytes, then (to keep names apart that cp932 cannot tell apart) its UTF-8.
  static std::string OrderKey(const std::string& utf8_name);

  bool ReleaseLiveEffect(IEffect* effect, void* library);

  const std::string& PluginDir() const { return m_ProgramDir.empty() ? m_StartDir : m_ProgramDir; }

  std::string m_StartDir;
  std::string m_ProgramDir;
  std::string m_ShippedFile;
  std::string m_XmlPath;
  std::map<std::string, std::shared_ptr<Group>> m_Groups;  // keyed by OrderKey(name)
  std::map<IEffect*, void*> m_LiveEffects;  // effect -> library handle holding it
};
