/*
 * Runs a C-like preprocessor over a macro source as a stream of characters: GetChar and Advance
 * read from a buffer that Fill tops up one logical line at a time. Each logical line comes from
 * the innermost file on the include stack. Its backslash continuations are joined and its comments
 * removed. It is then either a directive (conditional, include, define or undef) or, outside
 * skipped regions, a line whose macros are expanded. A stack of conditional frames, with a count
 * of the inactive ones, decides what is skipped. Each line read is written to an optional listing
 * with the line numbers of all open files, directives raw and other lines expanded.
 */
#include "macro/MacroPreprocessor.h"

#include "macro/ConstantExpression.h"
#include "platform/Format.h"
#include "platform/Paths.h"

#include <algorithm>

namespace korv {

namespace {

// One shared reader of the real files, made on first use, serves preprocessors whose options give
// no `files`.
const DiskMacroFiles& Disk() {
    static const DiskMacroFiles disk;
    return disk;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsIdentifierStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsIdentifierChar(char c) {
    return IsIdentifierStart(c) || IsDigit(c);
}

size_t SkipSpace(const std::string& line, size_t at) {
    while (at < line.size() && IsSpace(line[at]))
        ++at;
    return at;
}

size_t IdentifierEnd(const std::string& line, size_t at) {
    while (at < line.size() && IsIdentifierChar(line[at]))
        ++at;
    return at;
}

// Reading past the end gives '\0', so callers can test a character without a bounds check.
char At(const std::string& line, size_t at) {
    return at < line.size() ? line[at] : '\0';
}

// A message that shows a character with '%c': the end of the line (0) shows as nothing rather
// than as a NUL byte.
std::string WithoutNul(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
}

// __DATE__ and its kin are the same in every locale, as C's are.
std::string TimeText(const std::tm& t, bool weekday, bool date, bool time) {
    // Each selected part is followed by a space. Every caller selects at least one part, so the
    // final character is a space that becomes the closing quote. std::clamp keeps a day or month
    // outside its range from indexing past the tables.
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string text = "\"";
    if (weekday)
        text += StrFormat("%s ", kDays[std::clamp(t.tm_wday, 0, 6)]);
    if (date)
        text += StrFormat("%s %02d ", kMonths[std::clamp(t.tm_mon, 0, 11)], t.tm_mday);
    if (time)
        text += StrFormat("%02d:%02d:%02d ", t.tm_hour, t.tm_min, t.tm_sec);
    if (date)
        text += StrFormat("%d ", t.tm_year + 1900);
    text.back() = '"';
    return text;
}

} // namespace

MacroPreprocessor::MacroPreprocessor(std::string source, MacroErrorSink& errors, std::string listingPath,
                                     Options options)
    : m_source(std::move(source)), m_listingPath(std::move(listingPath)), m_errors(errors),
      m_options(std::move(options)), m_files(m_options.files ? m_options.files : &Disk()),
      m_lastFile(m_source) {
    // A `now` of zero or more in the options fixes the time, so output can be repeated; a negative
    // one uses the clock.
    const std::time_t now = m_options.now >= 0 ? m_options.now : std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    auto fixed = [this](const std::string& name, std::string text) {
        MacroDefinition& definition = m_macros[name];
        definition.name = name;
        definition.replacement = std::move(text);
    };
    fixed("__DATE__", TimeText(local, false, true, false));
    fixed("__TIME__", TimeText(local, false, false, true));
    fixed("__TIMESTAMP__", TimeText(local, true, true, true));
    // __FILE__ and __LINE__ have no replacement text; Dynamic marks them as taking their value
    // from the position.
    m_macros["__FILE__"] = MacroDefinition{"__FILE__", {}, false, {}, MacroDefinition::Dynamic::File};
    m_macros["__LINE__"] = MacroDefinition{"__LINE__", {}, false, {}, MacroDefinition::Dynamic::Line};
}

// The listing is closed only here, so it stays open for the preprocessor's whole life.
MacroPreprocessor::~MacroPreprocessor() {
    if (m_listing)
        std::fclose(m_listing);
}

// --- Characters --------------------------------------------------------------------------------

char MacroPreprocessor::GetChar() {
    // Fill pulls the next line when the buffer is used up; past the end of all input this gives
    // '\0'.
    return Fill() ? m_text[m_pos] : '\0';
}

void MacroPreprocessor::Advance() {
    if (Fill())
        ++m_pos;
}

// Only one step back is kept across a refill, since Fill keeps just the last character of the old
// text.
void MacroPreprocessor::StepBack() {
    if (m_pos > 0)
        --m_pos;
}

bool MacroPreprocessor::AtEnd() {
    return !Fill();
}

const std::string& MacroPreprocessor::CurrentFile() const {
    return m_includes.empty() ? m_lastFile : m_includes.back().path;
}

int MacroPreprocessor::CurrentLine() const {
    return m_includes.empty() ? m_lastLine : m_includes.back().line;
}

// A character at or after m_lineStart is on the newest line. Before it lies the kept last
// character of the previous line, with that line's file and number. Past the buffer, the reading
// position is used.
const std::string& MacroPreprocessor::CharFile() const {
    if (m_pos >= m_text.size())
        return CurrentFile();
    return m_pos >= m_lineStart ? m_lineFile : m_prevFile;
}

int MacroPreprocessor::CharLine() const {
    if (m_pos >= m_text.size())
        return CurrentLine();
    return m_pos >= m_lineStart ? m_lineLine : m_prevLine;
}

void MacroPreprocessor::ReportError(int number, const std::string& text) {
    m_errors.Error(CurrentFile(), CurrentLine(), number, text);
}

// Example: with buffer "ab\n", m_pos 3 and a new line "cd", the buffer becomes "\ncd\n", with
// m_pos 1 and m_lineStart 1.
bool MacroPreprocessor::Fill() {
    if (m_pos < m_text.size())
        return true;
    // The first call opens the listing and the source; a failure there ends the input at once.
    if (!m_started) {
        m_started = true;
        if (!Start())
            m_exhausted = true;
    }
    std::string out, file;
    int line = 0;
    while (!m_exhausted && m_pos >= m_text.size()) {
        if (!ReadLogicalLine(out, file, line)) {
            m_exhausted = true;
            break;
        }
        // Keep the last character of the old text, so that one step back still works.
        if (!m_text.empty()) {
            m_text.erase(0, m_text.size() - 1);
            m_pos = 1;
            m_prevFile = std::move(m_lineFile);
            m_prevLine = m_lineLine;
        } else {
            m_pos = 0;
        }
        m_lineStart = m_text.size();
        m_text += out;
        // Each logical line ends in '\n' in the buffer, whatever line ending the file had.
        m_text += '\n';
        m_lineFile = std::move(file);
        m_lineLine = line;
    }
    return m_pos < m_text.size();
}

// --- Files and lines ---------------------------------------------------------------------------

bool MacroPreprocessor::Start() {
    // "w" truncates an old listing; the "e" flag of glibc sets close-on-exec on the file.
    if (!m_listingPath.empty()) {
        m_listing = std::fopen(m_listingPath.c_str(), "we");
        if (!m_listing) {
            ReportError(2000, StrFormat("Couldn't open output file '%s'", m_listingPath.c_str()));
            return false;
        }
    }
    IncludeFrame frame;
    frame.path = m_source;
    std::string error;
    if (!OpenInto(m_source, frame.content, error)) {
        ReportError(1000, StrFormat("Cannot open file '%s': '%s'", m_source.c_str(), error.c_str()));
        return false;
    }
    m_includes.push_back(std::move(frame));
    // The comment and quote state start clear for the source.
    m_inComment = false;
    m_quote = 0;
    return true;
}

bool MacroPreprocessor::OpenInto(const std::string& path, std::string& content, std::string& error) {
    return m_files->Read(path, content, error);
}

// The closed file's name and count stay as the current position once the stack is empty, so later
// errors point at its last line. m_listedDepth 0 rebuilds the listing prefix.
void MacroPreprocessor::PopInclude() {
    m_lastFile = std::move(m_includes.back().path);
    m_lastLine = m_includes.back().line;
    m_includes.pop_back();
    m_listedDepth = 0;
}

// False only at the end of the content. A last line without '\n' is still returned, and offset
// then moves one past the end, which the test above treats as the end.
bool MacroPreprocessor::ReadPhysicalLine(IncludeFrame& frame, std::string& line) {
    if (frame.offset >= frame.content.size())
        return false;
    size_t end = frame.content.find('\n', frame.offset);
    if (end == std::string::npos)
        end = frame.content.size();
    size_t length = end - frame.offset;
    // Files written on Windows end their lines in CR LF; the CR is not part of the line.
    if (length > 0 && frame.content[frame.offset + length - 1] == '\r')
        --length;
    line.assign(frame.content, frame.offset, length);
    frame.offset = end + 1;
    return true;
}

// Lines that produce nothing, such as directives and skipped lines, are consumed and the loop
// reads on. An exhausted file is popped, and its includer continues where it stopped.
bool MacroPreprocessor::ReadLogicalLine(std::string& out, std::string& file, int& line) {
    std::string raw, next;
    while (!m_includes.empty()) {
        const size_t depth = m_includes.size() - 1;
        if (!ReadPhysicalLine(m_includes[depth], raw)) {
            PopInclude();
            continue;
        }
        int continued = 0;
        // A trailing backslash joins the next physical line without the backslash or the newline.
        // Example: "a\" then "b" gives "ab" with continued 1. At end of file the text joined so
        // far is used.
        while (!raw.empty() && raw.back() == '\\') {
            raw.pop_back();
            if (!ReadPhysicalLine(m_includes[depth], next))
                break;
            raw += next;
            ++continued;
        }
        // While the line is processed it is at the number of its first physical line; then the
        // file's count catches up with the continuation lines.
        const int number = ++m_includes[depth].line;
        file = m_includes[depth].path;
        const bool produced = ProcessLine(raw, out);
        // An #include pushes a frame during ProcessLine, so the index `depth`, not back(), still
        // names this file here.
        m_includes[depth].line += continued;
        if (produced) {
            line = number;
            return true;
        }
    }
    return false;
}

// --- Processing one logical line ---------------------------------------------------------------

bool MacroPreprocessor::ProcessLine(const std::string& raw, std::string& out) {
    // True only when an expanded line is put in `out`. Directives are listed raw, comments
    // included, before they run, so an #include line is listed ahead of the lines it brings in.
    std::string line = raw;
    RemoveComments(line);
    const size_t first = SkipSpace(line, 0);
    if (first < line.size() && line[first] == '#') {
        // A literal left open by a directive or a skipped line is not carried to the next line.
        m_quote = 0;
        WriteListing(raw);
        Directive(line, first + 1);
        return false;
    }
    if (Skipping()) {
        m_quote = 0;
        return false;
    }
    // A line that Expand refuses is neither listed nor returned.
    if (!Expand(line, out))
        return false;
    WriteListing(out);
    return true;
}

// m_inComment and m_quote carry over between lines, so a block comment can span lines. A literal
// left open at the end of an ordinary line stays open into the next.
void MacroPreprocessor::RemoveComments(std::string& line) {
    std::string out;
    out.reserve(line.size());
    const size_t n = line.size();
    size_t i = 0;
    while (i < n) {
        const char c = line[i];
        const char next = i + 1 < n ? line[i + 1] : '\0';
        if (m_inComment) {
            if (c == '*' && next == '/') {
                m_inComment = false;
                out += ' ';
                i += 2;
            } else {
                ++i;
            }
            continue;
        }
        if (m_quote != 0) {
            out += c;
            ++i;
            if (c == '\\' && i < n) {
                out += line[i++]; // an escaped quote or backslash does not end the literal
            } else if (c == m_quote) {
                m_quote = 0;
            }
            continue;
        }
        // A line comment drops the rest of the line, but only outside literals and block comments.
        if (c == '/' && next == '/')
            break;
        if (c == '/' && next == '*') {
            m_inComment = true;
            i += 2;
            continue;
        }
        // The opening quote is copied and starts a literal that ends at the same kind of quote.
        if (c == '"' || c == '\'')
            m_quote = c;
        out += c;
        ++i;
    }
    line = std::move(out);
}

void MacroPreprocessor::WriteListing(const std::string& line) {
    if (!m_listing || m_includes.empty())
        return;
    // Only the innermost file moves while it is read: the numbers of the files around it are
    // made again only when a file is opened or closed.
    if (m_listedDepth == 0) {
        m_listedOuter.clear();
        for (size_t i = m_includes.size() - 1; i-- > 0;)
            m_listedOuter += StrFormat("%5d: ", m_includes[i].line);
        m_listedDepth = m_includes.size();
    }
    std::fprintf(m_listing, "%5d: ", m_includes.back().line);
    std::fwrite(m_listedOuter.data(), 1, m_listedOuter.size(), m_listing);
    std::fwrite(line.data(), 1, line.size(), m_listing);
    std::fputc('\n', m_listing);
}

// --- Directives --------------------------------------------------------------------------------

void MacroPreprocessor::Directive(const std::string& line, size_t at) {
    // Conditionals are handled even while skipping, so their nesting stays matched; the other
    // directives are ignored there. A lone '#' gives an empty word, which is reported as
    // unrecognised outside skipped regions.
    at = SkipSpace(line, at);
    size_t end = at;
    while (end < line.size() && !IsSpace(line[end]))
        ++end;
    const std::string word = line.substr(at, end - at);
    if (word == "if")
        return If(line, end);
    if (word == "ifdef")
        return IfDefined(line, end, true);
    if (word == "ifndef")
        return IfDefined(line, end, false);
    if (word == "elif")
        return Elif(line, end);
    if (word == "else")
        return Else(line, end);
    if (word == "endif")
        return Endif();
    if (Skipping())
        return;
    if (word == "include")
        return Include(line, end);
    if (word == "define")
        return Define(line, end);
    if (word == "undef")
        return Undefine(line, end);
    ReportError(2112, StrFormat("Unrecognised directive: '%s'", word.c_str()));
}

void MacroPreprocessor::Include(const std::string& line, size_t at) {
    at = SkipSpace(line, at);
    const char open = At(line, at);
    if (open != '"' && open != '<') {
        ReportError(2101, WithoutNul(StrFormat("#include expected a filename, but found '%c'", open)));
        return;
    }
    // The name ends at the first '"' or '>' after the opening character, whichever of them comes
    // first.
    const size_t close = line.find_first_of("\">", at + 1);
    if (close == std::string::npos) {
        ReportError(2100, "newline in constant");
        return;
    }
    const std::string path = ResolveInclude(line.substr(at + 1, close - at - 1));
    // Each include that passes the depth check counts toward kMaxIncludedFiles, even one that then
    // fails to open.
    IncludeFrame frame;
    frame.path = path;
    std::string error;
    // A file that includes itself twice would otherwise be read 2^depth times.
    if (m_includes.size() >= static_cast<size_t>(kMaxIncludeDepth)) {
        error = StrFormat("Include files nested more than %d deep", kMaxIncludeDepth);
    } else if (++m_includedFiles > kMaxIncludedFiles) {
        error = StrFormat("More than %d include files in one macro", kMaxIncludedFiles);
    } else if (OpenInto(path, frame.content, error)) {
        // The new frame becomes innermost, so the next ReadLogicalLine reads from it;
        // m_listedDepth 0 rebuilds the listing prefix.
        m_includes.push_back(std::move(frame));
        m_listedDepth = 0;
        return;
    }
    ReportError(1000, StrFormat("Cannot open include file '%s': '%s'", path.c_str(), error.c_str()));
}

std::string MacroPreprocessor::ResolveInclude(const std::string& name) const {
    if (name.empty() || IsAbsolutePath(name))
        return name;
    // A relative name is tried beside the file being read, then in the macro folder. If neither
    // exists, the name is returned as given for OpenInto to try.
    const std::string besideIncluder = JoinPath(FolderPart(CurrentFile()), name);
    if (m_files->Exists(besideIncluder))
        return besideIncluder;
    if (!m_options.macroFolder.empty()) {
        const std::string inMacroFolder = JoinPath(m_options.macroFolder, name);
        if (m_files->Exists(inMacroFolder))
            return inMacroFolder;
    }
    return name;
}

// Example: "#define MAX(a, b) ((a)>(b)?(a):(b))" gives name MAX, parameters a and b, and text
// "((a)>(b)?(a):(b))". A list starts only when '(' follows the name directly: "#define X (1)"
// defines X with text "(1)".
void MacroPreprocessor::Define(const std::string& line, size_t at) {
    at = SkipSpace(line, at);
    if (!IsIdentifierStart(At(line, at))) {
        ReportError(2109, WithoutNul(StrFormat("Unexpected character '%c' in macro", At(line, at))));
        return;
    }
    const size_t nameEnd = IdentifierEnd(line, at);
    MacroDefinition definition;
    definition.name = line.substr(at, nameEnd - at);
    at = nameEnd;
    if (At(line, at) == '(') {
        definition.hasParameters = true;
        at = SkipSpace(line, at + 1);
        bool closed = false;
        if (At(line, at) == ')') { // an empty list: the macro takes "()"
            ++at;
            closed = true;
        }
        while (!closed) {
            at = SkipSpace(line, at);
            if (at >= line.size())
                break;
            if (!IsIdentifierStart(line[at])) {
                ReportError(
                    2103, WithoutNul(StrFormat("Unexpected '%c' in macro formal parameter list", line[at])));
                return;
            }
            const size_t end = IdentifierEnd(line, at);
            std::string parameter = line.substr(at, end - at);
            if (std::find(definition.parameters.begin(), definition.parameters.end(), parameter) !=
                definition.parameters.end()) {
                ReportError(2102, StrFormat("Reuse of macro formal parameter '%s'", parameter.c_str()));
                return;
            }
            definition.parameters.push_back(std::move(parameter));
            at = SkipSpace(line, end);
            if (at >= line.size())
                break;
            if (line[at] == ')') {
                ++at;
                closed = true;
            } else if (line[at] == ',') {
                ++at;
            } else {
                ReportError(2104, WithoutNul(StrFormat("Unexpected '%c' when expecting ','", line[at])));
                return;
            }
        }
        // A list cut off by the end of the line is reported, yet the macro is still defined with
        // the parameters read so far and no replacement.
        if (!closed) {
            ReportError(2101, StrFormat("#define expected ')' to close the formal parameters of '%s'",
                                        definition.name.c_str()));
            m_macros[definition.name] = std::move(definition);
            return;
        }
    }
    // A character stuck to the name or list is reported, but the definition is kept, with text
    // from that character on: "#define A+1" gives A the text "+1".
    if (at < line.size() && !IsSpace(line[at]))
        ReportError(2105, WithoutNul(StrFormat("Unexpected '%c' in macro definition", line[at])));
    at = SkipSpace(line, at);
    definition.replacement = line.substr(at);
    // A redefinition replaces the old one without a message.
    m_macros[definition.name] = std::move(definition);
}

void MacroPreprocessor::Undefine(const std::string& line, size_t at) {
    at = SkipSpace(line, at);
    if (!IsIdentifierStart(At(line, at))) {
        ReportError(2109, WithoutNul(StrFormat("Unexpected character '%c' in macro", At(line, at))));
        return;
    }
    // Undefining a name that is not defined does nothing.
    m_macros.erase(line.substr(at, IdentifierEnd(line, at) - at));
}

// m_inactive counts the frames that are not active. PushConditional, SetActive and Endif keep it
// equal to that count.
void MacroPreprocessor::PushConditional(bool active, bool taken) {
    m_conditions.push_back({active, taken, false});
    if (!active)
        ++m_inactive;
}

void MacroPreprocessor::SetActive(ConditionalFrame& frame, bool active) {
    if (frame.active != active)
        m_inactive += active ? -1 : 1;
    frame.active = active;
}

// The operand is macro-expanded first, so defined names stand for their text in #if and #elif.
bool MacroPreprocessor::Evaluate(const std::string& operand, int32_t& value) {
    std::string expanded;
    if (!Expand(operand, expanded))
        return false;
    switch (EvaluateConstantExpression(expanded, value)) {
    case ConstantExpressionResult::Ok:
        return true;
    case ConstantExpressionResult::DivideByZero:
        ReportError(2116, "divide or mod by zero");
        return false;
    case ConstantExpressionResult::TrailingTokens:
        ReportError(2115, "Unexpected tokens following preprocessor directive - expected a newline");
        return false;
    case ConstantExpressionResult::Invalid:
        break;
    }
    ReportError(2114, "Invalid constant int expression");
    return false;
}

// A conditional inside a skipped region is not evaluated: none of its branches can be compiled.
// One whose expression has an error compiles none of its branches either, but is still pushed,
// so that its #else and #endif keep matching it.
void MacroPreprocessor::If(const std::string& line, size_t at) {
    int32_t value = 0;
    if (Skipping() || !Evaluate(line.substr(at), value))
        PushConditional(false, true);
    else
        PushConditional(value != 0, false);
}

// `wanted` is true for #ifdef and false for #ifndef. Pushing with taken true on the skip and error
// paths keeps every later branch of that conditional closed.
void MacroPreprocessor::IfDefined(const std::string& line, size_t at, bool wanted) {
    if (Skipping()) {
        PushConditional(false, true);
        return;
    }
    at = SkipSpace(line, at);
    if (!IsIdentifierStart(At(line, at))) {
        ReportError(2118, "#if[n]def expected an identifier");
        PushConditional(false, true);
        return;
    }
    const size_t end = IdentifierEnd(line, at);
    const bool defined = IsDefined(line.substr(at, end - at));
    if (SkipSpace(line, end) < line.size())
        ReportError(2117, "Unexpected token(s) after preprocessor directive");
    PushConditional(defined == wanted, false);
}

// `taken` means a branch was already compiled or none may be. An active frame reaching #elif marks
// itself taken and turns off, and only a frame with nothing taken evaluates. Example: #if 0, #elif
// 1, #elif 1 compiles only the first #elif's lines.
void MacroPreprocessor::Elif(const std::string& line, size_t at) {
    if (m_conditions.empty() || m_conditions.back().inElse) {
        ReportError(2110, "Unexpected #elif directive found (no matching #if found)\n");
        return;
    }
    ConditionalFrame& frame = m_conditions.back();
    if (frame.taken) {
        SetActive(frame, false);
    } else if (frame.active) {
        frame.taken = true;
        SetActive(frame, false);
    } else {
        int32_t value = 0;
        if (Evaluate(line.substr(at), value))
            SetActive(frame, value != 0);
        else
            frame.taken = true;
    }
}

// The same choice as #elif without an expression. inElse makes any later #elif or #else on this
// frame an error.
void MacroPreprocessor::Else(const std::string& line, size_t at) {
    if (m_conditions.empty() || m_conditions.back().inElse) {
        ReportError(2111, "Unexpected #else directive found (no matching #if found)");
        return;
    }
    if (SkipSpace(line, at) < line.size())
        ReportError(2115, "Unexpected tokens following preprocessor directive - expected a newline");
    ConditionalFrame& frame = m_conditions.back();
    if (frame.taken) {
        SetActive(frame, false);
    } else if (frame.active) {
        frame.taken = true;
        SetActive(frame, false);
    } else {
        SetActive(frame, true);
    }
    frame.inElse = true;
}

// An #endif with no open conditional is ignored without a message.
void MacroPreprocessor::Endif() {
    if (m_conditions.empty())
        return;
    if (!m_conditions.back().active)
        --m_inactive;
    m_conditions.pop_back();
}

} // namespace korv
