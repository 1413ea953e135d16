/*
 * Keeps the open windows with their Alt numbers and supplies the helpers around them: Window-menu
 * labels, path shortening, choosing which saved views to reopen, and the registry form of a
 * workspace. WorkspaceMgr holds only window/Alt pairs in adding order, and the free functions
 * share no state. Saving and loading must stay in step on sub-key and value names and on the byte
 * layout of PlacementBytes and PlacementFromBytes.
 */
#include "project/WorkspaceMgr.h"

#include "platform/Format.h"
#include "platform/PasswordCipher.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "settings/SettingsKeys.h"

namespace korv {

// Counts up from 1 until WindowOfAlt finds no holder: with windows at 1 and 3, the new one gets 2.
int WorkspaceMgr::AddWindow(uintptr_t window) {
    int alt = 1;
    while (WindowOfAlt(alt))
        ++alt;
    m_windows.emplace_back(window, alt);
    return alt;
}

void WorkspaceMgr::RemoveWindow(uintptr_t window) {
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
        if (it->first == window) {
            m_windows.erase(it);
            return;
        }
    }
}

// Fails when another window holds alt and also when window is not listed; setting a window's own
// current number succeeds.
bool WorkspaceMgr::SetAlt(uintptr_t window, int alt) {
    const uintptr_t holder = WindowOfAlt(alt);
    if (holder && holder != window)
        return false;
    for (auto& entry : m_windows)
        if (entry.first == window) {
            entry.second = alt;
            return true;
        }
    return false;
}

int WorkspaceMgr::Alt(uintptr_t window) const {
    for (const auto& entry : m_windows)
        if (entry.first == window)
            return entry.second;
    return -1;
}

uintptr_t WorkspaceMgr::WindowOfAlt(int alt) const {
    for (const auto& entry : m_windows)
        if (entry.second == alt)
            return entry.first;
    return 0;
}

std::string WindowMenuLabel(const std::string& title, int alt) {
    // alt % 10 shows 10 as 0; for 11 to 20, alt 13 gives "Alt+Shift+3" and 20 gives "Alt+Shift+0".
    if (alt >= 1 && alt <= 10)
        return StrFormat("%s\tAlt+%d", title.c_str(), alt % 10);
    if (alt >= 11 && alt <= 20)
        return StrFormat("%s\tAlt+Shift+%d", title.c_str(), (alt - 10) % 10);
    return title;
}

std::string ShortenPath(const std::string& path, size_t width) {
    if (path.size() <= width)
        return path;
    // The start that is always kept: "/" or "//server".
    size_t startEnd = 0;
    // For "//server/..." the start runs up to the slash after the server name, or to the end when
    // there is none; any other path keeps an empty start, so the result begins with "/...".
    if (path.compare(0, 2, "//") == 0) {
        const size_t slash = path.find('/', 2);
        startEnd = slash == std::string::npos ? path.size() : slash;
    }
    const std::string start = path.substr(0, startEnd);
    const std::string name = FileNamePart(path);
    std::string tail = "/" + name;
    // Four is the length of "/..."; when even the file name with it does not fit, the bare name is
    // returned, even if it is longer than width.
    if (start.size() + 4 + tail.size() > width)
        return name;
    size_t at = path.size() - tail.size();
    // Walks back one slash at a time, prepending whole components while they fit. For
    // "/home/user/projects/src/file.cpp" at width 20: "/src/file.cpp" gives 4+13=17 and fits,
    // "/projects/src/file.cpp" gives 26 and stops, so the answer is "/.../src/file.cpp".
    while (at > startEnd) {
        const size_t previous = path.rfind('/', at - 1);
        if (previous == std::string::npos || previous < startEnd)
            break;
        const std::string longer = path.substr(previous, path.size() - previous);
        if (start.size() + 4 + longer.size() > width)
            break;
        tail = longer;
        at = previous;
    }
    return start + "/..." + tail;
}

std::string FtpViewRemotePath(const CViewContext& view) {
    // For "//host/dir/a.txt" the slash after the host is at 6 and "/dir/a.txt" is returned;
    // "//host" alone, or a path of two characters or fewer, gives "".
    const size_t slash = view.path.size() > 2 ? view.path.find('/', 2) : std::string::npos;
    return slash == std::string::npos ? std::string() : view.path.substr(slash);
}

