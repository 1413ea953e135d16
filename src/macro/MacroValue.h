// A value of the macro machine: a small tagged cell. Scalars (CHAR, INT, REAL) and references are
// held inline and never allocate; strings share one immutable, counted text; arrays own their
// elements and are copied element by element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

enum class MacroKind : uint8_t {
    Undefined = 0,
    Char = 1,
    Int = 2,
    Real = 3,
    String = 4,
    Record = 5,
    Array = 6,
    Reference = 7,
};

// "UNDEFINED", "CHAR", "INT", "REAL", "STRING", "RECORD", "ARRAY", "REFERENCE".
const char* MacroKindName(MacroKind kind);

// Where a reference points. Frame slots are named by their place in the machine's slot stack and
// by the frame that owns them, so a reference outliving its frame reads as nothing instead of
// reaching freed or reused memory.
enum class MacroArea : uint8_t { None = 0, Global, Frame, Element };

// What the strings and arrays of one run may hold together; the machine checks it after each
// instruction and ends the run when it is exceeded.
struct MacroMemory {
    // Arrays nested deeper than this are not copied (the copy would recurse as deep, and so would
    // its destruction): the copy is UNDEFINED and the run ends.
    static constexpr int kMaxNesting = 1000;

    size_t used = 0;
    size_t limit = 0;
    bool tooDeep = false;
    bool Exceeded() const { return used > limit || tooDeep; }
};

class MacroValue;

struct MacroStringBox {
    int refs = 1;
    MacroMemory* memory = nullptr;
    std::string text;
};

struct MacroArrayBox {
    int refs = 1;
    MacroMemory* memory = nullptr;
    size_t charged = 0;
    std::vector<MacroValue> items;
    // Grows to `count` elements (new ones UNDEFINED) and charges the memory for it.
    void Resize(size_t count);
    void Recharge();
};

class MacroValue {
public:
    MacroValue() : m_kind(MacroKind::Undefined), m_area(MacroArea::None), m_index(0) { m_u.i = 0; }
    MacroValue(const MacroValue& other) : m_kind(MacroKind::Undefined) {
        if (other.m_kind <= MacroKind::Real) {
            m_kind = other.m_kind;
            m_area = other.m_area;
            m_index = other.m_index;
            m_u = other.m_u;
        } else {
            CopyFrom(other);
        }
    }
    MacroValue(MacroValue&& other) noexcept
        : m_kind(other.m_kind), m_area(other.m_area), m_index(other.m_index), m_u(other.m_u) {
        other.m_kind = MacroKind::Undefined;
    }
    MacroValue& operator=(const MacroValue& other) {
        if (this != &other) {
            MacroValue copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    MacroValue& operator=(MacroValue&& other) noexcept {
        if (this != &other) {
            Release();
            m_kind = other.m_kind;
            m_area = other.m_area;
            m_index = other.m_index;
            m_u = other.m_u;
            other.m_kind = MacroKind::Undefined;
        }
        return *this;
    }
    ~MacroValue() { Release(); }

    static MacroValue Char(char c);
    static MacroValue Int(int32_t i);
    static MacroValue Real(double r);
    // A string charged to `memory` (none for the program's own constants).
    static MacroValue String(std::string text, MacroMemory* memory = nullptr);
    static MacroValue EmptyArray(MacroMemory* memory);
    static MacroValue GlobalRef(uint32_t index);
    static MacroValue FrameRef(uint32_t slot, uint32_t depth, uint32_t serial);
    static MacroValue ElementRef(MacroArrayBox* box, uint32_t index);

    MacroKind Kind() const { return m_kind; }
    bool IsNumber() const {
        return m_kind == MacroKind::Char || m_kind == MacroKind::Int || m_kind == MacroKind::Real;
    }

    // Conversions: as integer (CHAR its code, INT itself, REAL truncated, else 0), as double,
    // as string (STRING itself, else empty), as truth value (a non-zero INT, CHAR or REAL).
    int32_t AsInt() const;
    double AsReal() const;
    const std::string& AsString() const;
    bool IsTrue() const;

    // Raw fields; valid only for the matching kind.
    int32_t IntValue() const { return m_u.i; }
    double RealValue() const { return m_u.r; }
    char CharValue() const { return m_u.c; }
    MacroArrayBox* Array() const { return m_kind == MacroKind::Array ? m_u.a : nullptr; }
    MacroArea Area() const { return m_area; }
    uint32_t RefIndex() const { return m_index; }
    uint32_t RefDepth() const { return m_u.f.depth; }
    uint32_t RefSerial() const { return m_u.f.serial; }
    MacroArrayBox* RefBox() const { return m_u.a; }

    // Sets an INT in place (the fast paths of the machine).
    void SetInt(int32_t i) {
        if (m_kind > MacroKind::Real)
            Release();
        m_kind = MacroKind::Int;
        m_u.i = i;
    }

    // Makes this a reference in place (the machine's X register on its fast paths).
    void SetRef(MacroArea area, uint32_t index, uint32_t depth, uint32_t serial) {
        // Only an element reference holds its array; a global or frame one owns nothing.
        if (m_kind > MacroKind::Real && (m_kind != MacroKind::Reference || m_area == MacroArea::Element))
            Release();
        m_kind = MacroKind::Reference;
        m_area = area;
        m_index = index;
        m_u.f.depth = depth;
        m_u.f.serial = serial;
    }
    // Copies a scalar without the general copy's checks; other kinds take the general way.
    void AssignFrom(const MacroValue& other) {
        if (m_kind <= MacroKind::Real && other.m_kind <= MacroKind::Real) {
            m_kind = other.m_kind;
            m_u = other.m_u;
        } else if (this != &other) {
            *this = other;
        }
    }

    // "Undefined", "'%c'", the number, "\"%s\"" or "(null)".
    std::string Text() const;

private:
    void CopyFrom(const MacroValue& other);
    void Release() {
        if (m_kind >= MacroKind::String)
            ReleaseSlow();
    }
    void ReleaseSlow();

    MacroKind m_kind;
    MacroArea m_area;
    uint32_t m_index;
    union {
        int32_t i;
        double r;
        char c;
        MacroStringBox* s;
        MacroArrayBox* a;
        struct {
            uint32_t depth;
            uint32_t serial;
        } f;
    } m_u;
};

// Equality as the machine's "==" sees it: numbers compare as doubles within 1e-05 when either is
// REAL, else as integers; strings as text. Values of kinds that do not compare are unequal.
bool MacroValuesEqual(const MacroValue& a, const MacroValue& b);

} // namespace korv
