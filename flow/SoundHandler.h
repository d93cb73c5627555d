#pragma once
// Sound effects and the music for gameplay, each played only while the
// player's setting allows it (SettingsHandler::IsSound), with a small pitch
// variation so that a run of the same sound does not drone. The names are
// the content's sounds (content/sounds/<name>.json).
#include <string_view>

class SoundHandler {
public:
    SoundHandler() = delete;

    static constexpr const char* Clean = "clean";
    static constexpr const char* Hole = "hole";
    static constexpr const char* Saw = "saw";
    static constexpr const char* Refill = "refill";
    static constexpr const char* PasteLow = "paste_low";
    static constexpr const char* Finish = "finish";
    static constexpr const char* Win = "win";
    static constexpr const char* Lose = "lose";
    static constexpr const char* Pick = "pick";
    static constexpr const char* Coins = "coins";
    static constexpr const char* Tap = "tap";
    static constexpr const char* Music = "music";
    static constexpr const char* MusicB = "music_b";

    // Share of the pitch a play may vary by, either way.
    static constexpr float Variation = 0.05f;

    // Plays the sound once, its pitch drawn within 1 +/- variation from the
    // run's seeded cosmetic sequence.
    static void Play(std::string_view name, float volume = 1, float variation = Variation);
    // Plays the sound once at this pitch exactly.
    static void PlayAt(std::string_view name, float volume, float pitch);
    // Loops the music; it stays silent (but in place) while sound is off.
    static void PlayMusic(std::string_view name, float volume);
    static void StopMusic();
};
