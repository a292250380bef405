/*
 * Converts layouts given in dialog units into pixels. DialogBaseUnits measures the font,
 * DialogUnitsToPixels scales by those units, and ApplyDialogUnits rewrites each direct child's
 * geometry and fixes the dialog's size. Call ApplyDialogUnits once, after setupUi and the font,
 * because it reads the current geometry as dialog units.
 */
#include "dialog_units.h"

#include <QFontMetrics>
#include <QWidget>

#include <cmath>

namespace {

// Rounds half away from zero, so MulDiv(10, 7, 4) gives 17.5, which becomes 18.
int MulDiv(int value, int numerator, int denominator) {
  return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}

}  // namespace

QFont DialogFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS Shell Dlg"), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("sans-serif")});
  font.setPointSize(9);
  return font;
}

QSize DialogBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Averages over the 52 letters with rounding: a width of 364 gives 364/26 = 14, then (14+1)/2 =
  // 7.
  return QSize((letters / 26 + 1) / 2, metrics.height());
}

QRect DialogUnitsToPixels(const QRect& dlu, const QSize& base) {
  return QRect(MulDiv(dlu.x(), base.width(), 4), MulDiv(dlu.y(), base.height(), 8),
               MulDiv(dlu.width(), base.width(), 4), MulDiv(dlu.height(), base.height(), 8));
}

void ApplyDialogUnits(QWidget* dialog) {
  const QSize base = DialogBaseUnits(dialog->font());
  for (QObject* child : dialog->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    // Top-level windows are skipped, and widgets nested deeper than direct children are not
    // converted.
    if (widget == nullptr || widget->isWindow()) continue;
    widget->setGeometry(DialogUnitsToPixels(widget->geometry(), base));
  }
  const QRect client = DialogUnitsToPixels(QRect(QPoint(0, 0), dialog->size()), base);
  dialog->setFixedSize(client.size());
}
