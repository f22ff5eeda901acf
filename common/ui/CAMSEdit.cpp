#include "CAMSEdit.h"

#include <QKeyEvent>

#include "ColorRef.h"

CAMSEdit::CAMSEdit(QWidget* parent) : QLineEdit(parent) {}

void CAMSEdit::SetWindowText(const QString& text) {
  setText(text);
  QString filtered = GetFilteredText();
  if (filtered != text) setText(filtered);
}

void CAMSEdit::ApplyFilteredText() {
  QString filtered = GetFilteredText();
  if (filtered != text()) setText(filtered);
}

void CAMSEdit::SetBackgroundColor(const QColor& color) {
  m_background = color;
  ApplyColors();
}

void CAMSEdit::SetTextColorRef(uint32_t colorRef) {
  m_textColor = colorRef;
  ApplyColors();
}

void CAMSEdit::SetColorFlags(unsigned flags) {
  m_flags = flags;
  ApplyColors();
}

void CAMSEdit::ApplyColors() {
  if (!m_background.isValid() && !(m_flags & 1u)) return;
  QPalette pal = palette();
  if (m_textColor != 0) pal.setColor(QPalette::Text, ColorFromRef(m_textColor));
  if (!m_background.isValid()) m_background = pal.color(QPalette::Base);
  pal.setColor(QPalette::Base, m_background);
  setPalette(pal);
  update();
}

void CAMSEdit::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::Paste) {
    int start = selectionStart(), length = selectedText().size();
    QLineEdit::keyPressEvent(event);
    QString filtered = GetFilteredText();
    if (filtered != text()) {
      setText(filtered);
      if (start >= 0) setSelection(start, length);
      end(false);
    }
    return;
  }
  if (!event->text().isEmpty() && event->text().at(0).isPrint() && !AcceptsCharacter(event->text().at(0))) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}
