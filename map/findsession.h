#pragma once
// The places one Find found and the one the user is at: steps go round the
// file (after the last place comes the first), and the status says "k of n".

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class FindSession {
public:
    // The places found, in file order (the first of them, when more were
    // counted than kept), and how many there are in all.
    FindSession(std::vector<std::int64_t> places, std::int64_t count);

    // Shared with the view that tints them.
    const std::shared_ptr<const std::vector<std::int64_t>> &places() const { return places_; }
    std::int64_t count() const { return count_; }
    bool empty() const { return places_->empty(); }
    // Index of the current place among places(); none before the first step.
    std::optional<std::int64_t> current() const { return current_; }
    // The current place's offset.
    std::optional<std::int64_t> currentPlace() const;

    // The first place at or after the offset becomes the current one (the
    // first of all when none lies after it).
    void startAt(std::int64_t offset);
    // The next (1) or previous (-1) place, round the file; from none, the
    // first or the last.
    void step(int direction);
    // "2 of 5", and which are marked when not all were kept; empty when
    // there is no current place.
    QString where() const;

private:
    std::shared_ptr<const std::vector<std::int64_t>> places_;
    std::int64_t count_ = 0;
    std::optional<std::int64_t> current_;
};
