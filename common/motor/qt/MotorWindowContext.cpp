#include "MotorWindowContext.h"

#include <QStringList>

#include "CFileChooser.h"
#include "CPrompt.h"

MotorFileChooser& MotorFileChooser::Instance() {
  static MotorFileChooser chooser = [] {
    MotorFileChooser c;
    c.open = [](QWidget* owner, const QString& title, const QString& folder, const QString& filter) {
      return CFileChooser::Instance()->Open(owner, title, folder, filter);
    };
    c.save = [](QWidget* owner, const QString& title, const QString& folder, const QString& name, const QString& ext,
                const QString& filter) { return CFileChooser::Instance()->Save(owner, title, folder, name, ext, filter); };
    return c;
  }();
  return chooser;
}

namespace motorqt {

QString QtFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|', Qt::SkipEmptyParts);
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString label = parts[i];
    const QString patterns = QString(parts[i + 1]).replace(';', ' ');
    if (!label.contains('(')) label += " (" + patterns + ")";
    else label = label.left(label.indexOf('(')) + " (" + patterns + ")";
    out << label;
  }
  if (parts.size() == 1) out << parts[0];
  return out.join(";;");
}

int Show(QWidget* owner, const std::string& text, const std::string& caption, int buttons, int icon) {
  return CPrompt::Instance()->Show(owner, QString::fromStdString(text), QString::fromStdString(caption), buttons, icon);
}

bool Ask(QWidget* owner, const std::string& text) { return Show(owner, text, {}, CPrompt::kYesNo) == CPrompt::kIdYes; }

}  // namespace motorqt