std::vector<CViewContext> ViewsToReopen(const std::vector<CViewContext>& views, bool reloadFtp,
                                        std::string& report) {
    std::vector<CViewContext> kept;
    std::string missing;
    int count = 0;
    for (const CViewContext& view : views) {
        if (view.IsFtp() && !reloadFtp)
            continue;
        const bool gone =
            view.IsFtp() ? FtpViewRemotePath(view).size() < 2 : !view.path.empty() && !FileExists(view.path);
        if (gone) {
            ++count;
            // Only the first nine missing paths are listed; the tenth adds "(more...)" once and
            // later ones are only counted.
            if (count <= 9)
                missing += view.path + "\n";
            else if (count == 10)
                missing += "\n(more...)";
            continue;
        }
        kept.push_back(view);
    }
    report = count ? StrFormat("Couldn't re-open...\n\n%s", missing.c_str()) : std::string();
    return kept;
}

// Eleven 32-bit fields of 4 bytes make the 44 bytes: the length, flags, showCmd, the two points,
// then the normal rectangle as left, top, right, bottom, each written low byte first.
std::string PlacementBytes(const WindowPlacement& p) {
    const int32_t fields[] = {WindowPlacement::kLength,
                              p.flags,
                              p.showCmd,
                              p.minX,
                              p.minY,
                              p.maxX,
                              p.maxY,
                              p.left,
                              p.top,
                              p.right,
                              p.bottom};
    std::string bytes;
    for (int32_t field : fields)
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>(static_cast<uint32_t>(field) >> (8 * i));
    return bytes;
}

bool PlacementFromBytes(const std::string& bytes, WindowPlacement& p) {
    if (bytes.size() != WindowPlacement::kLength)
        return false;
    int32_t fields[11];
    for (int f = 0; f < 11; ++f) {
        uint32_t value = 0;
        // Bytes are assembled from the highest of the four down, undoing the low-byte-first order
        // of PlacementBytes.
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(4 * f + i)]);
        fields[f] = static_cast<int32_t>(value);
    }
    // Field 0, the stored length, is not used; fields 1 to 10 fill WindowPlacement in its
    // declaration order, which is the order PlacementBytes writes.
    p = {fields[1], fields[2], fields[3], fields[4], fields[5],
         fields[6], fields[7], fields[8], fields[9], fields[10]};
    return true;
}

namespace {
std::string WorkspaceKey(const std::string& name) {
    return std::string(kWorkspacesKey) + "\\" + name;
}

// An FTP window's "Filename" is "//site/path", which means nothing without the site's login:
// the window keeps it in "FTP Host", "FTP User" and "FTP Password" (enciphered as the project
// file's workspace does), so that it comes back over FTP instead of as a missing local file.
bool WriteFtpSite(Registry& store, const std::string& sub, const CViewContext& view) {
    // Each write runs only if the one before succeeded, so one failure leaves the rest unwritten
    // and answers false.
    const PasswordCipher cipher(PasswordCipher::kWorkspaceKey);
    return store.WriteText(RegistryHive::CurrentUser, sub, "FTP Host", view.host) &&
           store.WriteText(RegistryHive::CurrentUser, sub, "FTP User", view.user) &&
           store.WriteText(RegistryHive::CurrentUser, sub, "FTP Password", cipher.EncipherHex(view.password));
}

void ReadFtpSite(Registry& store, const std::string& sub, CViewContext& view) {
    std::string host, user, password;
    // A missing or empty host returns at once, leaving the view untouched and so local.
    if (!store.ReadText(RegistryHive::CurrentUser, sub, "FTP Host", host) || host.empty())
        return;
    store.ReadText(RegistryHive::CurrentUser, sub, "FTP User", user);
    store.ReadText(RegistryHive::CurrentUser, sub, "FTP Password", password);
    view.host = host;
    view.user = user;
    view.password = PasswordCipher(PasswordCipher::kWorkspaceKey).DecipherHex(password);
}
} // namespace

