#pragma once

class QWidget;

// The integer control identifier of a dialog's child widget, kept in this
// dynamic property ("controlId"); widgets without it have no identifier
// and are not translated.
inline constexpr char kControlIdProperty[] = "controlId";

void SetControlId(QWidget* widget, int id);
// The widget's control identifier, or `fallback` when it has none.
int ControlId(const QWidget* widget, int fallback = 0);

// Replaces the dialog's caption and the texts of its direct child widgets
// by the "DIALOG" entries of dialog number `dialog` in the language file,
// where an entry has at least one character. Captions are set as they
// stand; control texts have their \t, \r and \n escapes expanded. Every
// child that shares an identifier gets the same text. Children of children
// are not visited. Without a language file nothing changes.
void TranslateDialog(QWidget* dialog, int dialogNumber);
