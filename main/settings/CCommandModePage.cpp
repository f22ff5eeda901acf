#include "CCommandModePage.h"

namespace {
using B = CModeDiagram;
const std::vector<CModeDiagram::Block> kInputBlocks = {
    {"输入", B::kTerminal, 20, 40, 120, 40, false}, {"CN3", B::kLabel, 180, 45, 40, 30, false},
    {"IO配置>>", B::kBox, 140, 120, 120, 40, true}, {"指令来源>>", B::kBox, 250, 40, 120, 40, true},
};
const std::vector<CModeDiagram::Connector> kInputConnectors = {
    {1, B::kCentre, 2, B::kLeft}, {3, B::kTop, 2, B::kBottom}, {2, B::kRight, 4, B::kLeft},
    {4, B::kRight, 5, B::kLeft},  {5, B::kCentre, 6, B::kLeft},
};
}  // namespace

CCommandModePage::CCommandModePage(QWidget* parent) : CModePage({82, 89, 108}, parent) {}

void CCommandModePage::BuildCommandPage(const Cards& cards, const std::vector<CModeDiagram::Block>& blocks,
                                        const std::vector<CModeDiagram::Connector>& connectors,
                                        std::vector<int> tuneBlocks, const FunctionLinks& links) {
  AddCard(cards.source, QString::fromUtf8("指令来源"));
  AddCard(cards.shaping, QString::fromUtf8(cards.shapingLabel));
  AddCard(cards.limit, QString::fromUtf8("限幅"));
  std::vector<CModeDiagram::Block> allBlocks = kInputBlocks;
  allBlocks.insert(allBlocks.end(), blocks.begin(), blocks.end());
  std::vector<CModeDiagram::Connector> allConnectors = kInputConnectors;
  allConnectors.insert(allConnectors.end(), connectors.begin(), connectors.end());
  BuildDiagram(allBlocks, allConnectors);
  SetLinks({{{4}, ShowTab(0)},
            {{5}, ShowTab(1)},
            {{6}, ShowTab(2)},
            {{3}, [links] { FunctionLinks::Call(links.showDigitalIo); }},
            {std::move(tuneBlocks), [links] { FunctionLinks::Call(links.tune); }}});
}
