#pragma once
// How the game tells the result of a level run, for the session's
// recordings (Engine::StartOptions::runResult): the level's phase, the teeth
// counter and the coin balance, read as any game code reads them.
#include "engine/replay.h"

Engine::Replay::Result GameRunResult(const Engine::Replay::Recording& run);
