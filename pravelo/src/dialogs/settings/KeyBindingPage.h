#pragma once
// What the shortcut page and the tool-shift page share: a list of names
// (commands or tools) with their keys, and a key edit that opens on a double
// click in a key cell. The edit's key is committed with Enter (or OK, which
// then leaves the dialog open, or 適用, which then applies it) into the
// page's pending changes, one per name; Apply hands them to the key map.
// The page shows one key per name: a committed key becomes the name's only
// key, and an empty one removes the name's keys.
//
// A key is refused, with an alert naming the holder, when it already
// belongs to another name of the page (pending, or in the key map and not
// changed on this page) or to the other kind of binding in the key map:
// a key never ends up bound twice. Bindings of commands or tools that are
// not installed do not count; Apply removes them from a key it binds.
//
// GUI thread only (see ConfigPage.h).

#include <cstdint>
#include <string>
#include <vector>

#include <QString>

#include "dialogs/settings/ConfigPage.h"

class CKeyCaptureEdit;
class CXKeyMap;
class QTableWidget;
class QVBoxLayout;

// One pending change: bind `key` to `name` (kBind) or remove the name's keys
// (kRemove, key -1).
struct PendingKeyChange {
  enum Action { kBind = 1, kRemove = 2 };
  int key;
  std::string name;
  int action;
};

class KeyBindingPage : public ICXConfig_DialogComponent {
 public:
  ~KeyBindingPage() override;
  void Apply() override;
  // OK or 適用 while the key edit is open commits the edit; after OK the
  // dialog stays.
  bool Message(Command command) override;

  QTableWidget* List() const { return m_List; }
  CKeyCaptureEdit* KeyEdit() const { return m_Edit; }
  const std::vector<PendingKeyChange>& Pending() const { return m_Pending; }
  // Opens the key edit on the key cell of `row` (what a double click does).
  void BeginEdit(int row);

 protected:
  // One row: the name in the key map and the name the user reads.
  struct Row {
    std::string name;
    QString display;
  };
  // The page's part of the key map, and the other part.
  enum class Table { kShortcut, kToolShift };

  explicit KeyBindingPage(Table own) : m_Own(own) {}
  // Builds the list (and the key edit) under the page's root.
  void BuildList(QVBoxLayout* layout, CKeyCaptureEdit* edit, const std::vector<Row>& rows);
  void SetParams(const ConfigDialogParams& params) { m_Params = params; }
  const ConfigDialogParams& Params() const { return m_Params; }
  QWidget* Root() const { return m_Root; }
  void SetRoot(QWidget* root) { m_Root = root; }

 private:
  CXKeyMap& KeyMap() const;
  // The name bound to `code` in one table of the key map.
  bool Bound(Table table, uint32_t code, std::string* name) const;
  // Whether the edit may take `code` for the row being edited; alerts when not.
  bool CanTake(uint32_t code);
  // The display name of a command or tool; false when it is not installed.
  bool DisplayName(Table table, const std::string& name, char* display) const;
  void Alert(Table table, const std::string& name) const;
  void Commit();
  void CloseEdit();
  const PendingKeyChange* PendingOf(const std::string& name) const;

  Table m_Own;
  ConfigDialogParams m_Params{};
  QWidget* m_Root = nullptr;  // the page's controls
  QTableWidget* m_List = nullptr;
  CKeyCaptureEdit* m_Edit = nullptr;  // child of the list's viewport
  std::vector<Row> m_Rows;
  int m_EditRow = -1;
  std::vector<PendingKeyChange> m_Pending;  // in the order of first change
};
