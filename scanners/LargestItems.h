#pragma once

#include <QtGlobal>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace tamberlode {

// Keeps the `limit` largest of the items offered to it, measured by their `Size` member. The
// buffer may grow a slack past the limit before nth_element trims it back, so trims stay
// rare and the whole run linear in the number of items offered.
template <typename Item, qint64 Item::*Size, typename Container = std::vector<Item>>
class LargestItems {
public:
    static constexpr qint64 kTrimSlack = 200;

    // A negative limit keeps nothing.
    explicit LargestItems(int limit)
        : m_limit(std::max(limit, 0))
    {
        m_items.reserve(qsizetype(std::min<qint64>(trimAt(), kMaxReserved)));
    }

    // Whether an item of `size` could be among the largest kept: once the buffer has been
    // trimmed, one smaller than every item kept then cannot. Lets a caller skip building an
    // item that would only be dropped again.
    bool admits(qint64 size) const { return m_limit > 0 && size >= m_floor; }

    void offer(Item item)
    {
        m_items.push_back(std::move(item));
        if (qint64(m_items.size()) >= trimAt())
            trim();
    }

    // How many are held now: at most the limit plus the slack.
    qsizetype held() const { return qsizetype(m_items.size()); }

    // The largest items, largest first; the keeper is left empty.
    Container takeSorted()
    {
        trim();
        std::sort(m_items.begin(), m_items.end(), largerFirst);
        return std::exchange(m_items, Container());
    }

private:
    // What is reserved up front; a larger limit grows the buffer as items come.
    static constexpr qint64 kMaxReserved = 100000;

    static bool largerFirst(const Item& a, const Item& b) { return a.*Size > b.*Size; }

    // In 64 bits: a limit near the int maximum must not wrap.
    qint64 trimAt() const { return qint64(m_limit) + kTrimSlack; }

    void trim()
    {
        if (qint64(m_items.size()) <= m_limit)
            return;
        std::nth_element(m_items.begin(), m_items.begin() + m_limit, m_items.end(), largerFirst);
        m_items.resize(m_limit);
        if (m_limit > 0)
            m_floor = (*std::min_element(m_items.begin(), m_items.end(), smallerFirst)).*Size;
    }

    static bool smallerFirst(const Item& a, const Item& b) { return a.*Size < b.*Size; }

    int m_limit;
    qint64 m_floor = std::numeric_limits<qint64>::min();
    Container m_items;
};

} // namespace tamberlode
