#include "TranslateDialog.h"

#include <QGroupBox>
#include <QMetaProperty>
#include <QVariant>
#include <QWidget>

#include "IniProfile.h"
#include "LanguageTexts.h"

namespace {

constexpr std::uint32_t kValueBuffer = 1000;

void SetControlText(QWidget* widget, const QString& text) {
  if (auto* box = qobject_cast<QGroupBox*>(widget)) {
    box->setTitle(text);
    return;
  }
  const QMetaObject* meta = widget->metaObject();
  int index = meta->indexOfProperty("text");
  if (index >= 0 && meta->property(index).isWritable()) widget->setProperty("text", text);
}

}  // namespace

void SetControlId(QWidget* widget, int id) { widget->setProperty(kControlIdProperty, id); }

int ControlId(const QWidget* widget, int fallback) {
  QVariant v = widget->property(kControlIdProperty);
  bool ok = false;
  int id = v.toInt(&ok);
  return v.isValid() && ok ? id : fallback;
}

void TranslateDialog(QWidget* dialog, int dialogNumber) {
  if (!dialog) return;
  const std::string path = LanguageFilePath();
  if (path.empty()) return;
  // One read of the file for the whole dialog.
  tw::CIniDocument doc;
  if (!doc.Load(path)) return;

  std::string text;
  if (doc.GetString("DIALOG", DialogCaptionKey(dialogNumber), "", text, kValueBuffer) > 0)
    dialog->setWindowTitle(QString::fromStdString(text));

  for (QObject* child : dialog->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget || widget->isWindow() || !widget->property(kControlIdProperty).isValid()) continue;
    const std::string key = DialogControlKey(dialogNumber, ControlId(widget));
    if (doc.GetString("DIALOG", key, "", text, kValueBuffer) > 0)
      SetControlText(widget, QString::fromStdString(ExpandLangEscapes(text)));
  }
}
