// Dialog units, the measure of the dialog templates: a horizontal unit is a
// quarter of the dialog font's average character width, a vertical one an
// eighth of its height, as Windows computes them.
#ifndef SEALPIN_DIALOG_UNITS_H
#define SEALPIN_DIALOG_UNITS_H

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

// The dialog font: "MS Shell Dlg" 9 point, or what the font configuration
// puts in its place (a CJK sans-serif face on Debian).
QFont DialogFont();
// Base units of |font| in pixels: average width of the 52 Latin letters
// (rounded) and the line height.
QSize DialogBaseUnits(const QFont& font);
// |dlu| converted to pixels with |base| (MulDiv rounding).
QRect DialogUnitsToPixels(const QRect& dlu, const QSize& base);
// Takes the geometry of |dialog| and of each of its direct children as
// dialog units (as the .ui files hold them) and sets them in pixels, the
// dialog's size fixed.
void ApplyDialogUnits(QWidget* dialog);

#endif
