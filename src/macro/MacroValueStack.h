// The machine's stacks of values (the value stack, the frames' slots): one block that doubles
// when full, so that pushing or popping a scalar is a store and a count, with no call on the way.
#pragma once

#include "macro/MacroValue.h"

#include <cstddef>
#include <new>
#include <utility>

namespace korv {

class MacroValueStack {
public:
    MacroValueStack() = default;
    ~MacroValueStack() {
        clear();
        ::operator delete(m_data);
    }
    MacroValueStack(const MacroValueStack&) = delete;
    MacroValueStack& operator=(const MacroValueStack&) = delete;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    MacroValue* data() { return m_data; }
    const MacroValue* data() const { return m_data; }
    MacroValue& operator[](size_t i) { return m_data[i]; }
    const MacroValue& operator[](size_t i) const { return m_data[i]; }
    MacroValue& back() { return m_data[m_size - 1]; }

    [[gnu::always_inline]] void push_back(MacroValue&& value) {
        if (m_size == m_capacity) [[unlikely]]
            Grow(m_size + 1);
        new (m_data + m_size) MacroValue(std::move(value));
        ++m_size;
    }
    [[gnu::always_inline]] void PushInt(int32_t value) {
        if (m_size == m_capacity) [[unlikely]]
            Grow(m_size + 1);
        (new (m_data + m_size) MacroValue())->SetInt(value);
        ++m_size;
    }
    // Appends `count` UNDEFINED values; answers the first.
    [[gnu::always_inline]] MacroValue* PushUndefined(size_t count) {
        if (m_size + count > m_capacity) [[unlikely]]
            Grow(m_size + count);
        MacroValue* first = m_data + m_size;
        for (size_t i = 0; i < count; ++i)
            new (first + i) MacroValue();
        m_size += count;
        return first;
    }
    // Drops the values above `size`.
    [[gnu::always_inline]] void PopTo(size_t size) {
        while (m_size > size)
            m_data[--m_size].~MacroValue();
    }
    void push_back(const MacroValue& value) {
        MacroValue copy(value);
        push_back(std::move(copy));
    }
    [[gnu::always_inline]] void pop_back() { m_data[--m_size].~MacroValue(); }
    // Grows with UNDEFINED values, or drops values from the top.
    void resize(size_t size) {
        if (size > m_size)
            PushUndefined(size - m_size);
        else
            PopTo(size);
    }
    void clear() { resize(0); }

private:
    [[gnu::noinline]] void Grow(size_t least) {
        size_t capacity = m_capacity ? m_capacity * 2 : 64;
        while (capacity < least)
            capacity *= 2;
        auto* data = static_cast<MacroValue*>(::operator new(capacity * sizeof(MacroValue)));
        for (size_t i = 0; i < m_size; ++i) {
            new (data + i) MacroValue(std::move(m_data[i]));
            m_data[i].~MacroValue();
        }
        ::operator delete(m_data);
        m_data = data;
        m_capacity = capacity;
    }

    MacroValue* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

} // namespace korv
