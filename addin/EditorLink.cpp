#include "EditorLink.h"

#include <climits>
#include <dbus/dbus.h>

namespace vskorv {
namespace {

// The editor's identity on the bus; fixed, like a ProgID.
constexpr const char* kBusName = "Korvanel.Application";
constexpr const char* kObjectPath = "/Korvanel/Application";
constexpr const char* kInterface = "Korvanel.IKorvanel";
// A started editor may take a while to take its name.
constexpr int kCallTimeoutMs = 60000;

// One call, waiting for its answer; false with the bus's error text.
bool Call(DBusConnection* bus, DBusMessage* call, std::string* error) {
    DBusError failure;
    dbus_error_init(&failure);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, kCallTimeoutMs, &failure);
    if (!reply) {
        *error = failure.message ? failure.message : "no answer from the editor";
        dbus_error_free(&failure);
        return false;
    }
    dbus_message_unref(reply);
    return true;
}

} // namespace

bool SendToEditor(const std::string& path, long line, std::string* error) {
    // The bus carries UTF-8 only; a name that is not cannot be sent as it is.
    if (!dbus_validate_utf8(path.c_str(), nullptr) || path.find('\0') != std::string::npos) {
        *error = "the file name is not UTF-8";
        return false;
    }
    DBusError failure;
    dbus_error_init(&failure);
    // A connection of our own, closed after the calls: the host's process is not ours to end
    // when the bus goes away.
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &failure);
    if (!bus) {
        *error = failure.message ? failure.message : "no session bus";
        dbus_error_free(&failure);
        return false;
    }
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    bool opened = false;
    DBusMessage* show = dbus_message_new_method_call(kBusName, kObjectPath, kInterface, "ShowWindow");
    DBusMessage* open = dbus_message_new_method_call(kBusName, kObjectPath, kInterface, "OpenDocument");
    const char* name = path.c_str();
    const dbus_int32_t number = static_cast<dbus_int32_t>(line < 1 ? 1 : line > INT_MAX ? INT_MAX : line);
    if (!show || !open ||
        !dbus_message_append_args(open, DBUS_TYPE_STRING, &name, DBUS_TYPE_INT32, &number,
                                  DBUS_TYPE_INVALID)) {
        *error = "out of memory";
    } else {
        // The bus starts the editor on the first call when none serves the name.
        std::string ignored;
        Call(bus, show, &ignored);
        opened = Call(bus, open, error);
    }
    if (show)
        dbus_message_unref(show);
    if (open)
        dbus_message_unref(open);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return opened;
}

} // namespace vskorv
