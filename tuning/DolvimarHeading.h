#pragma once
class QLabel;
class QString;
class QWidget;

// The heading of every recipe-tuning wizard page (control 1319): a large
// typewriter face in dark green.
QLabel* DolvimarHeading(const QString& text, QWidget* page);
