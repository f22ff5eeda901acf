#pragma once
#include <QString>
#include <string>

class QDialog;
class QLineEdit;
class QPushButton;

// Shared parts of the two factory dialogs.
namespace login {

// The password edit (identifier 6688) and the OK / cancel buttons (1, 2).
QLineEdit* MakePasswordEdit(QDialog* dialog);
QPushButton* MakeButton(QDialog* dialog, int id, const QString& text, bool isDefault);
// Compares the edit's text with the secret; on a mismatch shows the refusal
// and clears nothing. True when it matched.
bool CheckEntry(QDialog* dialog, QLineEdit* edit, const std::string& secret);

}  // namespace login
