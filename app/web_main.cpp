// The browser's entry point: the game's bundle of kinds and the content the
// page preloads, handed to the web host.
#include "app/registration.h"
#include "app/run_result.h"
#include "backends/web/web_host.h"

int main() {
    Engine::StartOptions options;
    options.contentDir = "/content";
    options.registerKinds = RegisterAllKinds;
    options.runResult = GameRunResult;
    return WebBackend::Run(options);
}
