#pragma once
// The small stay-on-top popup with the times of the work being drawn or resized.
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <QWidget>

class TFrmHint : public QWidget {
public:
    explicit TFrmHint(QWidget* parent = nullptr);

    void ShowValues(int number, double duration, const QString& startDate,
                    const QString& endDate);
    int Number() const { return number_; }
    double Duration() const { return duration_; }
    const QString& StartDateText() const { return startDate_; }
    const QString& EndDateText() const { return endDate_; }
    // The four label cells (top left, top right, bottom left, bottom right), then the four
    // value cells in the same order, and their texts.
    std::array<QRect, 8> CellRects() const;
    QStringList CellTexts() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int number_ = 0;
    double duration_ = 0;
    QString startDate_, endDate_;
    bool hasValues_ = false;
    int labelWidth_ = 0, valueWidth_ = 0;
};
