#pragma once
// The three globals every scene shares, and the saved keys. None of the globals
// is saved: MUSIC starts at 1 (sound on) in every run of the app.

namespace saved_key {
inline constexpr const char* kRunMoreThanOnce = "isRunMoreThanOnce";  // bool
inline constexpr const char* kHighScore = "Is_High_Score";            // int
inline constexpr const char* kScore = "Is_Score";                     // int
}  // namespace saved_key

/// Written to the saved score at every launch; nothing changes it, so it stays 0.
extern int Is_Score;
/// The best score in memory, loaded from the saved best score.
extern int Is_High_Score;
/// Sound switch: 1 is on, any other value off.
extern int MUSIC;

namespace engine {
class Audio;
}

/// Stops every sound effect and plays one, only when the sound is on.
void Play_Effect(engine::Audio& audio, const char* file);
