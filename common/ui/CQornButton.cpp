#include "CQornButton.h"

#include <QPainter>
#include <QPointer>
#include <QStyleOptionButton>
#include <algorithm>

#include "ColorRef.h"

CQornButton::CQornButton(QWidget* parent, int controlId) : QPushButton(parent), m_id(controlId) {
  m_font = QFont(QStringLiteral("宋体"));
  m_font.setPixelSize(14);
  m_font.setWeight(QFont::Thin);
  setFont(m_font);
  connect(this, &QPushButton::clicked, this, [this] { OnClicked(); });
}

void CQornButton::UpdateShapeRegion() {
  m_shape = 1;
  clearMask();
}

void CQornButton::CreateStateBitmaps() {
  for (bool& b : m_hasBitmap) b = true;
}

void CQornButton::LoadStateBitmap(const QString& path, int state) {
  if (state < 0 || state > 3) return;
  m_hasBitmap[state] = true;
  m_bitmaps[state] = QImage();
  QImage img(path);
  if (!img.isNull()) m_bitmaps[state] = img;
}

int CQornButton::StateIndex() const {
  if (isDown()) return kPressed;
  if (hasFocus()) return kFocused;
  if (!isEnabled()) return kDisabled;
  return kNormal;
}

std::vector<double> CQornButton::GradientLines(int height) {
  std::vector<double> ys;
  if (height <= 0) return ys;
  const int n = std::min(height, 255);
  const double step = static_cast<double>(height) / n;
  for (int i = 0; i < n; ++i) ys.push_back(i * step);
  return ys;
}

void CQornButton::OnClicked() {
  const int id = m_id;
  QPointer<CQornButton> self(this);
  auto post = [self, id](unsigned message) {
    QMetaObject::invokeMethod(
        self, [self, message, id] {
          if (self) emit self->PostMessage(message, id, 0);
        },
        Qt::QueuedConnection);
  };
  post(kMsgClicked);
  if (id >= 0x2010 && id <= 0x2013) post(kMsgPanel);
  else if ((id >= 0x2100 && id <= 0x21FF) || (id >= 0x3000 && id <= 0x30FF)) post(kMsgTool);
  else if (id >= 0x2000 && id <= 0x2003) {
    QPointer<QWidget> parent(parentWidget());
    QMetaObject::invokeMethod(
        this, [parent] {
          if (parent) parent->close();
        },
        Qt::QueuedConnection);
  }
}

void CQornButton::OnFillBackground(QPainter& p, const QRect& r) {
  const QColor top = ColorFromRef(m_gradientTop), bottom = ColorFromRef(m_gradientBottom);
  const std::vector<double> ys = GradientLines(r.height());
  const double n = static_cast<double>(ys.size());
  for (size_t i = 0; i < ys.size(); ++i) {
    auto mix = [&](int s, int e) { return static_cast<int>(s + i * (e - s) / n); };
    p.setPen(QPen(QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue())), 2));
    const int y = r.top() + static_cast<int>(ys[i]);
    p.drawLine(r.left(), y, r.right(), y);
  }
}

void CQornButton::OnDrawBorder(QPainter& p, const QRect& r, int state) {
  // Shape 1 draws no figure; only the state picture of the flat style.
  if (m_noBorders && m_picturesEnabled && HasStateBitmap(state)) {
    QRect inner = r.adjusted(2, 2, -2, -2);
    p.drawImage(inner.topLeft(), m_bitmaps[state], QRect(QPoint(0, 0), inner.size()));
  }
}

void CQornButton::OnDrawText(QPainter& p, const QRect& r, const QString& text, int state) {
  const QImage* pic = (m_picturesEnabled && HasStateBitmap(state)) ? &m_bitmaps[state] : nullptr;
  const int w = pic ? pic->width() : 0, h = pic ? pic->height() : 0;
  const int cx = r.center().x(), cy = r.center().y();
  QColor stateColor = ColorFromRef(m_textColor[state]);
  p.setFont(font());
  QRect textRect = r;
  int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap;
  switch (m_layout) {
    case 1:
      return;
    case 3:
      if (pic) {
        QImage masked = pic->convertToFormat(QImage::Format_ARGB32);
        const QRgb key = QColor(204, 43, 30).rgb();
        for (int y = 0; y < masked.height(); ++y) {
          auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
          for (int x = 0; x < masked.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
        }
        p.drawImage(QPoint(cx - w / 2, cy - h / 2), masked);
      }
      return;
    case 4:
      if (pic) {
        p.drawImage(QPoint(4, cy - h / 2), *pic);
        textRect.setLeft(w + 5);
      }
      flags = Qt::AlignVCenter | Qt::TextWordWrap | (m_textAlign == 4 ? Qt::AlignLeft : Qt::AlignHCenter);
      break;
    case 5:
      if (pic) {
        p.drawImage(QPoint(cx - w / 2, 4), *pic);
        textRect.setTop(h + 5);
      }
      break;
    case 6:
      if (pic) {
        p.drawImage(QPoint(r.right() + 1 - w - 4, cy - h / 2), *pic);
        textRect.setRight(r.right() - w - 4);
      }
      break;
    case 7:
      if (pic) {
        p.drawImage(QPoint(cx - w / 2, r.bottom() + 1 - h - 4), *pic);
        textRect.setBottom(r.bottom() - h - 4);
      }
      break;
    case 8:
      if (pic) p.drawImage(QPoint(cx - w / 2, cy - h / 2), *pic);
      break;
    default: {
      // Layouts 0, 2 and above 8: text only, pushed in while pressed.
      if (state == kPressed) textRect.translate(1, 1);
      if (state == kDisabled) stateColor = palette().color(QPalette::Disabled, QPalette::ButtonText);
      break;
    }
  }
  p.setPen(stateColor);
  p.drawText(textRect, flags, text);
}

void CQornButton::paintEvent(QPaintEvent* event) {
  if (m_shape == 0) {
    QPushButton::paintEvent(event);
    return;
  }
  QPainter p(this);
  const QRect r = rect();
  const int state = StateIndex();
  OnFillBackground(p, r);
  OnDrawBorder(p, r, state);
  OnDrawText(p, r, text(), state);
}
