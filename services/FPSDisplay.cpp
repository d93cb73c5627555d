#include "services/FPSDisplay.h"

#include <cmath>
#include <cstdio>

#include "platform/gui.h"
#include "platform/input.h"
#include "platform/time.h"
#include "services/BrimloPublishingConfig.h"

namespace Template::Scripts::Utils {

void FPSDisplay::Start() {
    // A missing configuration has been reported by the loader; the overlay
    // stays off then rather than show in a build that never asked for it.
    auto config = Configs::BrimloPublishingConfig::Get();
    if (!config || !config->ShowFPS) SetEnabled(false);
}

void FPSDisplay::Update() { deltaTime += (Platform::Time::UnscaledDeltaTime() - deltaTime) * 0.1f; }

void FPSDisplay::LateUpdate() { OnGUI(); }

void FPSDisplay::OnGUI() {
    int w = Platform::Input::ScreenWidth();
    int h = Platform::Input::ScreenHeight();
    int size = h * 2 / 100;

    // The top strip of the screen (screen rectangles count from the bottom).
    Platform::ScreenRect rect{{0.0f, static_cast<float>(h - size)}, {static_cast<float>(w), static_cast<float>(h)}};
    Platform::Gui::LabelStyle style;
    style.alignment = Platform::Gui::Alignment::UpperLeft;
    style.fontSize = size;
    style.textColor = {0.0f, 0.0f, 0.5f, 1.0f};

    // Rounded half away from zero first, as the figures are meant to read.
    double msec = std::round(static_cast<double>(deltaTime) * 1000.0 * 10.0) / 10.0;
    double fps = std::round(1.0 / static_cast<double>(deltaTime));
    char text[64];
    int n = std::snprintf(text, sizeof text, "%.1f ms (%.0f fps)", msec, fps);
    if (n < 0) return;
    std::size_t length = static_cast<std::size_t>(n) < sizeof text ? static_cast<std::size_t>(n) : sizeof text - 1;
    Platform::Gui::Label(rect, std::string_view(text, length), style);
}

}  // namespace Template::Scripts::Utils
