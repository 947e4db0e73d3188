// Checks the shipped assets: every file the game's code names is there and decodes,
// and the image sizes keep the play field working (touch zones apart, muzzles on the
// guns, robbers inside their zones). Runs headless.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = VANTRELL_SOURCE_DIR;
const fs::path kAssets = kRoot / "assets";

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// String literals ending in .png, .mp3 or .TTF in the game's own sources.
std::set<std::string> NamesInCode() {
    static const std::regex literal(R"re("([^"\\%{}]*\.(png|mp3|TTF))")re");
    std::set<std::string> names;
    for (const char* dir : {"scenes", "app"}) {
        const fs::path d = kRoot / dir;
        if (!fs::is_directory(d)) continue;
        for (const auto& e : fs::recursive_directory_iterator(d)) {
            if (!e.is_regular_file()) continue;
            const auto ext = e.path().extension().string();
            if (ext != ".cpp" && ext != ".h" && ext != ".hpp" && ext != ".cc") continue;
            const std::string text = ReadFile(e.path());
            for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it)
                names.insert((*it)[1].str());
        }
    }
    return names;
}

// The list in assets/README.md: lines "- `name`" under "## Files the game loads".
std::set<std::string> NamesInReadme() {
    std::istringstream in(ReadFile(kAssets / "README.md"));
    std::set<std::string> names;
    bool inList = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) inList = line == "## Files the game loads";
        if (!inList || line.rfind("- `", 0) != 0) continue;
        const auto end = line.find('`', 3);
        if (end != std::string::npos) names.insert(line.substr(3, end - 3));
    }
    return names;
}

std::set<std::string> AllNames() {
    auto names = NamesInReadme();
    const auto code = NamesInCode();
    names.insert(code.begin(), code.end());
    return names;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// An image as 32-bit RGBA, so alpha can be read the same way for every file.
Surface LoadRgba(const std::string& name) {
    Surface raw(IMG_Load((kAssets / name).string().c_str()));
    if (!raw) return nullptr;
    return Surface(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

std::uint8_t AlphaAt(const SDL_Surface* s, int x, int y) {
    if (x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
    const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
    return row[x * 4 + 3];
}

// The mixer as the checks use it: mono at 44.1 kHz, on the driver named.
bool OpenMixer(const char* driver) {
    SDL_setenv("SDL_AUDIODRIVER", driver, 1);  // SDL's own call: there on every system
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(44100, AUDIO_S16SYS, 1, 1024) == 0;
}

void CloseMixer() {
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

class SdlEnv : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError();
        ASSERT_NE(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG, 0) << IMG_GetError();
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        Mix_Init(MIX_INIT_MP3);
        ASSERT_TRUE(OpenMixer("dummy")) << Mix_GetError();
    }
    void TearDown() override {
        Mix_CloseAudio();
        Mix_Quit();
        TTF_Quit();
        IMG_Quit();
        SDL_Quit();
    }
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new SdlEnv);

// ---------------------------------------------------------------- presence and decoding

TEST(AssetFiles, EveryNameInCodeAndListExists) {
    const auto readme = NamesInReadme();
    ASSERT_EQ(readme.size(), 80u) << "assets/README.md lists the 79 loaded files plus Kill_75.png";
    for (const auto& name : AllNames())
        EXPECT_TRUE(fs::is_regular_file(kAssets / name)) << "missing asset: " << name;
    for (const auto& name : NamesInCode())
        EXPECT_TRUE(readme.count(name)) << "loaded by the code but not in assets/README.md: " << name;
}

TEST(AssetFiles, EveryFileDecodes) {
    for (const auto& name : AllNames()) {
        const std::string path = (kAssets / name).string();
        if (EndsWith(name, ".png")) {
            Surface s(IMG_Load(path.c_str()));
            EXPECT_TRUE(s) << name << ": " << IMG_GetError();
        } else if (EndsWith(name, ".mp3")) {
            Mix_Music* m = Mix_LoadMUS(path.c_str());
            EXPECT_NE(m, nullptr) << name << ": " << Mix_GetError();
            if (m) Mix_FreeMusic(m);
        } else if (EndsWith(name, ".TTF")) {
            TTF_Font* f = TTF_OpenFont(path.c_str(), 35);
            ASSERT_NE(f, nullptr) << name << ": " << TTF_GetError();
            int w = 0, h = 0;
            EXPECT_EQ(TTF_SizeUTF8(f, "SCORE 0123456789", &w, &h), 0);
            EXPECT_GT(w, 0);
            TTF_CloseFont(f);
        } else {
            ADD_FAILURE() << "unexpected kind of asset: " << name;
        }
    }
}

TEST(AssetFiles, TotalSizeUnderFourMegabytes) {
    std::uintmax_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(kAssets))
        if (e.is_regular_file()) total += e.file_size();
    EXPECT_LT(total, 4u * 1024u * 1024u);
}

// ---------------------------------------------------------------- sound

struct Pcm {
    std::vector<std::int16_t> samples;  // mono, 44.1 kHz, as the mixer hands it over
};

Pcm Decode(const std::string& name) {
    Pcm pcm;
    Mix_Chunk* c = Mix_LoadWAV((kAssets / name).string().c_str());
    if (!c) return pcm;
    const auto* p = reinterpret_cast<const std::int16_t*>(c->abuf);
    pcm.samples.assign(p, p + c->alen / 2);
    Mix_FreeChunk(c);
    return pcm;
}

// What the mixer plays of a music started with `plays` plays, as the game starts its
// music (Mix_LoadMUS, Mix_PlayMusic): SDL's disk driver writes the mix to a file, as
// fast as it is mixed. It holds silence before the music starts and after it ends.
std::vector<std::int16_t> PlayedAsMusic(const std::string& name, int plays) {
    const fs::path out = fs::temp_directory_path() /
                         ("vantrell-asset-check-" + std::to_string(std::random_device{}()) + ".raw");
    SDL_LogOutputFunction log = nullptr;
    void* logData = nullptr;
    SDL_LogGetOutputFunction(&log, &logData);
    SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);  // the driver's warning
    // The driver waits this many milliseconds after each buffer; the path reads as 0. It is
    // the path itself because SDL on Windows hands every SDL_getenv back in one buffer, so
    // the driver there opens the file the delay's text names.
    SDL_setenv("SDL_DISKAUDIOFILE", out.string().c_str(), 1);
    SDL_setenv("SDL_DISKAUDIODELAY", out.string().c_str(), 1);
    CloseMixer();
    if (OpenMixer("disk")) {
        if (Mix_Music* music = Mix_LoadMUS((kAssets / name).string().c_str())) {
            if (Mix_PlayMusic(music, plays) == 0)
                while (Mix_PlayingMusic()) SDL_Delay(1);
            Mix_FreeMusic(music);
        }
    }
    CloseMixer();
    SDL_LogSetOutputFunction(log, logData);
    EXPECT_TRUE(OpenMixer("dummy")) << Mix_GetError();

    std::vector<std::int16_t> played(fs::exists(out) ? fs::file_size(out) / 2 : 0);
    std::ifstream(out, std::ios::binary).read(reinterpret_cast<char*>(played.data()),
                                              std::streamsize(played.size() * 2));
    fs::remove(out);
    return played;
}

double Rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from)) / 32768.0;
}

