#pragma once
// The work calendar of a network: which dates are rest days, and counting work days from the
// project's start. Day k of the time scale ends on the k-th work day on or after the start.
#include <QDate>
#include <cstdint>

#include "network.h"  // TRecessDate, TRecessDates

constexpr TRecessDates recessBit(TRecessDate d) { return TRecessDates(1u << d); }

class TWorkCalendar {
public:
    TWorkCalendar() = default;
    TWorkCalendar(QDate start, TRecessDates rest) : start_(start), rest_(rest) {}

    QDate StartDate() const { return start_; }
    TRecessDates RecessDate() const { return rest_; }
    bool Rests(TRecessDate d) const { return rest_ & recessBit(d); }

    bool IsWorkDay(QDate d) const;
    // The n-th work day among s, s + 1, ... (s counts when it is one); s itself for n <= 0.
    QDate AddWorkDays(int n, QDate s) const;
    QDate AddWorkDays(int n) const { return AddWorkDays(n, start_); }
    // Work days d with s <= d <= e; 0 when e lies before s.
    int CountWorkDays(QDate s, QDate e) const;
    // End of a project of the given duration: ceil(duration) work days from the start.
    QDate EndDate(double duration) const;
    // Work days per week: 7 less one for each rested weekend day.
    int WeekLength() const;

private:
    QDate start_ = QDate::currentDate();
    TRecessDates rest_ = 0;
};

// Walks the calendar forward from its start for questions asked in rising order (ruler
// cells), so a ruler costs one pass over its days instead of one pass per cell. A question
// behind the walk starts it again.
class TWorkDayWalker {
public:
    explicit TWorkDayWalker(const TWorkCalendar& cal) : cal_(cal) { restart(); }
    // Same as cal.AddWorkDays(n).
    QDate AddWorkDays(int n);
    // Same as cal.CountWorkDays(cal.StartDate(), e).
    int CountTo(QDate e);

private:
    void restart();
    const TWorkCalendar& cal_;
    QDate next_;  // first day not yet visited
    int count_ = 0;  // work days before next_
    QDate lastWorkDay_;
};
