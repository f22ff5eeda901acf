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

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const CBrandingInfo& m_branding;
  QString m_copyright;
};
