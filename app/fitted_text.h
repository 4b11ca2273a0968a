// The type the windows' texts are set in, and sizes that fit the designed
// boxes.  The places were designed for a sans-serif type of known widths;
// a family with the same widths is used where one is installed, and where a
// text is still too wide for its box its size is reduced until it fits.
#pragma once

#include <QFont>

class QAbstractButton;
class QGroupBox;
class QLabel;

namespace roadmind {

// The sans-serif type at `points`, preferring a family metric-compatible
// with the one the designed places assume.
QFont designFont(double points, bool bold = false);

// Sets the control's font to `font`, reduced where needed so that its text
// fits the room the control leaves for it.
void fitFont(QLabel* label, const QFont& font);
void fitFont(QAbstractButton* button, const QFont& font);
void fitFont(QGroupBox* frame, const QFont& font);

}  // namespace roadmind