TEST(Sound, EffectsAreShortStartAtOnceAndMatchTheMusic) {
    const Pcm music = Decode("Music_Background.mp3");
    ASSERT_FALSE(music.samples.empty());
    const double musicRms = Rms(music.samples, 0, music.samples.size());
    struct Case { const char* name; double maxSeconds; };
    for (const Case c : {Case{"play_btn.mp3", 0.5}, Case{"other button.mp3", 0.5},
                         Case{"game_pouse.mp3", 0.5}, Case{"Shout_bulets.mp3", 0.3}}) {
        SCOPED_TRACE(c.name);
        const Pcm e = Decode(c.name);
        ASSERT_FALSE(e.samples.empty()) << Mix_GetError();
        EXPECT_LT(double(e.samples.size()) / 44100.0, c.maxSeconds);
        // no silence at the front: the first audible sample comes within 5 ms
        const auto first = std::find_if(e.samples.begin(), e.samples.end(),
                                        [](std::int16_t v) { return std::abs(int(v)) > 328; });
        EXPECT_LT(first - e.samples.begin(), 220);
        // the loud first third is about as loud as the music (within 6 dB)
        const double r = Rms(e.samples, 0, e.samples.size() / 3);
        EXPECT_GT(r, musicRms / 2);
        EXPECT_LT(r, musicRms * 2);
    }
}

