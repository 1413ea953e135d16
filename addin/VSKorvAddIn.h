// The add-in VSKorv: while the integration is enabled, every document the IDE opens or creates
// is opened in Korvanel at the same line (and closed in the IDE unless "Open in DevStudio as
// well" is set); its commands enable, disable or toggle the integration, send the active
// document on demand and show the settings. The settings live in memory only.
#pragma once

#include "DevHost.h"

#include <memory>

namespace vskorv {

class AddIn : public devhost::IAddIn, public devhost::ICommands {
public:
    AddIn();
    ~AddIn() override;

    bool OnConnection(devhost::IApplication* application, bool firstTime, long cookie,
                      bool& connected) override;
    void OnDisconnection(bool lastTime) override;
    bool Invoke(const std::string& method) override;

    // The commands.
    void VSKorvDialog();
    void VSKorvEnable() { m_enabled = true; }
    void VSKorvDisable() { m_enabled = false; }
    void VSKorvToggle() { m_enabled = !m_enabled; }
    void VSKorvOpenDocument();

    // The document-opened and new-document events.
    void OnDocumentOpened(devhost::IDocument* document);

    bool Enabled() const { return m_enabled; }

private:
    class Sinks;
    // Sends the document to the editor; true when the editor took it.
    bool SendDocument(devhost::IDocument& document);

    // The settings dialog's "Start ..." choices.
    enum StartChoice { kStartEnabled = 0, kStartDisabled = 1, kSameAsLastTime = 2 };

    devhost::IApplication* m_application = nullptr;
    long m_cookie = 0;
    std::unique_ptr<Sinks> m_sinks;
    bool m_enabled = false;
    bool m_alsoOpenInDevStudio = false;
    bool m_enableOnStartup = false;
    int m_startChoice = kSameAsLastTime;
};

} // namespace vskorv
