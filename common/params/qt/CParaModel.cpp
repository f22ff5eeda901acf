#include "CParaModel.h"

#include <QColor>

#include "CParaDisplay.h"
#include "CPrompt.h"
#include "CNumberText.h"
#include "CParamTarget.h"
#include "LanguageTexts.h"
#include "ParamLang.h"
#include "ParamLimits.h"
#include "ParamTextFile.h"

CParaModel::CParaModel(CParaDisplay& display, QObject* parent) : QAbstractTableModel(parent), m_display(display) {
  m_rows = m_display.RowCount();
}

int CParaModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }
int CParaModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : CParaDisplay::kColumnCount;
}

void CParaModel::Reset() {
  beginResetModel();
  m_rows = m_display.RowCount();
  endResetModel();
}

void CParaModel::Refresh() {
  if (m_rows > 0) emit dataChanged(index(0, 0), index(m_rows - 1, CParaDisplay::kColumnCount - 1));
}

QVariant CParaModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_display.RowCount()) return QVariant();
  const int row = index.row(), col = index.column();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      if (col == CParaDisplay::kTick) return QVariant();
      return QString::fromStdString(m_display.CellText(row, col));
    case Qt::CheckStateRole:
      if (col != CParaDisplay::kTick) return QVariant();
      return m_display.IsTicked(row) ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole: {
      auto c = m_display.Colors(row, col).background;
      return QColor(c.r, c.g, c.b);
    }
    case Qt::ForegroundRole: {
      auto c = m_display.Colors(row, col).text;
      return QColor(c.r, c.g, c.b);
    }
    case Qt::TextAlignmentRole:
      return col == CParaDisplay::kName ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    default:
      return QVariant();
  }
}

QVariant CParaModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  switch (section) {
    case 0: return QString();
    case 1: return QStringLiteral("通信地址");
    case 2: return LangText(GetLangString("IDS_ParaView_3"));
    case 3: return QStringLiteral("设定值");
    case 4: return QStringLiteral("当前值");
    case 5: return LangText(GetLangString("IDS_ParaView_5"));
    case 6: return LangText(GetLangString("IDS_ParaView_6"));
    case 7: return QStringLiteral("取值范围");
    default: return QVariant();
  }
}

Qt::ItemFlags CParaModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (!index.isValid()) return f;
  if (index.column() == CParaDisplay::kSetValue) {
    CDBPARAMETER p;
    const std::string code = m_display.CodeAt(index.row());
    if (m_display.Sys().FindParameter(code, p) && p.RW != 2) f |= Qt::ItemIsEditable;
  }
  return f;
}

bool CParaModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != CParaDisplay::kSetValue) return false;
  CParamTarget& sys = m_display.Sys();
  const std::string code = m_display.CodeAt(index.row());
  CDBPARAMETER p;
  if (code.empty() || !sys.FindParameter(code, p) || p.RW == 2) return false;
  int64_t raw = 0;
  if (role == Qt::UserRole) {
    raw = value.toLongLong();
  } else if (role == Qt::EditRole) {
    const std::string text = value.toString().trimmed().toStdString();
    if (text.empty() || text == "--") return false;
    const bool wellFormed = numtext::ParseTypedValue(text, p.ShowType == 1, p.DecimalPlaces > 0, nullptr);
    std::string t = text;
    if (p.ShowType == 1 && t.find("0x") == std::string::npos && t.find("0X") == std::string::npos) t = "0x" + t;
    if (!wellFormed || !paramfile::ParseEntryText(sys, p, t, raw)) {
      CPrompt::Instance()->Show(m_promptOwner, LangText(GetLangString("IDS_MyListCtrl_5")),
                                LangText(GetLangString("IDS_MyListCtrl_6")), CPrompt::kOk, CPrompt::kError);
      return false;
    }
    paramlimits::ResolveLimits(sys, p);
    if (raw > p.Max || raw < p.Min) {
      const QString msg = QStringLiteral("超出设定范围[%1, %2]")
                              .arg(QString::fromStdString(p.FormatValue(p.RawToValue(p.Min))),
                                   QString::fromStdString(p.FormatValue(p.RawToValue(p.Max))));
      CPrompt::Instance()->Show(m_promptOwner, msg, LangText(GetLangString("IDS_MyListCtrl_2")), CPrompt::kOk,
                                CPrompt::kError);
      return false;
    }
  } else {
    return false;
  }
  sys.UpdateParameter(code, [raw](CDBPARAMETER& rec) {
    rec.Selected = 1;
    rec.ValueValid = 1;
    rec.CurValue = raw;
  });
  emit dataChanged(this->index(index.row(), 0), this->index(index.row(), CParaDisplay::kColumnCount - 1));
  return true;
}
