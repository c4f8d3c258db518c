#pragma once
// The small stay-on-top popup with the times of the work being drawn or resized.
#include <QString>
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

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int number_ = 0;
    double duration_ = 0;
    QString startDate_, endDate_;
    bool hasValues_ = false;
};
