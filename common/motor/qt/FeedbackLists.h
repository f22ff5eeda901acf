#pragma once
#include <QComboBox>

#include "MotorWizardValues.h"

// The three lists of the feedback pages that make up P0100: position
// feedback type, signal type, absolute resolution.
struct FeedbackLists {
  QComboBox* type = nullptr;        // 6783
  QComboBox* signal = nullptr;      // 6784
  QComboBox* resolution = nullptr;  // 6350
  int builtFor = -1;                // the type the signal list was built for

  void Create(QWidget* parent);
  // Refills the signal list for the selected type (first entries selected);
  // nothing without a type.
  void Rebuild();
  // Shows a decoded P0100.
  void Show(const motorwizard::FeedbackChoice& choice);
  motorwizard::FeedbackChoice Choice() const;
};

// A number field's text as the framework's exchange reads it: false for a
// text that is not a number.
bool ParseNumberField(const QString& text, double& value);
QString FormatNumberField(double value);
