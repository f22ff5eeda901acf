#pragma once
#include <QString>
#include <string>

class QDialog;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

// Shared parts of the login dialogs.
namespace login {

// The password edit (identifier 6688) and the OK / cancel buttons (1, 2).
QLineEdit* MakePasswordEdit(QDialog* dialog);
QPushButton* MakeButton(QDialog* dialog, int id, const QString& text, bool isDefault);
// The dialog's button row: the two buttons at the right.
QHBoxLayout* ButtonRow(QPushButton* first, QPushButton* second);
// Compares the edit's text with the secret; on a mismatch shows the refusal
// and clears nothing. True when it matched.
bool CheckEntry(QDialog* dialog, QLineEdit* edit, const std::string& secret);

}  // namespace login