TEST(Sound, MusicLoopsWithoutGapOrClick) {
    const Pcm m = Decode("Music_Background.mp3");
    ASSERT_FALSE(m.samples.empty());
    const double seconds = double(m.samples.size()) / 44100.0;
    EXPECT_GE(seconds, 20.0);
    EXPECT_LE(seconds, 40.0);
    // The loop is 16 bars at 140 bpm; the decoder must give back exactly that, with the
    // encoder's delay and padding removed, or the loop point drifts off the beat.
    EXPECT_EQ(m.samples.size(), 1209600u);
    // the step across the loop point is no bigger than the steps inside the music
    int maxStep = 0;
    for (std::size_t i = 1; i < m.samples.size(); ++i)
        maxStep = std::max(maxStep, std::abs(int(m.samples[i]) - int(m.samples[i - 1])));
    EXPECT_LE(std::abs(int(m.samples.front()) - int(m.samples.back())), maxStep);
    EXPECT_GT(Rms(m.samples, 0, 4410), 0.01) << "the loop starts with a gap";
    EXPECT_GT(Rms(m.samples, m.samples.size() - 4410, m.samples.size()), 0.01)
        << "the loop ends with a gap";

    // Played as the game plays it, streamed and looped by the mixer: two plays are these
    // samples twice, back to back, and then silence. The stream rounds as the whole
    // decode does, within one step.
    const std::vector<std::int16_t> played = PlayedAsMusic("Music_Background.mp3", 2);
    const auto audible = [](std::int16_t v) { return v != 0; };
    const auto firstPlayed = std::find_if(played.begin(), played.end(), audible);
    const auto firstDecoded = std::find_if(m.samples.begin(), m.samples.end(), audible);
    ASSERT_NE(firstPlayed, played.end()) << "the mixer played nothing: " << Mix_GetError();
    ASSERT_GE(firstPlayed - played.begin(), firstDecoded - m.samples.begin());
    const std::size_t start = std::size_t((firstPlayed - played.begin()) - (firstDecoded - m.samples.begin()));
    ASSERT_GE(played.size(), start + 2 * m.samples.size()) << "two plays are shorter than the music twice";
    std::size_t differing = 0, firstDifference = 0;
    for (std::size_t i = 0; i < 2 * m.samples.size(); ++i)
        if (std::abs(int(played[start + i]) - int(m.samples[i % m.samples.size()])) > 1 && differing++ == 0)
            firstDifference = i;
    EXPECT_EQ(differing, 0u) << "the played music leaves the decoded loop at sample " << firstDifference
                             << " (the loop point is " << m.samples.size() << ")";
    EXPECT_TRUE(std::all_of(played.begin() + std::ptrdiff_t(start + 2 * m.samples.size()), played.end(),
                            [](std::int16_t v) { return v == 0; }))
        << "the second play goes on past the music's length";
}

// An MP3 encoded by LAME starts with an Info frame whose LAME tag says how many samples
// of the decoded frames are the encoder's delay and padding; every build's mixer plays only
// the rest. The tag's fields as LAME writes them for a mono MPEG-1 file, all four Xing
// fields present.
struct LameTag {
    std::size_t info = 0;  // "Info" or "Xing", after the frame's header and side info
    std::size_t frames() const { return info + 8; }
    std::size_t delayAndPadding() const { return info + 8 + 4 + 4 + 100 + 4 + 21; }
    std::size_t crc() const { return info + 8 + 4 + 4 + 100 + 4 + 34; }  // of the frame's bytes before it
};

