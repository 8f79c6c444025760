/*
 * Holds one Find's places, shared read-only with the view, and a current index that startAt or
 * step sets. where() turns that index into the status text.
 */
#include "map/findsession.h"

#include <algorithm>

// count_ is at least the number of places kept, so where() never gives fewer in all than are
// marked.
FindSession::FindSession(std::vector<std::int64_t> places, std::int64_t count)
    : places_(std::make_shared<const std::vector<std::int64_t>>(std::move(places))),
      count_(std::max<std::int64_t>(count, std::int64_t(places_->size())))
{
}

std::optional<std::int64_t> FindSession::currentPlace() const
{
    if (!current_)
        return std::nullopt;
    return (*places_)[std::size_t(*current_)];
}

void FindSession::startAt(std::int64_t offset)
{
    if (empty())
        return;
    // lower_bound needs the places in ascending order; with none at or after the offset, the first
    // becomes current.
    const auto it = std::lower_bound(places_->begin(), places_->end(), offset);
    current_ = it == places_->end() ? 0 : it - places_->begin();
}

void FindSession::step(int direction)
{
    const std::int64_t n = std::int64_t(places_->size());
    if (n == 0 || direction == 0)
        return;
    // The double modulo keeps the index in 0..n-1: n 5, current 0 and direction -1 give ((-1 % 5)
    // + 5) % 5 = 4.
    current_ = current_ ? ((*current_ + direction) % n + n) % n : (direction > 0 ? 0 : n - 1);
}

QString FindSession::where() const
{
    if (!current_)
        return {};
    // Counted from 1: with 1200 counted and 1000 kept, index 2 reads "3 of 1200 (the first 1000
    // are marked)".
    QString text = QStringLiteral("%1 of %2").arg(*current_ + 1).arg(count_);
    if (count_ > std::int64_t(places_->size()))
        text += QStringLiteral(" (the first %1 are marked)").arg(places_->size());
    return text;
}
