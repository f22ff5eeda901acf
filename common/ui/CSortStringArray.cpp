#include "CSortStringArray.h"

void CSortStringArray::Sort() {
  if (size() < 2) return;
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (qsizetype i = 0; i + 1 < size(); ++i) {
      if ((*this)[i].compare((*this)[i + 1], Qt::CaseInsensitive) > 0) {
        swapItemsAt(i, i + 1);
        swapped = true;
      }
    }
  }
}
