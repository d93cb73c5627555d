/*
 * Browser events become calls on the game's session here. The page's listeners pick out one finger
 * or the left mouse button, scale its position and pass it with the session's address to the
 * exported functions at the end, which make the typed calls. Which finger is followed and whether
 * the mouse is down live in the listeners' closure, so presses, moves and releases are paired
 * before they reach C++. Key numbers and pointer kinds are plain integers that both sides must
 * list in the same order.
 */
#include "backends/web/web_input.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

namespace WebBackend {
namespace {

// The numbers the page's key listener sends, in Platform::Key order.
constexpr Platform::Key kKeys[] = {Platform::Key::W,     Platform::Key::A,     Platform::Key::S,
                                   Platform::Key::D,     Platform::Key::Space, Platform::Key::Escape,
                                   Platform::Key::Enter, Platform::Key::Left,  Platform::Key::Right,
                                   Platform::Key::Up,    Platform::Key::Down};

}  // namespace

// The listeners. Positions: CSS pixels from the canvas's top-left scaled to
// its drawing buffer. Codes: the index in kKeys above. session: the
// Engine::Session the exported functions below are handed back.
// clang-format off
EM_JS(void, tp_web_install_input, (const char* selector, void* session), {
    var canvas = document.querySelector(UTF8ToString(selector));
    if (!canvas) { console.error(Module["tpName"] + ": no canvas " + UTF8ToString(selector)); return; }
    var send = function(kind, clientX, clientY) {
        // Measured at every event, since the layout and the drawing buffer can change between two.
        // With the canvas's left edge at 10, 400 CSS pixels wide and a buffer of 800, a clientX of
        // 110 gives (110 - 10) * 800 / 400 = 200. A canvas without width or height uses a scale of
        // 1 instead of dividing by zero.
        var r = canvas.getBoundingClientRect();
        var w = canvas.width, h = canvas.height;
        var x = (clientX - r.left) * (r.width > 0 ? w / r.width : 1);
        var y = (clientY - r.top) * (r.height > 0 ? h / r.height : 1);
        Module["_tp_web_pointer"](session, kind, x, y);
    };
    var DOWN = 0, MOVE = 1, UP = 2;
    var touchId = null, lastTouch = -1e9, mouseDown = false, lastX = 0, lastY = 0;
    var find = function(list) {
        for (var i = 0; i < list.length; ++i) if (list[i].identifier === touchId) return list[i];
        return null;
    };
    var opts = {passive: false};
    canvas.addEventListener("touchstart", function(e) {
        e.preventDefault();
        lastTouch = performance.now();
        // The time is noted before this test, so an ignored second finger also holds off mouse
        // events. The test is against null because 0 is a valid touch identifier.
        if (touchId !== null) return;
        var t = e.changedTouches[0];
        touchId = t.identifier;
        lastX = t.clientX; lastY = t.clientY;
        send(DOWN, t.clientX, t.clientY);
    }, opts);
    canvas.addEventListener("touchmove", function(e) {
        e.preventDefault();
        lastTouch = performance.now();
        var t = find(e.changedTouches);
        if (!t) return;
        lastX = t.clientX; lastY = t.clientY;
        send(MOVE, t.clientX, t.clientY);
    }, opts);
    var touchEnd = function(e) {
        e.preventDefault();
        lastTouch = performance.now();
        var t = find(e.changedTouches);
        // Another finger lifting ends nothing. After leave() has set touchId to null no identifier
        // matches, so the old finger's late end sends no UP.
        if (!t) return;
        touchId = null;
        send(UP, t.clientX, t.clientY);
    };
    canvas.addEventListener("touchend", touchEnd, opts);
    canvas.addEventListener("touchcancel", touchEnd, opts);

    var fromTouch = function() { return performance.now() - lastTouch < 1000; };
    canvas.addEventListener("mousedown", function(e) {
        if (e.button !== 0 || fromTouch()) return;
        e.preventDefault();
        mouseDown = true;
        lastX = e.clientX; lastY = e.clientY;
        send(DOWN, e.clientX, e.clientY);
    });
    window.addEventListener("mousemove", function(e) {
        // Listening on the window lets a drag go on outside the canvas, where positions can be
        // negative or exceed the buffer. Moves are sent with no button held too.
        if (fromTouch()) return;
        lastX = e.clientX; lastY = e.clientY;
        send(MOVE, e.clientX, e.clientY);
    });
    window.addEventListener("mouseup", function(e) {
        // Only a press that began on the canvas is released. Recent touches are not checked here,
        // so a touch during a mouse press cannot swallow its UP.
        if (e.button !== 0 || !mouseDown) return;
        mouseDown = false;
        send(UP, e.clientX, e.clientY);
    });
    canvas.addEventListener("contextmenu", function(e) { e.preventDefault(); });

    var codes = ["KeyW", "KeyA", "KeyS", "KeyD", "Space", "Escape", "Enter", "ArrowLeft", "ArrowRight", "ArrowUp",
                 "ArrowDown"];
    var held = {};
    var key = function(down, e) {
        var code = e.code === "NumpadEnter" ? "Enter" : e.code;
        var i = codes.indexOf(code);
        if (i < 0 || e.ctrlKey || e.metaKey || e.altKey) return;
        e.preventDefault();
        // Repeats are dropped only after preventDefault, or holding Space or an arrow would still
        // scroll the page.
        if (e.repeat) return;
        if (down) held[i] = true; else delete held[i];
        // The index in codes must match kKeys: ArrowLeft is 7 in both.
        Module["_tp_web_key"](session, down ? 1 : 0, i);
    };
    window.addEventListener("keydown", function(e) { key(true, e); });
    window.addEventListener("keyup", function(e) { key(false, e); });
    // Leaving the page (another tab, an alert, the app switcher) takes the
    // finger and the keys with it: the session releases them and pauses.
    var leave = function() {
        // Switching tabs can fire both blur and visibilitychange, so the session may be told
        // twice.
        touchId = null; mouseDown = false;
        held = {};
        Module["_tp_web_presence"](session, 0);
    };
    var back = function() {
        if (!document.hidden && document.hasFocus()) Module["_tp_web_presence"](session, 1);
    };
    // A page that never had focus (an embedding frame, a kiosk) plays: only
    // focus once had and lost is the player leaving.
    var hadFocus = document.hasFocus();
    window.addEventListener("blur", function() { if (hadFocus) leave(); });
    window.addEventListener("focus", function() { hadFocus = true; back(); });
    document.addEventListener("visibilitychange", function() { if (document.hidden) leave(); else back(); });
});
// clang-format on

Platform::Key KeyOfCode(int code) {
    // With eleven keys, 0 to 10 are valid; -1 or 11 gives None.
    if (code < 0 || code >= static_cast<int>(sizeof kKeys / sizeof kKeys[0])) return Platform::Key::None;
    return kKeys[code];
}

// The listeners keep the session's address, while the selector is read only during this call.
void InstallInput(const char* canvasSelector, Engine::Session& session) {
    tp_web_install_input(canvasSelector, &session);
}

}  // namespace WebBackend

extern "C" {

// The cases follow DOWN, MOVE and UP in the listeners; another kind is ignored.
EMSCRIPTEN_KEEPALIVE void tp_web_pointer(void* arg, int kind, double x, double y) {
    if (!arg) return;
    auto& session = *static_cast<Engine::Session*>(arg);
    auto fx = static_cast<float>(x), fy = static_cast<float>(y);
    switch (kind) {
        case 0: session.PointerDown(fx, fy); break;
        case 1: session.PointerMove(fx, fy); break;
        case 2: session.PointerUp(fx, fy); break;
        default: break;
    }
}

EMSCRIPTEN_KEEPALIVE void tp_web_key(void* arg, int down, int code) {
    if (arg) static_cast<Engine::Session*>(arg)->Key(WebBackend::KeyOfCode(code), down != 0);
}

EMSCRIPTEN_KEEPALIVE void tp_web_presence(void* arg, int here) {
    if (!arg) return;
    auto& session = *static_cast<Engine::Session*>(arg);
    if (here)
        session.Return();
    else
        session.Leave();
}
}
