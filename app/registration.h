#pragma once
// Registers every component and asset kind that content files may name: the
// engine's own (ParticleSystem, Camera, Canvas, ...) and those of each game library
// in the build. Safe to call more than once.
void RegisterAllKinds();

#include "engine/content_check.h"

// What the game's code needs of its content for --check-content: the kinds
// the boot scene and every level must hold, and the assets loaded by name.
Engine::ContentNeeds GameContentNeeds();
