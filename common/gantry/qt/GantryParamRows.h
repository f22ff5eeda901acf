#pragma once
#include <QString>
#include <cstdint>
#include <string>

#include "CDBPARAMETER.h"

class CParamTarget;
class QTableWidget;

// The parameter rows the gantry's motor and tuning steps share: tick, code,
// name, the master's and the slave's value texts and the unit.
namespace gantryrows {

// Columns: tick, "地址", "名称", "主轴值", "从轴值", "单位".
void SetupList(QTableWidget* list, int codeWidth, bool slaveCentred);
// The unit shown for a record: its unit without the resolution prefix; a
// unit that names an option parameter shows the text after "-" of that
// parameter's current option; rpm and mm/s follow the axis kind.
QString UnitText(CParamTarget* catalogue, const CDBPARAMETER& p, bool linear);
// Fills row `row` (the list has room); even rows RGB(228,250,245), odd
// RGB(200,240,240); with markDifferences the value cells of differing
// values are grey; with tickable the user may click a row's tick.
void ShowRow(QTableWidget* list, int row, const std::string& code, int64_t master, int64_t slave, bool ticked,
             CParamTarget* catalogue, bool linear, bool markDifferences, bool tickable);

}  // namespace gantryrows
