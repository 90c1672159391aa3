/*
 * Collects a row for each command that has both names and passes the list to BuildList with a key
 * edit that takes no Alt.
 */
#include "dialogs/settings/ShortcutPage.h"

#include <QVBoxLayout>

#include "canvex/CXCommandMG.h"
#include "dialogs/settings/KeyCaptureEdit.h"

void CXConfig_Shortcut::Create(QWidget* area, const ConfigDialogParams& params) {
  SetParams(params);
  QWidget* root = nullptr;
  QVBoxLayout* layout = AddPageRoot(area, &root);
  SetRoot(root);
  // The commands in id order; one without both names cannot be shown or bound.
  std::vector<Row> rows;
  for (int id = CXCommandMG::GetMinID(); id <= CXCommandMG::GetMaxID(); ++id) {
    char display[256];
    std::string name;
    // A failed lookup must skip the row here, since display starts uninitialized and the next line
    // reads it.
    if (!CXCommandMG::GetDisplayName(id, display) || !CXCommandMG::GetCommandName(id, name)) continue;
    if (display[0] == '\0' || name.empty()) continue;
    rows.push_back({name, QString::fromUtf8(display)});
  }
  BuildList(layout, new CShortCutKeyEdit(Root()), rows);
}
