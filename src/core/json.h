#pragma once

#include <QString>
#include <QStringList>
#include <QByteArray>
#include <nlohmann/json.hpp>

#include <bit>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace json {

// The object type of wire JSON: members stay in the order they arrived (the
// wire keeps key order), and lookups are hashed once an object has more than a
// handful of members, so an answer with many keys parses in linear time.
// Storage and erasure are nlohmann's ordered_map; next to it sits an
// open-addressing table of member positions.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
class IndexedOrderedMap : private nlohmann::ordered_map<Key, T, IgnoredLess, Allocator> {
    using Base = nlohmann::ordered_map<Key, T, IgnoredLess, Allocator>;
    using Container = typename Base::Container;

    // Keys other than Key itself that compare with it (string views, literals).
    template <class K>
    static constexpr bool kOtherKey = std::is_convertible_v<const K&, std::string_view> &&
                                      !std::is_same_v<std::remove_cvref_t<K>, Key>;

public:
    using key_type = Key;
    using mapped_type = T;
    using value_type = typename Base::value_type;
    using size_type = typename Base::size_type;
    using iterator = typename Base::iterator;
    using const_iterator = typename Base::const_iterator;
    using allocator_type = Allocator;
    using key_compare = std::equal_to<>;

    IndexedOrderedMap() = default;
    explicit IndexedOrderedMap(const Allocator& alloc) : Base(alloc) {}
    template <class It>
    IndexedOrderedMap(It first, It last, const Allocator& alloc = Allocator()) : Base(alloc) {
        insert(first, last);
    }
    IndexedOrderedMap(std::initializer_list<value_type> init, const Allocator& alloc = Allocator())
        : Base(alloc) {
        insert(init.begin(), init.end());
    }

    using Base::begin;
    using Base::cbegin;
    using Base::cend;
    using Base::empty;
    using Base::end;
    using Base::max_size;
    using Base::size;
    // Room for `n` members, so a reader that knows the count builds without regrowing.
    void reserve(size_type n) { Container::reserve(n); }

    std::pair<iterator, bool> emplace(const key_type& key, T&& value) { return emplaceKey(key, std::move(value)); }
    std::pair<iterator, bool> emplace(key_type&& key, T&& value) { return emplaceKey(std::move(key), std::move(value)); }
    template <class K, std::enable_if_t<kOtherKey<K>, int> = 0>
    std::pair<iterator, bool> emplace(K&& key, T&& value) { return emplaceKey(std::forward<K>(key), std::move(value)); }

    T& operator[](const key_type& key) { return emplace(key, T{}).first->second; }
    T& operator[](key_type&& key) { return emplace(std::move(key), T{}).first->second; }
    template <class K, std::enable_if_t<kOtherKey<K>, int> = 0>
    T& operator[](K&& key) { return emplace(std::forward<K>(key), T{}).first->second; }
    const T& operator[](const key_type& key) const { return at(key); }
    template <class K, std::enable_if_t<kOtherKey<K>, int> = 0>
    const T& operator[](K&& key) const { return at(key); }

    T& at(const key_type& key) { return atKey(key); }
    template <class K, std::enable_if_t<kOtherKey<K>, int> = 0>
    T& at(K&& key) { return atKey(key); }
    const T& at(const key_type& key) const { return const_cast<IndexedOrderedMap*>(this)->atKey(key); }
    template <class K, std::enable_if_t<kOtherKey<K>, int> = 0>
    const T& at(K&& key) const { return const_cast<IndexedOrderedMap*>(this)->atKey(key); }

    iterator find(const key_type& key) { return begin() + position(key); }
    const_iterator find(const key_type& key) const { return begin() + position(key); }
    template <class K, std::enable_if_t<kOtherKey<K>, int> = 0>
    iterator find(K&& key) { return begin() + position(key); }
    template <class K, std::enable_if_t<kOtherKey<K>, int> = 0>
    const_iterator find(K&& key) const { return begin() + position(key); }

    size_type count(const key_type& key) const { return position(key) < size() ? 1 : 0; }
    template <class K, std::enable_if_t<kOtherKey<K>, int> = 0>
    size_type count(K&& key) const { return position(key) < size() ? 1 : 0; }

    size_type erase(const key_type& key) { return eraseKey(key); }
    template <class K, std::enable_if_t<kOtherKey<K>, int> = 0>
    size_type erase(K&& key) { return eraseKey(key); }
    iterator erase(iterator pos) { return erase(pos, std::next(pos)); }
    iterator erase(iterator first, iterator last) {
        const auto offset = first - begin();
        Base::erase(first, last);  // keeps the order of the rest
        reindex();
        return begin() + offset;
    }

    std::pair<iterator, bool> insert(value_type&& value) { return emplace(value.first, std::move(value.second)); }
    std::pair<iterator, bool> insert(const value_type& value) { return emplace(value.first, T(value.second)); }
    template <class InputIt,
              class = std::enable_if_t<std::is_convertible_v<
                  typename std::iterator_traits<InputIt>::iterator_category, std::input_iterator_tag>>>
    void insert(InputIt first, InputIt last) {
        for (auto it = first; it != last; ++it) insert(*it);
    }

