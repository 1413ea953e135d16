/*
 * Implements the tagged macro value: a constructor for each kind, the reference counting that
 * strings, arrays and element references use, and the byte accounting against a run's MacroMemory.
 * A string box is charged its text size when made and refunded when its last holder releases it.
 * An array box is charged its vector's capacity times the cell size, measured again by Recharge
 * after each resize or copy. Copying a string shares its box, copying an array builds a new box of
 * copied elements, and an element reference keeps its array box alive through the box's count.
 */
#include "macro/MacroValue.h"

#include "platform/Format.h"

#include <cmath>
#include <utility>

namespace korv {

namespace {

// AsString returns a reference to this for every non-string value, so it has to outlive all
// callers.
const std::string kEmpty;

// A null memory leaves the value uncharged, as for the program's own constants.
void Charge(MacroMemory* memory, size_t bytes) {
    if (memory)
        memory->used += bytes;
}

// Clamps at zero: refunding more than is used sets used to 0 instead of wrapping the unsigned
// count.
void Refund(MacroMemory* memory, size_t bytes) {
    if (memory)
        memory->used -= bytes < memory->used ? bytes : memory->used;
}

MacroArrayBox* NewArrayBox(MacroMemory* memory) {
    auto* box = new MacroArrayBox;
    box->memory = memory;
    return box;
}

// Array values and element references count on the same box; whichever lets go last refunds the
// charge and frees the box.
void ReleaseArrayBox(MacroArrayBox* box) {
    if (--box->refs > 0)
        return;
    Refund(box->memory, box->charged);
    delete box;
}

} // namespace

const char* MacroKindName(MacroKind kind) {
    switch (kind) {
    case MacroKind::Undefined:
        return "UNDEFINED";
    case MacroKind::Char:
        return "CHAR";
    case MacroKind::Int:
        return "INT";
    case MacroKind::Real:
        return "REAL";
    case MacroKind::String:
        return "STRING";
    case MacroKind::Record:
        return "RECORD";
    case MacroKind::Array:
        return "ARRAY";
    case MacroKind::Reference:
        return "REFERENCE";
    }
    return "UNDEFINED";
}

void MacroArrayBox::Resize(size_t count) {
    items.resize(count);
    Recharge();
}

void MacroArrayBox::Recharge() {
    // Only the difference from the recorded charge is booked. Example: if a cell is 16 bytes,
    // capacity 4 was charged 64; at capacity 8 the charge becomes 128, so 64 more is charged.
    const size_t now = items.capacity() * sizeof(MacroValue);
    if (now > charged)
        Charge(memory, now - charged);
    else
        Refund(memory, charged - now);
    charged = now;
}

MacroValue MacroValue::Char(char c) {
    MacroValue v;
    v.m_kind = MacroKind::Char;
    v.m_u.c = c;
    return v;
}

MacroValue MacroValue::Int(int32_t i) {
    MacroValue v;
    v.m_kind = MacroKind::Int;
    v.m_u.i = i;
    return v;
}

MacroValue MacroValue::Real(double r) {
    MacroValue v;
    v.m_kind = MacroKind::Real;
    v.m_u.r = r;
    return v;
}

MacroValue MacroValue::String(std::string text, MacroMemory* memory) {
    MacroValue v;
    auto* box = new MacroStringBox;
    box->memory = memory;
    box->text = std::move(text);
    Charge(memory, box->text.size());
    v.m_kind = MacroKind::String;
    v.m_u.s = box;
    return v;
}

MacroValue MacroValue::EmptyArray(MacroMemory* memory) {
    MacroValue v;
    v.m_kind = MacroKind::Array;
    v.m_u.a = NewArrayBox(memory);
    return v;
}

MacroValue MacroValue::GlobalRef(uint32_t index) {
    MacroValue v;
    v.m_kind = MacroKind::Reference;
    v.m_area = MacroArea::Global;
    v.m_index = index;
    return v;
}

MacroValue MacroValue::FrameRef(uint32_t slot, uint32_t depth, uint32_t serial) {
    MacroValue v;
    v.m_kind = MacroKind::Reference;
    v.m_area = MacroArea::Frame;
    v.m_index = slot;
    v.m_u.f.depth = depth;
    v.m_u.f.serial = serial;
    return v;
}

// Counts itself on the box, so the array stays alive as long as this reference does; ReleaseSlow
// gives the count back.
MacroValue MacroValue::ElementRef(MacroArrayBox* box, uint32_t index) {
    MacroValue v;
    v.m_kind = MacroKind::Reference;
    v.m_area = MacroArea::Element;
    v.m_index = index;
    v.m_u.a = box;
    ++box->refs;
    return v;
}

void MacroValue::CopyFrom(const MacroValue& other) {
    m_kind = other.m_kind;
    m_area = other.m_area;
    m_index = other.m_index;
    // The union is copied raw first; each case below then takes its share of ownership.
    m_u = other.m_u;
    switch (m_kind) {
    case MacroKind::String:
        ++m_u.s->refs; // strings never change in place, so a shared text is a copy
        break;
    case MacroKind::Array: {
        // Tracks, per thread, how deep the element-wise copy below has gone: assigning box->items
        // copy-constructs each element, and that re-enters CopyFrom for every nested array.
        static thread_local int depth = 0;
        MacroMemory* memory = other.m_u.a->memory;
        // At the limit the copy becomes UNDEFINED and the memory is flagged, so Exceeded ends the
        // run instead of the copy recursing further.
        if (depth >= MacroMemory::kMaxNesting) {
            if (memory)
                memory->tooDeep = true;
            m_kind = MacroKind::Undefined;
            break;
        }
        // The new box is charged to the source's memory; Recharge then books the capacity that the
        // copied vector received.
        MacroArrayBox* box = NewArrayBox(memory);
        ++depth;
        box->items = other.m_u.a->items;
        --depth;
        box->Recharge();
        m_u.a = box;
        break;
    }
    case MacroKind::Reference:
        if (m_area == MacroArea::Element)
            ++m_u.a->refs;
        break;
    case MacroKind::Record:
        m_kind = MacroKind::Undefined; // records are held as arrays; nothing makes one
        break;
    default:
        break;
    }
}

void MacroValue::ReleaseSlow() {
    switch (m_kind) {
    case MacroKind::String:
        // The last holder refunds the text size that String charged.
        if (--m_u.s->refs == 0) {
            Refund(m_u.s->memory, m_u.s->text.size());
            delete m_u.s;
        }
        break;
    case MacroKind::Array:
        ReleaseArrayBox(m_u.a);
        break;
    case MacroKind::Reference:
        if (m_area == MacroArea::Element)
            ReleaseArrayBox(m_u.a);
        break;
    default:
        break;
    }
    // Leaving the kind UNDEFINED makes a second release do nothing.
    m_kind = MacroKind::Undefined;
}

int32_t MacroValue::AsInt() const {
    switch (m_kind) {
    case MacroKind::Char:
        return static_cast<unsigned char>(m_u.c);
    case MacroKind::Int:
        return m_u.i;
    // Examples: 3.9 gives 3, -3.9 gives -3, 1e10 gives INT32_MAX, NaN gives 0.
    case MacroKind::Real: {
        // Truncated; values beyond the integer range are clamped instead of undefined.
        const double r = m_u.r;
        if (std::isnan(r))
            return 0;
        if (r >= 2147483647.0)
            return INT32_MAX;
        if (r <= -2147483648.0)
            return INT32_MIN;
        return static_cast<int32_t>(r);
    }
    default:
        return 0;
    }
}

double MacroValue::AsReal() const {
    switch (m_kind) {
    case MacroKind::Char:
        return static_cast<unsigned char>(m_u.c);
    case MacroKind::Int:
        return m_u.i;
    case MacroKind::Real:
        return m_u.r;
    default:
        return 0.0;
    }
}

const std::string& MacroValue::AsString() const {
    return m_kind == MacroKind::String ? m_u.s->text : kEmpty;
}

bool MacroValue::IsTrue() const {
    switch (m_kind) {
    case MacroKind::Char:
        return m_u.c != 0;
    case MacroKind::Int:
        return m_u.i != 0;
    case MacroKind::Real:
        return m_u.r != 0.0;
    default:
        return false;
    }
}

std::string MacroValue::Text() const {
    switch (m_kind) {
    case MacroKind::Undefined:
        return "Undefined";
    case MacroKind::Char:
        return StrFormat("'%c'", m_u.c);
    case MacroKind::Int:
        return StrFormat("%d", m_u.i);
    case MacroKind::Real:
        return StrFormat("%g", m_u.r);
    case MacroKind::String:
        return StrFormat("\"%s\"", m_u.s->text.c_str());
    // Arrays, records and references all show as "(null)".
    default:
        return "(null)";
    }
}

bool MacroValuesEqual(const MacroValue& a, const MacroValue& b) {
    if (a.IsNumber() && b.IsNumber()) {
        // Example: INT 3 and REAL 3.000001 are equal, since one is REAL and they differ by less
        // than 1e-05; CHAR 'A' and INT 65 are equal as integers.
        if (a.Kind() == MacroKind::Real || b.Kind() == MacroKind::Real)
            return std::fabs(a.AsReal() - b.AsReal()) < 1e-05;
        return a.AsInt() == b.AsInt();
    }
    if (a.Kind() == MacroKind::String && b.Kind() == MacroKind::String)
        return a.AsString() == b.AsString();
    // A string never equals a number, and two UNDEFINED values are unequal.
    return false;
}

} // namespace korv
