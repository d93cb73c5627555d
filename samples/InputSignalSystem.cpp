/*
 * Polls the keys once a frame into a fresh local record and hands it to the inherited bus, so no
 * key state is kept between frames.
 */
#include "samples/InputSignalSystem.h"

#include "platform/input.h"
#include "samples/InputSignalData.h"

namespace Template::Scripts::Samples {

void InputSignalSystem::Update() {
    using Platform::Key;
    using Platform::Input::KeyHeld;
    // Releasing the last key sends no closing record with four false flags, so a receiver must not
    // wait for one to stop.
    if (!Platform::Input::AnyKeyHeld()) return;
    InputSignalData data;
    data.IsUp = KeyHeld(Key::W);
    data.IsDown = KeyHeld(Key::S);
    data.IsRight = KeyHeld(Key::D);
    data.IsLeft = KeyHeld(Key::A);
    _signalBus->Fire(data);
}

}  // namespace Template::Scripts::Samples
