/*
 * Answers the macro machine's built-in calls for the editor. CallBuiltin splits them by
 * identifier: 39000 to 39999 go to CallNative, and everything else goes to CallCommand, which
 * converts the arguments and runs the command on the active view. CallNative first answers what
 * needs no view (text functions, running another macro, exiting) and then the case functions,
 * which need only the active document's encoding. With no view it gives empty answers; otherwise
 * it reads or changes the view and its document. Results go back through the call record, with new
 * strings and arrays made in its memory.
 */
#include "macro/MacroEditorHost.h"

#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "edit/CommandArgs.h"
#include "edit/CommandFactory.h"
#include "edit/CommandIds.h"
#include "edit/EditChars.h"
#include "macro/MacroSprintf.h"
#include "platform/Format.h"
#include "view/CTextView.h"
#include "view/EditState.h"
#include "view/TabLayout.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace korv {

namespace {

// The identifiers of the native rows in the signature table; the two must agree for a macro's call
// to reach the right case.
enum NativeId : int {
    kGetSelText = 39000,
    kCursorGoto = 39002,
    kRunMacro = 39003,
    kFileSaveAs = 39004,
    kAppExit = 39005,
    kSetReadOnly = 39006,
    kSelectAll = 39007,
    kSetLeftMargin = 39008,
    kSetRightMargin = 39009,
    kSetOverwriteMode = 39011,
    kExport = 39012,
    kSetWordWrap = 39013,
    kGetTitle = 39014,
    kGetPath = 39015,
    kGetSelection = 39016,
    kGetLineCount = 39017,
    kGetLine = 39018,
    kSprintf = 39019,
    kStrpos = 39020,
    kStrrpos = 39021,
    kStrcmp = 39022,
    kStricmp = 39023,
    kStrlen = 39024,
    kStrupr = 39025,
    kStrlwr = 39026,
    kAtoi = 39027,
    kAtof = 39028,
    kSubstr = 39029,
};

// A missing argument reads as a default-constructed value; the function-local static gives a
// reference that outlives the call.
const MacroValue& Arg(const MacroBuiltinCall& call, size_t index) {
    static const MacroValue none;
    return index < call.args.size() ? call.args[index] : none;
}

int32_t IntArg(const MacroBuiltinCall& call, size_t index) {
    return Arg(call, index).AsInt();
}

const std::string& TextArg(const MacroBuiltinCall& call, size_t index) {
    return Arg(call, index).AsString();
}

// Clamps to the int range before narrowing: a value of 3000000000 comes back as 2147483647.
void ReturnInt(MacroBuiltinCall& call, int64_t value) {
    call.result = MacroValue::Int(static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)));
    call.hasResult = true;
}

void ReturnText(MacroBuiltinCall& call, std::string text) {
    call.result = MacroValue::String(std::move(text), call.memory);
    call.hasResult = true;
}

// A TEXTPOS record: { line, col }.
MacroValue PositionRecord(TEXTPOS pos, MacroMemory* memory) {
    // The view's positions count from 0 and a macro's from 1: {0, 4} in the text is {1, 5} in the
    // record.
    MacroValue record = MacroValue::EmptyArray(memory);
    record.Array()->Resize(2);
    record.Array()->items[0] = MacroValue::Int(pos.line + 1);
    record.Array()->items[1] = MacroValue::Int(pos.col + 1);
    return record;
}

// strtol's reading without its locale or its overflow: blanks, a sign, then digits, clamped.
int32_t LeadingInteger(std::string_view text) {
    size_t i = 0;
    // Blanks are the space and the characters from tab through carriage return, the set isspace
    // gives in the "C" locale.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{1} << 40);
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// strtod's reading in the "C" locale: blanks, a sign, then the longest number (decimal or
// hexadecimal forms, "inf", "nan").
double LeadingReal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    double value = 0.0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    std::chars_format form = std::chars_format::general;
    // from_chars accepts neither a leading "+" nor the 0x prefix, so both are taken off here. The
    // prefix needs at least one character after it, so "0x" alone reads as 0 followed by text.
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        first += 2;
        form = std::chars_format::hex;
    }
    // On out of range, from_chars leaves value as it was, so the branch below rereads the same
    // text with strtod to get its huge-or-zero result.
    const std::from_chars_result r = std::from_chars(first, last, value, form);
    if (r.ec == std::errc::result_out_of_range) {
        // Past the range of a double: as strtod, the largest value of its sign or zero.
        std::string copy(first, static_cast<size_t>(last - first));
        errno = 0;
        value = std::strtod(copy.c_str(), nullptr);
    } else if (r.ec != std::errc()) {
        // Nothing readable after the blanks and sign, as in "abc", gives 0.
        value = 0.0;
    }
    return negative ? -value : value;
}