std::uint16_t Crc16(const std::string& bytes, std::size_t length) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        crc = std::uint16_t(crc ^ std::uint8_t(bytes[i]));
        for (int bit = 0; bit < 8; ++bit) crc = std::uint16_t((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

std::string WithDelayAndPadding(std::string mp3, const LameTag& tag, int delay, int padding) {
    const std::size_t at = tag.delayAndPadding();
    mp3[at] = char(delay >> 4);
    mp3[at + 1] = char(((delay & 0x0F) << 4) | (padding >> 8));
    mp3[at + 2] = char(padding & 0xFF);
    const std::uint16_t crc = Crc16(mp3, tag.crc());
    mp3[tag.crc()] = char(crc >> 8);
    mp3[tag.crc() + 1] = char(crc & 0xFF);
    return mp3;
}

std::vector<std::int16_t> DecodeBytes(const std::string& mp3) {
    std::vector<std::int16_t> samples;
    if (Mix_Chunk* c = Mix_LoadWAV_RW(SDL_RWFromConstMem(mp3.data(), int(mp3.size())), 1)) {
        const auto* p = reinterpret_cast<const std::int16_t*>(c->abuf);
        samples.assign(p, p + c->alen / 2);
        Mix_FreeChunk(c);
    }
    return samples;
}

double MusicSeconds(const std::string& mp3) {
    Mix_Music* m = Mix_LoadMUS_RW(SDL_RWFromConstMem(mp3.data(), int(mp3.size())), 1);
    if (!m) return -1.0;
    const double seconds = Mix_MusicDuration(m);
    Mix_FreeMusic(m);
    return seconds;
}

TEST(Sound, AnMp3PlaysTheSamplesItsLameTagGives) {
    const std::string original = ReadFile(kAssets / "play_btn.mp3");
    LameTag tag;
    tag.info = original.find("Info");
    ASSERT_EQ(tag.info, 4u + 17u) << "the fixture is a mono MPEG-1 file with an Info frame first";
    ASSERT_EQ(original.substr(tag.info + 4, 4), std::string("\0\0\0\x0f", 4)) << "all four Xing fields";
    ASSERT_EQ(Crc16(original, tag.crc()), (std::uint8_t(original[tag.crc()]) << 8) | std::uint8_t(original[tag.crc() + 1]));
    std::size_t frames = 0;
    for (int i = 0; i < 4; ++i) frames = (frames << 8) | std::uint8_t(original[tag.frames() + std::size_t(i)]);
    const std::size_t coded = frames * 1152;

    // Without its Info frame (one 96 kbps frame at 44.1 kHz) the file has no tag, and every
    // sample of the coded frames plays.
    const std::size_t infoFrameBytes = 144 * 96000 / 44100;
    ASSERT_EQ(std::uint8_t(original[infoFrameBytes]), 0xFF) << "the next frame starts after the Info frame";
    const std::string untagged = original.substr(infoFrameBytes);
    const std::vector<std::int16_t> whole = DecodeBytes(untagged);
    ASSERT_EQ(whole.size(), coded) << Mix_GetError();  // (its length as music is an estimate)

    // With the tag, the samples from the end of the delay to the start of the padding, both
    // counted past the decoder's own delay of 529 samples, and no further than the frames go.
    constexpr std::size_t kDecoderDelay = 529;
    struct Case { const char* what; std::string bytes; std::size_t delay, padding; };
    const Case cases[] = {
        {"as encoded (576, 1044)", original, 576, 1044},
        {"no delay, no padding", WithDelayAndPadding(original, tag, 0, 0), 0, 0},
        {"a frame of delay", WithDelayAndPadding(original, tag, 1152, 600), 1152, 600},
        {"padding only", WithDelayAndPadding(original, tag, 0, 1500), 0, 1500},
        {"a little of each", WithDelayAndPadding(original, tag, 100, 1000), 100, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t from = c.delay + kDecoderDelay;
        const std::size_t to = std::min(coded, coded + kDecoderDelay - c.padding);
        const std::vector<std::int16_t> played = DecodeBytes(c.bytes);
        ASSERT_EQ(played.size(), to - from) << Mix_GetError();
        EXPECT_NEAR(MusicSeconds(c.bytes), double(to - from) / 44100.0, 0.5 / 44100.0);
        std::size_t differing = 0;  // beyond a step of rounding
        for (std::size_t i = 0; i < played.size(); ++i)
            differing += std::abs(int(played[i]) - int(whole[from + i])) > 1;
        EXPECT_EQ(differing, 0u);
    }
}

// ---------------------------------------------------------------- play-field geometry

struct Box {
    double x0, y0, x1, y1;
    bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};
struct Pt { double x, y; };

// Direction order: Top, Down, Left, Left_up, Left_down, Right, Right_up, Right_down.
constexpr int kDirs = 8;
const std::array<const char*, kDirs> kDirName = {"Top", "Down", "Left", "Left_up", "Left_down",
                                                 "Right", "Right_up", "Right_down"};
const std::array<const char*, kDirs> kRobber = {
    "Top_Killer.png", "Front_Killer.png", "Left_Killer.png", "Left_Top_Killer.png",
    "Left_Down_Killer.png", "Right_Killer.png", "Right_Top_Killer.png", "Right_Down_Killer.png"};
const std::array<const char*, kDirs> kPose = {"Top.png", "Front.png", "Left.png", "Left_Up.png",
                                              "Left_Down.png", "Right.png", "Right_Up.png",
                                              "Right_down.png"};
const std::array<Pt, kDirs> kZone = {{{545, 650}, {535, 125}, {136, 414}, {140, 650},
                                      {140, 120}, {900, 425}, {880, 650}, {880, 135}}};
const std::array<Pt, kDirs> kStop = {{{551, 650}, {543, 160}, {174, 423}, {183, 609},
                                      {188, 192}, {855, 445}, {867, 626}, {867, 172}}};
const std::array<Pt, kDirs> kGroupStop = {{{551, 650}, {543, 160}, {174, 423}, {183, 570},
                                           {188, 192}, {855, 445}, {867, 580}, {867, 172}}};
const std::array<Pt, kDirs> kFlash = {{{529, 612}, {493, 498}, {331, 487}, {348, 573},
                                       {324, 399}, {694, 487}, {674, 574}, {700, 397}}};
constexpr Pt kCop = {512, 281};

Box BoxAt(Pt c, int w, int h, double scale) {
    return {c.x - w * scale / 2, c.y - h * scale / 2, c.x + w * scale / 2, c.y + h * scale / 2};
}

struct Size { int w = 0, h = 0; };
Size SizeOf(const std::string& name) {
    Surface s(IMG_Load((kAssets / name).string().c_str()));
    return s ? Size{s->w, s->h} : Size{};
}

std::array<Box, kDirs> Zones(bool setUp) {
    std::array<Box, kDirs> zones{};
    for (int d = 0; d < kDirs; ++d) {
        const Size s = SizeOf(kRobber[d]);
        const double scale = !setUp ? 0.6 : (d == 0 ? 0.9 : 0.7);
        zones[d] = BoxAt(kZone[d], s.w, s.h, scale);
    }
    return zones;
}

Box PauseArea() {
    const Size s = SizeOf("Start.png");
    return BoxAt({512, 350}, s.w, s.h, 0.5);
}

TEST(PlayField, TouchZonesNeverOverlapEachOtherOrThePauseArea) {
    for (const bool setUp : {false, true}) {
        SCOPED_TRACE(setUp ? "set-up scales 0.9 / 0.7" : "scale 0.6");
        const auto zones = Zones(setUp);
        const Box pause = PauseArea();
        for (int a = 0; a < kDirs; ++a) {
            EXPECT_FALSE(zones[a].Overlaps(pause)) << kDirName[a] << " zone reaches the pause area";
            for (int b = a + 1; b < kDirs; ++b)
                EXPECT_FALSE(zones[a].Overlaps(zones[b])) << kDirName[a] << " / " << kDirName[b];
        }
    }
}

TEST(PlayField, MuzzleOfEveryPoseIsAtItsFlashPoint) {
    const Size start = SizeOf("Start.png");
    for (int d = 0; d < kDirs; ++d) {
        SCOPED_TRACE(kPose[d]);
        const Surface pose = LoadRgba(kPose[d]);
        ASSERT_TRUE(pose);
        // one canvas for the idle cop and all poses, so the feet stay put when he turns
        EXPECT_EQ(pose->w, start.w);
        EXPECT_EQ(pose->h, start.h);
        const int px = int(std::lround(kFlash[d].x - kCop.x + pose->w / 2.0));
        const int py = int(std::lround(kCop.y - kFlash[d].y + pose->h / 2.0));
        bool near = false;
        for (int dy = -3; dy <= 3 && !near; ++dy)
            for (int dx = -3; dx <= 3 && !near; ++dx)
                near = AlphaAt(pose.get(), px + dx, py + dy) > 128;
        EXPECT_TRUE(near) << "no gun at the flash point (" << kFlash[d].x << ", " << kFlash[d].y
                          << ")";
    }
}

TEST(PlayField, PauseAreaLiesOnTheIdleCop) {
    const Surface cop = LoadRgba("Start.png");
    ASSERT_TRUE(cop);
    // the pause area's centre, design (512, 350), is on the cop's body
    const int px = int(std::lround(512 - kCop.x + cop->w / 2.0));
    const int py = int(std::lround(kCop.y - 350 + cop->h / 2.0));
    EXPECT_GT(AlphaAt(cop.get(), px, py), 128);
}

// Share of a robber's opaque pixels, drawn at `at`, that fall inside `zone`.
double Covered(const SDL_Surface* img, Pt at, const Box& zone) {
    long inside = 0, total = 0;
    for (int y = 0; y < img->h; ++y)
        for (int x = 0; x < img->w; ++x) {
            if (AlphaAt(img, x, y) <= 128) continue;
            ++total;
            const double gx = at.x - img->w / 2.0 + x + 0.5;
            const double gy = at.y + img->h / 2.0 - y - 0.5;
            if (gx >= zone.x0 && gx <= zone.x1 && gy >= zone.y0 && gy <= zone.y1) ++inside;
        }
    return total ? double(inside) / double(total) : 0.0;
}

TEST(PlayField, EachZoneCoversTheRobberStandingThere) {
    const auto zones = Zones(false);
    for (int d = 0; d < kDirs; ++d) {
        SCOPED_TRACE(kRobber[d]);
        const Surface img = LoadRgba(kRobber[d]);
        ASSERT_TRUE(img);
        EXPECT_GE(Covered(img.get(), kStop[d], zones[d]), 0.85);
        // the group robbers of the upper windows stop lower; most of them is still in reach
        EXPECT_GE(Covered(img.get(), kGroupStop[d], zones[d]), 0.6);
    }
}

}  // namespace