    void clear() noexcept {
        Base::clear();
        m_slots.clear();
    }
    void swap(IndexedOrderedMap& other) noexcept {
        static_cast<Container&>(*this).swap(static_cast<Container&>(other));
        m_slots.swap(other.m_slots);
    }

    friend bool operator==(const IndexedOrderedMap& a, const IndexedOrderedMap& b) {
        return a.items() == b.items();
    }
    friend auto operator<=>(const IndexedOrderedMap& a, const IndexedOrderedMap& b) {
        return a.items() <=> b.items();
    }

private:
    // Small objects are searched in order: cheaper than hashing them.
    static constexpr size_type kLinearUpTo = 8;

    const Container& items() const { return *this; }
    static std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }

    // The member's position, or size() when absent.
    size_type position(std::string_view key) const {
        const size_type n = size();
        if (m_slots.empty()) {
            for (size_type i = 0; i < n; ++i)
                if (std::string_view(items()[i].first) == key) return i;
            return n;
        }
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t s = hashOf(key) & mask; m_slots[s] != 0; s = (s + 1) & mask) {
            const size_type i = m_slots[s] - 1;
            if (std::string_view(items()[i].first) == key) return i;
        }
        return n;
    }

    template <class K>
    std::pair<iterator, bool> emplaceKey(K&& key, T&& value) {
        const size_type found = position(std::string_view(key));
        if (found < size()) return {begin() + found, false};
        Container::emplace_back(std::forward<K>(key), std::move(value));
        indexLast();
        return {std::prev(end()), true};
    }

    T& atKey(std::string_view key) {
        const size_type found = position(key);
        if (found == size()) throw std::out_of_range("key not found");
        return (begin() + found)->second;
    }

    size_type eraseKey(std::string_view key) {
        const size_type found = position(key);
        if (found == size()) return 0;
        erase(begin() + found);
        return 1;
    }

    // At most half the slots are used, so probes stay short.
    void indexLast() {
        const size_type n = size();
        if (n <= kLinearUpTo) return;
        if (n * 2 > m_slots.size()) {
            reindex();
            return;
        }
        place(n - 1);
    }

    void reindex() {
        m_slots.clear();
        const size_type n = size();
        if (n <= kLinearUpTo) return;
        m_slots.assign(std::bit_ceil(n * 4), 0);
        for (size_type i = 0; i < n; ++i) place(i);
    }

    void place(size_type i) {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t s = hashOf(items()[i].first) & mask;
        while (m_slots[s] != 0) s = (s + 1) & mask;
        m_slots[s] = i + 1;
    }

    // 0: empty; otherwise a member's position plus one.
    std::vector<size_type> m_slots;
};

}  // namespace json

// Wire JSON keeps key order and tells 12.0 from 12, so every body that goes on
// or comes off the wire is a Json.
using Json = nlohmann::basic_json<json::IndexedOrderedMap>;

// Lenient readers shared by every model: a wrong or missing member never
// throws, it takes the reader's fallback.
namespace lenient {

// The member, or null when `obj` is not an object or lacks it.
const Json& member(const Json& obj, std::string_view key);
bool has(const Json& obj, std::string_view key);  // present and not null

// Text only when the member is a string; otherwise `fallback`.
QString text(const Json& obj, std::string_view key, const QString& fallback = {});
// The member's text form: strings as they are, numbers in decimal (12.0 stays
// "12.0"), booleans "true"/"false"; null or missing give `fallback`.
QString textForm(const Json& obj, std::string_view key, const QString& fallback = {});
QString textFormOf(const Json& value, const QString& fallback = {});
// True only when the member is the boolean true.
bool isTrue(const Json& obj, std::string_view key);
// A number truncated to an integer; anything else gives `fallback`.
qint64 integer(const Json& obj, std::string_view key, qint64 fallback = 0);
double real(const Json& obj, std::string_view key, double fallback = 0.0);
// The member when it is an array (else an empty array) / an object (else {}).
const Json& array(const Json& obj, std::string_view key);
const Json& object(const Json& obj, std::string_view key);
// The string items of an array member, other items skipped.
QStringList textList(const Json& obj, std::string_view key);

}  // namespace lenient

namespace json {
inline QString toQString(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
inline std::string fromQString(const QString& s) { return s.toStdString(); }
// Deepest nesting of arrays and objects a parsed document may have. Printing,
// copying and comparing a value recurse once per level; the parser does not.
inline constexpr std::size_t kMaxDepth = 256;
// Parses without throwing; nullopt on malformed input or on nesting deeper
// than kMaxDepth (then `tooDeep` is set, when given).
std::optional<Json> parse(const QByteArray& bytes, bool* tooDeep = nullptr);
QByteArray dump(const Json& value);
}  // namespace json
