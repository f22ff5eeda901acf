#include "GantryParamRows.h"

#include <QHeaderView>
#include <QTableWidget>

#include "CNumberText.h"
#include "CParamTarget.h"

namespace gantryrows {

namespace {
QString U(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

void SetupList(QTableWidget* list, int codeWidth, bool slaveCentred) {
  list->setColumnCount(6);
  list->setHorizontalHeaderLabels({"", QString::fromUtf8("地址"), QString::fromUtf8("名称"), QString::fromUtf8("主轴值"),
                                   QString::fromUtf8("从轴值"), QString::fromUtf8("单位")});
  const int widths[] = {25, codeWidth, 150, 90, 90, 80};
  for (int c = 0; c < 6; ++c) list->setColumnWidth(c, widths[c]);
  list->verticalHeader()->hide();
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setShowGrid(true);
  list->setProperty("slaveCentred", slaveCentred);
}

QString UnitText(CParamTarget* cat, const CDBPARAMETER& p, bool linear) {
  CDBPARAMETER unitParam;
  if (cat && !p.Unit.empty() && cat->FindParameter(p.Unit, unitParam)) {
    if (unitParam.Options.empty()) return U(p.GetUnitName());
    // The unit parameter's value as the catalogue holds it; a text that is
    // not one whole number names no option (the row keeps its own unit).
    int64_t current = 0;
    if (!numtext::ParseDecimalInteger(unitParam.ValueText, INT32_MIN, INT32_MAX, &current)) return U(p.GetUnitName());
    for (const CSelectVal& o : unitParam.Options)
      if (o.value == current) {
        const size_t dash = o.text.find('-');
        return dash == std::string::npos ? U(o.text) : U(o.text.substr(dash + 1));
      }
    return U(p.GetUnitName());
  }
  const QString unit = U(p.GetUnitName());
  if (linear && unit.compare("rpm", Qt::CaseInsensitive) == 0) return "mm/s";
  if (!linear && unit.compare("mm/s", Qt::CaseInsensitive) == 0) return "rpm";
  return unit;
}

void ShowRow(QTableWidget* list, int row, const std::string& code, int64_t master, int64_t slave, bool ticked,
             CParamTarget* cat, bool linear, bool markDifferences, bool tickable) {
  CDBPARAMETER p;
  const bool known = cat && cat->FindParameter(code, p);
  const QColor band = row % 2 == 0 ? QColor(228, 250, 245) : QColor(200, 240, 240);
  const QString texts[6] = {QString(),
                            U(code),
                            known ? U(p.Name) : QString(),
                            known ? U(p.RawToDisplayText(master)) : QString(),
                            known ? U(p.RawToDisplayText(slave)) : QString(),
                            known ? UnitText(cat, p, linear) : QString()};
  const bool slaveCentred = list->property("slaveCentred").toBool();
  for (int c = 0; c < 6; ++c) {
    auto* item = list->item(row, c);
    if (!item) {
      item = new QTableWidgetItem;
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      list->setItem(row, c, item);
    }
    item->setText(texts[c]);
    const bool centred = c == 0 || c == 1 || c == 5 || (c == 4 && slaveCentred);
    item->setTextAlignment(centred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    const bool grey = markDifferences && (c == 3 || c == 4) && master != slave;
    item->setBackground(grey ? QColor(168, 168, 168) : band);
  }
  list->item(row, 0)->setFlags(tickable ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsEnabled);
  list->item(row, 0)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
  // Name and value columns grow to their texts, never below their widths.
  for (int c = 2; c <= 4; ++c) {
    const int width = list->fontMetrics().horizontalAdvance(texts[c]) + 12;
    if (width > list->columnWidth(c)) list->setColumnWidth(c, width);
  }
}

}  // namespace gantryrows
