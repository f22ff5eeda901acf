#pragma once
#include <QMdiArea>
#include <QString>

struct CBrandingInfo;

// The MDI client area: behind the child windows it paints the branding of
// setting.ini (background colour, description, version, and with ShowOwner
// the copyright line and the logo).
class CBrandingArea : public QMdiArea {
  Q_OBJECT
 public:
  CBrandingArea(const CBrandingInfo& branding, QWidget* parent = nullptr);
  // The copyright line of setting.ini (key Copyright).
  void SetCopyright(const QString& text) { m_copyright = text; }
  // Cascade: the open children overlap, each at three quarters of the
  // area (never below 640 x 400 while the area is larger), each one title
  // bar lower and to the right of the one before.
  void CascadeChildren();
  // Lines the minimised children up along the bottom edge, left to right,
  // rising a row when one is full; open children stay where they are.
  void ArrangeIcons();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const CBrandingInfo& m_branding;
  QString m_copyright;
};
