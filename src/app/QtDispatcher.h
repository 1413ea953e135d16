// Posts to the main thread through Qt's event loop (a queued invocation on the application
// object), so that workers and deferred requests run after the current event.
#pragma once

#include "platform/Dispatcher.h"

namespace korv {

class QtDispatcher : public Dispatcher {
public:
    void Post(std::function<void()> work) override;
};

} // namespace korv
