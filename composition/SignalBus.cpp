/*
 * Hands out payload numbers and logs what a handler threw.
 */
#include "composition/SignalBus.h"

#include <string>

#include "composition/ErrorText.h"
#include "platform/log.h"

namespace Template::Scripts::Signal::detail {

std::size_t NextPayloadId() {
    static std::atomic<std::size_t> next{0};
    // Numbers run 0, 1, 2 and so on without gaps, since each bus uses them to index its vector of
    // lists.
    return next++;
}

void ReportHandlerError(std::string_view payload, std::size_t handlerIndex, std::exception_ptr error) {
    Platform::Log::Error(Template::Scripts::ErrorText(error) + "\n  at SignalBus.Fire<" + std::string(payload) +
                         "> handler " + std::to_string(handlerIndex));
}

}  // namespace Template::Scripts::Signal::detail
