#include "CxStatic.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include "CMyMemDC.h"
#include "ColorRef.h"

CxStatic::CxStatic(QWidget* parent) : QWidget(parent) {
  m_textColor = palette().color(QPalette::WindowText);
  m_background = palette().color(QPalette::Button);
  setAcceptDrops(true);
}

void CxStatic::SetBkColor(uint32_t low, uint32_t background) {
  m_low = low;
  m_high = background;
  m_background = ColorFromRef(background);
  update();
}

void CxStatic::SetText(const QString& text) {
  m_text = text;
  update();
}

void CxStatic::SetTextColor(uint32_t colorRef) {
  m_textColor = ColorFromRef(colorRef);
  update();
}

void CxStatic::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) update();
}

void CxStatic::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  update();
}

QStringList CxStatic::SplitLines(const QString& text, int width, const QFontMetrics& metrics) {
  QStringList lines;
  QString rest = text;
  while (!rest.isEmpty()) {
    QChar remembered;
    bool broke = false;
    for (int i = 0; i < rest.size(); ++i) {
      const QChar ch = rest.at(i);
      if (ch == '\r' || ch == '\n') {
        if (remembered.isNull()) {
          remembered = ch;
        } else if (remembered != ch) {
          lines << rest.left(std::max(0, i - 1));
          rest = rest.mid(i + 1);
          broke = true;
          break;
        }
      }
      const QString candidate = rest.left(i + 1);
      if (metrics.horizontalAdvance(candidate) > width) {
        QString line = rest.left(i);
        int next = i;
        const int space = line.lastIndexOf(' ');
        if (space >= 0 && !line.endsWith(' ')) {
          next = space + 1;
          line = line.left(space);
        }
        // A control narrower than one character still takes one per line.
        if (next == 0) {
          line = rest.left(1);
          next = 1;
        }
        lines << line;
        rest = rest.mid(next);
        broke = true;
        break;
      }
    }
    if (!broke) {
      lines << rest;
      break;
    }
  }
  return lines;
}

void CxStatic::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawItem(p);
}

void CxStatic::DrawItem(QPainter& painter) {
  painter.setBackground(m_background);
  QRect r = rect();
  CMyMemDC dc(&painter, &r, false);
  QPainter& p = dc.Painter();
  if (!m_picture.isNull()) {
    p.drawImage(r, m_picture, QRect(0, 0, m_picture.width() - 1, m_picture.height() - 1));
  } else {
    p.fillRect(r, m_background);
  }
  if (m_text.isEmpty()) return;
  p.setFont(font());
  p.setPen(m_textColor);
  const QFontMetrics fm(font());
  int flags = Qt::AlignTop | Qt::TextSingleLine;
  if (m_style & kSsCenter) flags |= Qt::AlignHCenter;
  else if (m_style & kSsRight) flags |= Qt::AlignRight;
  else flags |= Qt::AlignLeft;
  if (m_text.contains('\t')) flags |= Qt::TextExpandTabs;
  if (!(m_style & kSsNoPrefix)) flags |= Qt::TextShowMnemonic;
  QStringList lines = m_multiLine ? SplitLines(m_text, r.width(), fm) : QStringList{m_text};
  const int lh = fm.height();
  int top = r.top();
  if (m_style & kSsCenterImage) top = (r.height() - static_cast<int>(lines.size()) * lh) / 2;
  Qt::TextElideMode elide = Qt::ElideNone;
  if ((m_style & kSsEllipsisMask) == kSsPathEllipsis) elide = Qt::ElideMiddle;
  else if (m_style & kSsEllipsisMask) elide = Qt::ElideRight;
  for (int i = 0; i < lines.size(); ++i) {
    QString line = elide == Qt::ElideNone ? lines[i] : fm.elidedText(lines[i], elide, r.width());
    p.drawText(QRect(r.left(), top + i * lh, r.width(), lh), flags, line);
  }
}

bool CxStatic::DropFiles(const QStringList& files) {
  if (files.size() != 1) return false;
  const QString& file = files.front();
  const int dot = file.lastIndexOf('.');
  if (dot < 0 || file.mid(dot).compare(QStringLiteral(".bmp"), Qt::CaseInsensitive) != 0) return false;
  QImage img(file, "BMP");
  m_text = file;
  if (img.isNull()) return false;
  m_picture = img;
  update();
  return true;
}

void CxStatic::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CxStatic::dropEvent(QDropEvent* event) {
  QStringList files;
  for (const QUrl& u : event->mimeData()->urls())
    if (u.isLocalFile()) files << u.toLocalFile();
  DropFiles(files);
  event->acceptProposedAction();
}
