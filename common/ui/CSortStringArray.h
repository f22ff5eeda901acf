#pragma once
#include <QStringList>

// A string list that sorts itself ascending, ignoring case.
class CSortStringArray : public QStringList {
 public:
  void Sort();
};
