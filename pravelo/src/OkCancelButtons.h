#pragma once
// The "OK" / "キャンセル" row of the program's dialogs: OK is the default
// button, and the two end the dialog with accept and reject.
//
// GUI thread only; the widgets belong to the dialog.

class QDialog;
class QDialogButtonBox;
class QPushButton;

struct OkCancelButtons {
  QDialogButtonBox* box;
  QPushButton* ok;
  QPushButton* cancel;
};

OkCancelButtons AddOkCancelButtons(QDialog* dialog);
