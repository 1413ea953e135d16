// The Qt test programs' set-up: one QApplication for the whole program (off screen), and the
// settings store, the runtime folder and the data folder in a scratch folder, with no session
// bus unless a test starts its own, so that no test touches the user's settings, automation
// registration or a running editor.
#pragma once

#include "platform/RegistryTestSupport.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace korv::test {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("KORVANEL_REGISTRY", Scratch().File("registry.db").c_str(), 1);
        setenv("KORVANEL_RUNTIME_DIR", Scratch().File("run").c_str(), 1);
        setenv("XDG_DATA_HOME", Scratch().File("data").c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + Scratch().File("no-session-bus")).c_str(), 1);
        unsetenv("KORVANEL_KEYS");
        static int argc = 1;
        static char name[] = "korvanel-tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

    static ScratchFolder& Scratch() {
        static ScratchFolder folder;
        return folder;
    }

private:
    std::unique_ptr<QApplication> m_app;
};

// The editor program built beside the tests.
inline std::string EditorProgram() {
    return std::string(KORV_BINARY_DIR) + "/korvanel";
}

// The windowed editor that `korvanel` hands a start to (in the same process): what a crash
// report names as the program.
inline std::string WindowedEditorProgram() {
    return std::string(KORV_BINARY_DIR) + "/korvanel-editor";
}

} // namespace korv::test
