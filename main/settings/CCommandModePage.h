#pragma once
#include <vector>

#include "CModePage.h"
#include "FunctionLinks.h"

// What the speed and torque mode pages share: the input, CN3, IO and command
// source blocks (1-4) with their connectors, the command source, shaping and
// limit cards behind blocks 4, 5 and 6, the IO block that opens the digital
// IO, and the loop blocks that open the tuning.
class CCommandModePage : public CModePage {
  Q_OBJECT
 protected:
  struct Cards {
    QWidget* source;
    QWidget* shaping;
    const char* shapingLabel;
    QWidget* limit;
  };
  explicit CCommandModePage(QWidget* parent = nullptr);
  // blocks from 5 on, connectors after the command source's; tuneBlocks
  // open the tuning.
  void BuildCommandPage(const Cards& cards, const std::vector<CModeDiagram::Block>& blocks,
                        const std::vector<CModeDiagram::Connector>& connectors, std::vector<int> tuneBlocks,
                        const FunctionLinks& links);
};