// 1 plus one for every line break; CR LF counts once.
int LineCountOf(std::string_view text) {
    // Empty text counts as one line; "a\r\nb\rc\n" counts 4: one for the start and one each for CR
    // LF, CR and LF.
    int64_t count = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++count;
        } else if (text[i] == '\r') {
            ++count;
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        }
    }
    return static_cast<int>(std::min<int64_t>(count, INT32_MAX));
}

// The bytes of `text` at positions offset..offset+len-1 that exist.
std::string Substring(const std::string& text, int32_t offset, int32_t len) {
    // Both ends are clamped into the text. For "hello", offset -2 and len 4 give bytes 0 to 1,
    // "he"; a negative len counts as 0 and gives an empty string.
    const int64_t size = static_cast<int64_t>(text.size());
    const int64_t from = std::clamp<int64_t>(offset, 0, size);
    const int64_t to = std::clamp<int64_t>(int64_t{offset} + std::max(len, 0), 0, size);
    return from < to ? text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)) : std::string();
}

// compare can answer any negative or positive number; this reduces it to -1, 0 or 1.
int Sign(int value) {
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// A relative name is taken from the working folder (a batch run's), as a shell would.
std::string AbsolutePath(const std::string& path) {
    // An empty name stays empty so the callers can skip it; an absolute name is returned as it is,
    // without normalising.
    if (path.empty() || path[0] == '/')
        return path;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // When the working folder cannot be read, the name is returned unchanged; otherwise
    // "a/../b.txt" becomes the folder joined with "b.txt".
    return error ? path : absolute.lexically_normal().string();
}

CommandArg ToCommandArg(const MacroValue& value) {
    // Strings become text arguments; every other kind is handed over as its int reading.
    if (value.Kind() == MacroKind::String)
        return CommandArg::Text(value.AsString());
    return CommandArg::Number(value.AsInt());
}

} // namespace

void MacroEditorHost::CallBuiltin(MacroBuiltinCall& call) {
    // Command identifiers must lie outside this range, or their calls would reach CallNative's
    // switches and get no answer.
    if (call.id >= 39000 && call.id <= 39999)
        CallNative(call);
    else
        CallCommand(call);
}

void MacroEditorHost::CallCommand(MacroBuiltinCall& call) {
    // Only these two hand their result back to the macro; every other command runs without one.
    const bool returnsCount = call.id == kCmdFindText || call.id == kCmdReplaceAll;
    CTextView* view = m_side.ActiveView();
    // Without a view, or for a command that IsViewCommand does not accept, nothing runs; the two
    // answering commands still answer 0 so the macro gets a value.
    if (!view || !IsViewCommand(call.id)) {
        if (returnsCount)
            ReturnInt(call, 0);
        return;
    }
    CommandArgs args;
    // Arguments are converted in order, argument 0 first, to match the parameter list in the
    // signature table.
    args.reserve(call.args.size());
    for (const MacroValue& value : call.args)
        args.push_back(ToCommandArg(value));
    int result = 0;
    // result is passed only for the answering commands and stays 0 unless the command sets it.
    RunCommand(*view, call.id, args, returnsCount ? &result : nullptr);
    if (returnsCount)
        ReturnInt(call, result);
}

