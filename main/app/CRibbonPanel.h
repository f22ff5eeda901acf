#pragma once
#include <QFrame>
#include <QString>
#include <vector>

class QAction;
class QBoxLayout;
class QLabel;
class QToolButton;

// One group of the ribbon: its command buttons above its title. A group
// that does not fit shrinks: first its large buttons become small ones
// (16-pixel image and label, three to a column), then the whole group
// collapses into one button whose menu holds its commands; a kept command
// (the emergency stop) stays a large button of its own beside it.
class CRibbonPanel : public QFrame {
  Q_OBJECT
 public:
  enum Form { kFull = 0, kCompact = 1, kCollapsed = 2 };
  static constexpr int kLargeIcon = 32;
  static constexpr int kSmallIcon = 16;

  struct Command {
    QAction* action;
    bool large;
    bool kept = false;
  };

  CRibbonPanel(const QString& title, const std::vector<Command>& commands, QWidget* parent = nullptr);

  QString Title() const { return m_title; }
  Form CurrentForm() const { return m_form; }
  void SetForm(Form form);
  // Whether the group has a smaller form than form.
  bool CanShrinkFrom(Form form) const;
  // Width of the group in each form, measured once its fonts are known.
  int WidthIn(Form form);
  const std::vector<QToolButton*>& Buttons() const { return m_buttons; }
  QToolButton* CollapsedButton() const { return m_collapsed; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Build(Form form);
  void MakeLarge(QToolButton* button);

  QString m_title;
  std::vector<Command> m_commands;
  std::vector<QToolButton*> m_buttons;
  QToolButton* m_collapsed = nullptr;
  QLabel* m_label = nullptr;
  QWidget* m_body = nullptr;
  Form m_form = kFull;
  int m_widths[3] = {-1, -1, -1};
  // The button texts the widths were measured with.
  QString m_measuredTexts;
};