bool SaveWorkspaceToRegistry(Registry& store, const std::string& name, const RegistryWorkspace& workspace) {
    const std::string key = WorkspaceKey(name);
    bool ok = true;
    store.RunInTransaction([&] {
        // The old key is deleted first so that Window sub-keys from a larger earlier save do not
        // linger.
        store.DeleteKey(RegistryHive::CurrentUser, key);
        store.WriteNumber(RegistryHive::CurrentUser, key, "Count",
                          static_cast<uint32_t>(workspace.views.size()));
        store.WriteNumber(RegistryHive::CurrentUser, key, "Maximised", workspace.maximised ? 1 : 0);
        store.WriteNumber(RegistryHive::CurrentUser, key, "Active", static_cast<uint32_t>(workspace.active));
        int index = 0;
        for (const CViewContext& view : workspace.views) {
            if (view.path.empty())
                continue;
            const std::string sub = StrFormat("%s\\Window%d", key.c_str(), index);
            const bool written =
                store.WriteText(RegistryHive::CurrentUser, sub, "Filename", view.path) &&
                store.WriteNumber(RegistryHive::CurrentUser, sub, "Home Line",
                                  static_cast<uint32_t>(view.scrollLine)) &&
                store.WriteNumber(RegistryHive::CurrentUser, sub, "Home Col",
                                  static_cast<uint32_t>(view.scrollCol)) &&
                store.WriteNumber(RegistryHive::CurrentUser, sub, "Line", static_cast<uint32_t>(view.line)) &&
                store.WriteNumber(RegistryHive::CurrentUser, sub, "Col", static_cast<uint32_t>(view.col)) &&
                store.WriteBinary(RegistryHive::CurrentUser, sub, "Placement",
                                  PlacementBytes(view.placement)) &&
                (!view.IsFtp() || WriteFtpSite(store, sub, view));
            // The index advances only after a complete write, so the next window reuses a failed
            // one's number and the sub-keys stay numbered from 0 without gaps; the failure only
            // turns the answer false.
            if (written)
                ++index;
            else
                ok = false;
        }
        return true;
    });
    return ok;
}

bool LoadWorkspaceFromRegistry(Registry& store, const std::string& name, RegistryWorkspace& workspace) {
    const std::string key = WorkspaceKey(name);
    // The workspace is reset first, so a missing "Count" answers false with the defaults: no
    // views, active -1, not maximised.
    workspace = RegistryWorkspace();
    uint32_t count = 0, active = 0, maximised = 0;
    if (!store.ReadNumber(RegistryHive::CurrentUser, key, "Count", count))
        return false;
    workspace.active =
        store.ReadNumber(RegistryHive::CurrentUser, key, "Active", active) ? static_cast<int>(active) : -1;
    workspace.maximised =
        store.ReadNumber(RegistryHive::CurrentUser, key, "Maximised", maximised) && maximised != 0;
    for (uint32_t i = 0; i < count && i < 10000; ++i) {
        const std::string sub = StrFormat("%s\\Window%u", key.c_str(), i);
        CViewContext view;
        uint32_t line, col, homeLine, homeCol, scrollX, scrollY;
        std::string placement;
        // A window lacking any of Filename, Line, Col or a 44-byte Placement is skipped and adds
        // no view.
        if (!store.ReadText(RegistryHive::CurrentUser, sub, "Filename", view.path) ||
            !store.ReadNumber(RegistryHive::CurrentUser, sub, "Line", line) ||
            !store.ReadNumber(RegistryHive::CurrentUser, sub, "Col", col) ||
            !store.ReadBinary(RegistryHive::CurrentUser, sub, "Placement", placement) ||
            !PlacementFromBytes(placement, view.placement))
            continue;
        view.line = static_cast<int>(line);
        view.col = static_cast<int>(col);
        // Home Line and Home Col are used only as a pair; without both, ScrollX and ScrollY are
        // each taken when present, and otherwise scrollX and scrollY keep -1.
        if (store.ReadNumber(RegistryHive::CurrentUser, sub, "Home Line", homeLine) &&
            store.ReadNumber(RegistryHive::CurrentUser, sub, "Home Col", homeCol)) {
            view.scrollLine = static_cast<int>(homeLine);
            view.scrollCol = static_cast<int>(homeCol);
        } else {
            if (store.ReadNumber(RegistryHive::CurrentUser, sub, "ScrollX", scrollX))
                view.scrollX = static_cast<int>(scrollX);
            if (store.ReadNumber(RegistryHive::CurrentUser, sub, "ScrollY", scrollY))
                view.scrollY = static_cast<int>(scrollY);
        }
        ReadFtpSite(store, sub, view);
        workspace.views.push_back(std::move(view));
    }
    return true;
}

} // namespace korv
