#pragma once

#include <array>
#include <optional>

// The heights a widget measured at its last few widths. Layouts ask again
// and again for the same widths, and each answer costs a text layout; the
// oldest is forgotten first.
template <typename Width, int Kept>
class RecentHeights {
public:
    std::optional<int> find(Width width) const {
        for (int i = 0; i < m_count; ++i)
            if (m_entries[i].width == width) return m_entries[i].height;
        return std::nullopt;
    }

    void remember(Width width, int height) {
        m_entries[m_next] = {width, height};
        m_next = (m_next + 1) % Kept;
        if (m_count < Kept) ++m_count;
    }

    void clear() {
        m_count = 0;
        m_next = 0;
    }

private:
    struct Entry {
        Width width{};
        int height = 0;
    };
    std::array<Entry, Kept> m_entries{};
    int m_count = 0;
    int m_next = 0;
};
