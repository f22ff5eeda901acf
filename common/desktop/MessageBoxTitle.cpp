#include "MessageBoxTitle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>

void KeepTitleReadable(QMessageBox& box, const QString& title) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  const QFont font = QApplication::font("QMdiSubWindowTitleBar");
  // The frame's icon and buttons take about four title-bar heights.
  const int buttons = 4 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight);
  const int width = QFontMetrics(font).horizontalAdvance(title) + buttons;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                grid->columnCount());
}
