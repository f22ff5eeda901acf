#pragma once
#include <QPoint>
#include <functional>

class QWidget;

// The display's logical dots per inch (horizontal, vertical) that the block
// diagrams convert their design units with. The default asks the widget's
// screen; tests install a fixed value.
namespace displaydpi {

QPoint Of(const QWidget* widget);
// Installs a source; an empty one restores the default.
void SetSource(std::function<QPoint(const QWidget*)> source);

}  // namespace displaydpi
