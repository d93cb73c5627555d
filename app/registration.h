#pragma once
// Registers every component and asset kind that content files may name: the
// engine's own (ParticleSystem, Camera, Canvas, ...) and those of each game library
// in the build. Safe to call more than once.
void RegisterAllKinds();
