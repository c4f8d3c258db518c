/*
 * Decides from the calendar's rest flags whether a date is a work day, and counts or finds work
 * days by walking the dates one at a time. TWorkCalendar starts a fresh walk for each question.
 * TWorkDayWalker keeps next_, count_ and lastWorkDay_ between calls, so questions asked in rising
 * order continue the earlier walk, and it starts again from the calendar's start when a question
 * lies behind it.
 */
#include "calendar.h"

#include <cmath>

namespace {
// Inclusive day range within one month; each holiday is the same month/day range in every year.
bool inDays(QDate d, int month, int first, int last) {
    return d.month() == month && d.day() >= first && d.day() <= last;
}
}  // namespace

bool TWorkCalendar::IsWorkDay(QDate d) const {
    const int dow = d.dayOfWeek();  // 1 Monday .. 7 Sunday
    if (Rests(rdSunday) && dow == 7) return false;
    if (Rests(rdSaturday) && dow == 6) return false;
    if (Rests(rdLabor) && inDays(d, 5, 1, 3)) return false;
    if (Rests(rdNational) && inDays(d, 10, 1, 3)) return false;
    if (Rests(rdNewyear) && inDays(d, 1, 1, 2)) return false;
    return true;
}

QDate TWorkCalendar::AddWorkDays(int n, QDate s) const {
    if (n <= 0) return s;
    // Every week holds at least five work days, so the walk ends.
    QDate d = s;
    for (int found = 0;; d = d.addDays(1)) {
        if (IsWorkDay(d) && ++found == n) return d;
    }
}

int TWorkCalendar::CountWorkDays(QDate s, QDate e) const {
    if (!s.isValid() || !e.isValid() || e < s) return 0;
    const qint64 span = s.daysTo(e) + 1;
    int count = 0;
    QDate d = s;
    for (qint64 i = 0; i < span; ++i, d = d.addDays(1))
        if (IsWorkDay(d)) ++count;
    return count;
}

QDate TWorkCalendar::EndDate(double duration) const {
    if (duration <= 0) return start_;
    // Partial days round up: a duration of 2.3 ends on the third work day.
    return AddWorkDays(static_cast<int>(std::ceil(duration)), start_);
}

int TWorkCalendar::WeekLength() const {
    return 7 - (Rests(rdSunday) ? 1 : 0) - (Rests(rdSaturday) ? 1 : 0);
}

void TWorkDayWalker::restart() {
    next_ = cal_.StartDate();
    count_ = 0;
    lastWorkDay_ = QDate();
}

QDate TWorkDayWalker::AddWorkDays(int n) {
    if (n <= 0) return cal_.StartDate();
    // A smaller n, or the same n before any work day was found, cannot be answered from where the
    // walk stands, so it starts over. For example, after n = 5, asking n = 3 walks three work days
    // again.
    if (n < count_ || (n == count_ && !lastWorkDay_.isValid())) restart();
    if (n == count_) return lastWorkDay_;
    for (;; next_ = next_.addDays(1)) {
        if (cal_.IsWorkDay(next_)) {
            lastWorkDay_ = next_;
            if (++count_ == n) {
                // Step past the returned day so next_ stays the first unvisited day and count_ the
                // work days before it.
                next_ = next_.addDays(1);
                return lastWorkDay_;
            }
        }
    }
}

int TWorkDayWalker::CountTo(QDate e) {
    if (!e.isValid() || e < cal_.StartDate()) return 0;
    // next_ - 1 is the last day visited. An e before it has already been passed, so the count is
    // rebuilt. An e equal to it keeps count_, which already covers it.
    if (e < next_.addDays(-1)) restart();
    for (; next_ <= e; next_ = next_.addDays(1)) {
        if (cal_.IsWorkDay(next_)) {
            lastWorkDay_ = next_;
            ++count_;
        }
    }
    return count_;
}
