#include "backends/web/web_input.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

namespace WebBackend {
namespace {

// The numbers the page's key listener sends, in Platform::Key order.
constexpr Platform::Key kKeys[] = {Platform::Key::W,      Platform::Key::A,     Platform::Key::S,
                                   Platform::Key::D,      Platform::Key::Space, Platform::Key::Escape,
                                   Platform::Key::Enter,  Platform::Key::Left,  Platform::Key::Right,
                                   Platform::Key::Up,     Platform::Key::Down};

}  // namespace

// The listeners. Positions: CSS pixels from the canvas's top-left scaled to
// its drawing buffer, y flipped to count from the bottom. Codes: the index in
// kKeys above.
EM_JS(void, tp_web_install_input, (const char* selector), {
    var canvas = document.querySelector(UTF8ToString(selector));
    if (!canvas) { console.error("toothpaste: no canvas " + UTF8ToString(selector)); return; }
    var send = function(kind, clientX, clientY) {
        var r = canvas.getBoundingClientRect();
        var w = canvas.width, h = canvas.height;
        var x = (clientX - r.left) * (r.width > 0 ? w / r.width : 1);
        var y = h - (clientY - r.top) * (r.height > 0 ? h / r.height : 1);
        Module["_tp_web_pointer"](kind, x, y);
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
        if (fromTouch()) return;
        lastX = e.clientX; lastY = e.clientY;
        send(MOVE, e.clientX, e.clientY);
    });
    window.addEventListener("mouseup", function(e) {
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
        if (e.repeat) return;
        if (down) held[i] = true; else delete held[i];
        Module["_tp_web_key"](down ? 1 : 0, i);
    };
    window.addEventListener("keydown", function(e) { key(true, e); });
    window.addEventListener("keyup", function(e) { key(false, e); });
    // Leaving the page (another tab, an alert, the app switcher) takes the
    // finger and the keys with it.
    var release = function() {
        if (touchId !== null || mouseDown) {
            touchId = null; mouseDown = false;
            send(UP, lastX, lastY);
        }
        for (var k in held) Module["_tp_web_key"](0, +k);
        held = {};
    };
    window.addEventListener("blur", release);
    document.addEventListener("visibilitychange", function() { if (document.hidden) release(); });
});

Platform::Key KeyOfCode(int code) {
    if (code < 0 || code >= static_cast<int>(sizeof kKeys / sizeof kKeys[0])) return Platform::Key::None;
    return kKeys[code];
}

Input::Input() { _events.reserve(256); }

void Input::Install(const char* canvasSelector) { tp_web_install_input(canvasSelector); }

Input& Input::Page() {
    static Input input;
    return input;
}

void Input::Push(Kind kind, float x, float y, Platform::Key key) {
    if (kind == Kind::Down) ++_presses;
    if (kind != Kind::KeyDown && kind != Kind::KeyUp) _last = {x, y};
    // Several moves in a row need only the last.
    if (kind == Kind::Move && _events.size() > _next && _events.back().kind == Kind::Move) {
        _events.back().point = {x, y};
        return;
    }
    _events.push_back({kind, {x, y}, key});
}

void Input::Apply(Engine::InputEvents& input) {
    for (; _next < _events.size(); ++_next) {
        const Event& e = _events[_next];
        auto key = static_cast<std::size_t>(e.key);
        switch (e.kind) {
            case Kind::Down:
                if (input.pointerWentUp) return;
                input.pointer = e.point;
                input.pointerHeld = true;
                input.pointerWentDown = true;
                break;
            case Kind::Up:
                if (input.pointerWentDown) return;
                input.pointer = e.point;
                input.pointerHeld = false;
                input.pointerWentUp = true;
                break;
            case Kind::Move: input.pointer = e.point; break;
            case Kind::KeyDown:
                if (input.keysWentUp[key]) return;
                input.keys[key] = true;
                input.keysWentDown[key] = true;
                break;
            case Kind::KeyUp:
                if (input.keysWentDown[key]) return;
                input.keys[key] = false;
                input.keysWentUp[key] = true;
                break;
        }
    }
    _events.clear();
    _next = 0;
}

}  // namespace WebBackend

extern "C" {

EMSCRIPTEN_KEEPALIVE void tp_web_pointer(int kind, double x, double y) {
    using Kind = WebBackend::Input::Kind;
    if (kind < 0 || kind > 2) return;
    WebBackend::Input::Page().Push(static_cast<Kind>(kind), static_cast<float>(x), static_cast<float>(y));
}

EMSCRIPTEN_KEEPALIVE void tp_web_key(int down, int code) {
    Platform::Key key = WebBackend::KeyOfCode(code);
    if (key == Platform::Key::None) return;
    WebBackend::Input::Page().Push(down ? WebBackend::Input::Kind::KeyDown : WebBackend::Input::Kind::KeyUp, 0, 0, key);
}

}