void MacroEditorHost::CallNative(MacroBuiltinCall& call) {
    // The text functions first: they need no view.
    switch (call.id) {
    case kSprintf: {
        bool tooLong = false;
        // The cap on one string is the run's memory limit, at least 1, or 64 MiB when the call has
        // no memory.
        const size_t limit = call.memory ? std::max<size_t>(call.memory->limit, 1) : 64u << 20;
        // Argument 0 is the format and the rest are the values; an empty list is passed as it is,
        // since subspan(1) needs at least one element.
        std::string text = MacroSprintf(
            TextArg(call, 0), call.args.empty() ? call.args : call.args.subspan(1), limit, &tooLong);
        // An over-long result ends the run with a message, though the text made so far is still
        // returned.
        if (tooLong)
            call.error = StrFormat("A string would be longer than %zu characters", limit);
        ReturnText(call, std::move(text));
        return;
    }
    case kGetLineCount:
        ReturnInt(call, LineCountOf(TextArg(call, 0)));
        return;
    case kStrpos:
    case kStrrpos: {
        const std::string& text = TextArg(call, 0);
        const std::string& part = TextArg(call, 1);
        // Offsets are 0-based bytes, -1 when absent: in "abcabc", "bc" is at 1 from the front and
        // 4 from the back; an empty substring is found at 0 and at the text's length.
        const size_t at = call.id == kStrpos ? text.find(part) : text.rfind(part);
        ReturnInt(call, at == std::string::npos ? -1 : static_cast<int64_t>(at));
        return;
    }
    case kStrcmp:
        ReturnInt(call, Sign(TextArg(call, 0).compare(TextArg(call, 1))));
        return;
    case kStrlen:
        ReturnInt(call, static_cast<int64_t>(TextArg(call, 0).size()));
        return;
    case kAtoi:
        ReturnInt(call, LeadingInteger(TextArg(call, 0)));
        return;
    case kAtof:
        call.result = MacroValue::Real(LeadingReal(TextArg(call, 0)));
        call.hasResult = true;
        return;
    case kSubstr:
        ReturnText(call, Substring(TextArg(call, 0), IntArg(call, 1), IntArg(call, 2)));
        return;
    case kRunMacro:
        m_side.RunMacro(TextArg(call, 0), call);
        return;
    case kAppExit:
        // The stop flag is set before the close is asked for, since RequestClose relies on the run
        // already being marked to stop.
        call.stop = true;
        m_side.RequestClose();
        return;
    default:
        break;
    }

    CTextView* view = m_side.ActiveView();
    // Letters are the document's: Windows-1252 in such a document, else UTF-8.
    const TextEncoding encoding = view ? view->Document().Encoding() : TextEncoding::Utf8;
    switch (call.id) {
    // Both texts are lowered in that encoding and then compared bytewise, so "ABC" and "abc" give
    // 0.
    case kStricmp:
        ReturnInt(call,
                  Sign(LowerText(TextArg(call, 0), encoding).compare(LowerText(TextArg(call, 1), encoding))));
        return;
    case kStrupr:
        ReturnText(call, UpperText(TextArg(call, 0), encoding));
        return;
    case kStrlwr:
        ReturnText(call, LowerText(TextArg(call, 0), encoding));
        return;
    default:
        break;
    }

    if (!view) {
        // No active document: nothing to act on; the answers are empty.
        switch (call.id) {
        case kGetSelText:
        case kGetTitle:
        case kGetPath:
        case kGetLine:
            ReturnText(call, {});
            break;
        case kCursorGoto:
            ReturnInt(call, 0);
            break;
        case kSetLeftMargin:
        case kSetRightMargin:
            ReturnInt(call, 0);
            break;
        // The selection is answered as two records of {1, 1}, the first position in record form.
        case kGetSelection: {
            MacroValue range = MacroValue::EmptyArray(call.memory);
            range.Array()->Resize(2);
            range.Array()->items[0] = PositionRecord({0, 0}, call.memory);
            range.Array()->items[1] = PositionRecord({0, 0}, call.memory);
            call.result = std::move(range);
            call.hasResult = true;
            break;
        }
        default:
            break;
        }
        return;
    }

    CTextDoc& doc = view->Document();
    const LineBuffer& buffer = doc.Buffer();
    switch (call.id) {
    case kGetSelText: {
        const TEXTRANGE selection = view->Selection();
        ReturnText(call, buffer.CopyRange(selection.start, selection.end, kLineEndNone));
        return;
    }
    case kCursorGoto: {
        // Line and column come 1-based and are stored 0-based; INT32_MIN is mapped to -1 directly
        // because subtracting 1 from it would overflow.
        const TEXTPOS wanted{IntArg(call, 0) == INT32_MIN ? -1 : IntArg(call, 0) - 1,
                             IntArg(call, 1) == INT32_MIN ? -1 : IntArg(call, 1) - 1};
        // Out of the text: the nearest place that is in it, answering false.
        TEXTPOS pos{std::max(wanted.line, 0), std::max(wanted.col, 0)};
        view->SetCursor(pos);
        view->EnsureCursorVisible();
        ReturnInt(call, view->Cursor() == wanted && !view->HasSelection() ? 1 : 0);
        return;
    }
    case kFileSaveAs: {
        // A relative name is resolved against the working folder before saving; an empty name
        // saves nothing.
        const std::string path = AbsolutePath(TextArg(call, 0));
        if (path.empty())
            return;
        // The run ends when the text could not be saved: what follows (an AppExit) must not
        // go on as if it had been.
        if (!m_side.SaveAs(doc, path))
            call.error = StrFormat("Couldn't save the document as '%s'", path.c_str());
        return;
    }
    case kSetReadOnly:
        // ViewStateChanged follows each change that the frame shows, so menus, toolbar and status
        // bar catch up.
        m_side.SetReadOnly(doc, Arg(call, 0).IsTrue());
        m_side.ViewStateChanged(*view);
        return;
    case kSelectAll:
        RunCommand(*view, kCmdEditSelectAll);
        return;
    case kSetLeftMargin:
    case kSetRightMargin: {
        const bool left = call.id == kSetLeftMargin;
        const int32_t margin = IntArg(call, 0);
        // A negative margin is only read. A margin of 0 takes the cursor's display column, and n
        // sets display column n - 1, so SetLeftMargin(5) sets column 4.
        if (margin >= 0) {
            const TEXTPOS cursor = view->Cursor();
            const int column = margin == 0 ? view->DisplayColumnOf(cursor.line, cursor.col) : margin - 1;
            if (left)
                SetLeftMargin(*view, column);
            else
                SetRightMargin(*view, column);
            m_side.ViewStateChanged(*view);
        }
        // The answer is the margin after any change.
        ReturnInt(call, left ? LeftMargin(*view) : RightMargin(*view));
        return;
    }
    case kSetOverwriteMode:
        view->SetOverwrite(Arg(call, 0).IsTrue());
        m_side.ViewStateChanged(*view);
        return;
    case kExport: {
        const std::string path = AbsolutePath(TextArg(call, 0));
        // Export's success is not passed back; an empty path exports nothing.
        if (!path.empty())
            m_side.Export(doc, path, TextArg(call, 1));
        return;
    }
    case kSetWordWrap:
        SetWordWrap(*view, Arg(call, 0).IsTrue());
        m_side.ViewStateChanged(*view);
        return;
    case kGetTitle:
        ReturnText(call, doc.Title());
        return;
    case kGetPath:
        ReturnText(call, doc.PathName());
        return;
    case kGetSelection: {
        const TEXTRANGE selection = view->Selection();
        MacroValue range = MacroValue::EmptyArray(call.memory);
        range.Array()->Resize(2);
        // Start and end positions, each as a 1-based {line, col} record.
        range.Array()->items[0] = PositionRecord(selection.start, call.memory);
        range.Array()->items[1] = PositionRecord(selection.end, call.memory);
        call.result = std::move(range);
        call.hasResult = true;
        return;
    }
    case kGetLine: {
        const int32_t line = IntArg(call, 0);
        // The number is used as the buffer's line index directly: 0 up to LineCount() - 1;
        // anything else gives an empty string.
        ReturnText(call, line >= 0 && line < buffer.LineCount() ? std::string(buffer.LineText(line))
                                                                : std::string());
        return;
    }
    default:
        // Other identifiers in the native range answer nothing.
        return;
    }
}

} // namespace korv
