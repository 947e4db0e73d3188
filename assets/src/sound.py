#!/usr/bin/env python3
"""Vantrell sound: synthesises the music loop and the four effects as 16-bit mono WAV.

Usage: sound.py OUT_DIR

The music is 16 bars at 140 bpm.  A sixteenth note is 4725 samples, so the loop
is 1 209 600 samples: exactly 1050 MP3 frames of 1152 samples.  Every note is
written into the loop modulo its length, so tails that ring past the end come
back in at the start and the loop has no seam.  All noise comes from a seeded
generator, so the output is the same on every run.
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 44100
SIXTEENTH = 4725                 # 140 bpm
BAR = 16 * SIXTEENTH
BARS = 16
LOOP = BARS * BAR                # 1 209 600 samples, 27.43 s
TAU = 2 * math.pi


def hz(note):
    """MIDI note number -> frequency."""
    return 440.0 * 2 ** ((note - 69) / 12)


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767)))))
                               for v in samples))


def rms(samples):
    return math.sqrt(sum(v * v for v in samples) / len(samples))


def normalise_peak(samples, peak):
    m = max(abs(v) for v in samples)
    return [v * peak / m for v in samples]


# ------------------------------------------------------------ instruments
def add(buf, start, wave_samples, gain, wrap=True):
    n = len(buf)
    for i, v in enumerate(wave_samples):
        j = start + i
        if wrap:
            j %= n
        elif j >= n:
            break
        buf[j] += v * gain


def pluck_bass(freq, length):
    out = []
    ph = 0.0
    for i in range(length):
        t = i / RATE
        env = math.exp(-t * 7.0) * min(1.0, i / 60.0)
        ph += freq / RATE
        x = ph % 1.0
        saw = 2 * x - 1
        sq = 1.0 if x < 0.5 else -1.0
        out.append(env * (0.55 * math.sin(TAU * ph) + 0.25 * saw + 0.2 * sq * 0.5))
    return out


def lead(freq, length):
    out = []
    ph = 0.0
    rel = min(length, 900)
    for i in range(length + 2200):
        t = i / RATE
        a = min(1.0, i / 120.0)
        if i < length:
            env = a * (0.75 + 0.25 * math.exp(-t * 10))
        else:
            env = 0.75 * math.exp(-(i - length) / 500.0)
        vib = 1 + 0.004 * math.sin(TAU * 5.5 * t)
        ph += freq * vib / RATE
        x = ph % 1.0
        # soft pulse: a few odd harmonics
        s = (math.sin(TAU * x) + math.sin(3 * TAU * x) / 3 + math.sin(5 * TAU * x) / 6)
        out.append(env * s * 0.6)
    del rel
    return out


def chord_stab(freqs, length):
    out = []
    for i in range(length):
        t = i / RATE
        env = math.exp(-t * 9) * min(1.0, i / 80.0)
        s = sum(math.sin(TAU * f * t) + 0.3 * math.sin(2 * TAU * f * t) for f in freqs)
        out.append(env * s / len(freqs))
    return out


def kick(length=6000):
    out = []
    ph = 0.0
    for i in range(length):
        t = i / RATE
        f = 45 + 95 * math.exp(-t * 28)
        ph += f / RATE
        out.append(math.sin(TAU * ph) * math.exp(-t * 9) * min(1.0, i / 20.0))
    return out


def snare(rng, length=7000):
    out = []
    for i in range(length):
        t = i / RATE
        n = rng.uniform(-1, 1)
        out.append((0.7 * n * math.exp(-t * 22) + 0.5 * math.sin(TAU * 185 * t) * math.exp(-t * 30))
                   * min(1.0, i / 20.0))
    return out


def hat(rng, length=1800):
    out = []
    prev = 0.0
    for i in range(length):
        t = i / RATE
        n = rng.uniform(-1, 1)
        out.append((n - prev) * 0.5 * math.exp(-t * 70))
        prev = n
    return out


# ------------------------------------------------------------ the music
# A minor: Am F C G, twice as a groove, then with the lead on top
CHORDS = [(57, [57, 60, 64]), (53, [53, 57, 60]), (48, [55, 60, 64]), (55, [55, 59, 62])]
MELODY = [  # (sixteenth in bar, length in sixteenths, note) for each bar of a 4-bar phrase
    [(0, 2, 76), (2, 2, 72), (4, 2, 69), (6, 2, 72), (8, 3, 76), (11, 1, 77), (12, 4, 76)],
    [(0, 2, 77), (2, 2, 72), (4, 2, 69), (6, 2, 72), (8, 4, 77), (12, 2, 76), (14, 2, 74)],
    [(0, 2, 72), (2, 2, 67), (4, 2, 64), (6, 2, 67), (8, 3, 72), (11, 1, 74), (12, 4, 76)],
    [(0, 2, 74), (2, 2, 71), (4, 2, 67), (6, 2, 71), (8, 2, 74), (10, 2, 79), (12, 4, 78)],
]


def music():
    rng = random.Random(20240)
    buf = [0.0] * LOOP
    k, sn = kick(), snare(rng)
    hats = [hat(rng) for _ in range(4)]
    cache = {}

    def bass_note(n, ln):
        key = ("b", n, ln)
        if key not in cache:
            cache[key] = pluck_bass(hz(n), ln)
        return cache[key]

    for bar in range(BARS):
        root, chord = CHORDS[bar % 4]
        b0 = bar * BAR
        # drums: four on the floor, snare on 2 and 4, hats on the off sixteenths
        for beat in range(4):
            add(buf, b0 + beat * 4 * SIXTEENTH, k, 0.9)
            if beat % 2 == 1:
                add(buf, b0 + beat * 4 * SIXTEENTH, sn, 0.45)
        for s16 in range(16):
            if s16 % 2 == 1 or bar >= 4:
                add(buf, b0 + s16 * SIXTEENTH, hats[s16 % 4], 0.32 if s16 % 4 == 2 else 0.2)
        if bar % 4 == 3:   # a small fill into the next phrase
            for s16 in (13, 14, 15):
                add(buf, b0 + s16 * SIXTEENTH, sn, 0.25 + 0.08 * (s16 - 13))
        # driving octave bass in eighths
        for e in range(8):
            n = root - 12 + (12 if e % 2 else 0)
            add(buf, b0 + e * 2 * SIXTEENTH, bass_note(n, 2 * SIXTEENTH), 0.5)
        # chord stabs on the off-beats
        key = ("c", bar % 4)
        if key not in cache:
            cache[key] = chord_stab([hz(n) for n in chord], 3 * SIXTEENTH)
        for s16 in (2, 6, 10, 14):
            add(buf, b0 + s16 * SIXTEENTH, cache[key], 0.16)
        # the lead comes in for the second half
        if bar >= 8:
            for start, ln, n in MELODY[bar % 4]:
                key = ("l", n, ln)
                if key not in cache:
                    cache[key] = lead(hz(n), ln * SIXTEENTH - 300)
                add(buf, b0 + start * SIXTEENTH, cache[key], 0.22)
    return normalise_peak(buf, 0.89)


# ------------------------------------------------------------ the effects
def blip(notes, each, gain=1.0, shape=0.3):
    out = []
    ph = 0.0
    for k, n in enumerate(notes):
        f0 = hz(n)
        for i in range(each):
            t = i / RATE
            env = min(1.0, i / 40.0) * math.exp(-t * 18)
            if k == len(notes) - 1:
                env = min(1.0, i / 40.0) * math.exp(-t * 14)
            ph += f0 / RATE
            x = ph % 1.0
            s = math.sin(TAU * x) + shape * (1.0 if x < 0.5 else -1.0)
            out.append(s * env * gain)
    fade = 400
    for i in range(fade):
        out[-fade + i] *= 1 - i / fade
    return out


def shot():
    rng = random.Random(77)
    n = int(0.24 * RATE)
    out = []
    lp = 0.0
    ph = 0.0
    for i in range(n):
        t = i / RATE
        noise = rng.uniform(-1, 1)
        lp += (noise - lp) * (0.55 if t < 0.02 else 0.25)
        f = 60 + 140 * math.exp(-t * 40)
        ph += f / RATE
        thump = math.sin(TAU * ph) * math.exp(-t * 22)
        crack = lp * math.exp(-t * 26)
        out.append((0.8 * crack + 0.7 * thump) * min(1.0, i / 12.0))
    fade = 600
    for i in range(fade):
        out[-fade + i] *= 1 - i / fade
    return out


def match(effect, target_rms):
    """Scale an effect so its loud part is as loud as the music, within the peak."""
    head = effect[: max(1, len(effect) // 3)]
    g = target_rms / rms(head)
    m = max(abs(v) for v in effect) * g
    if m > 0.89:
        g *= 0.89 / m
    return [v * g for v in effect]


def main():
    dest = sys.argv[1]
    os.makedirs(dest, exist_ok=True)
    m = music()
    write_wav(os.path.join(dest, "Music_Background.wav"), m)
    target = rms(m)
    effects = {
        "play_btn": blip([72, 79, 84], 3300, shape=0.4),           # 0.22 s rising
        "other button": blip([81], 5200, shape=0.25),              # 0.12 s click
        "game_pouse": blip([79, 72], 6200, shape=0.35),            # 0.28 s falling
        "Shout_bulets": shot(),                                    # 0.24 s
    }
    for name, e in effects.items():
        write_wav(os.path.join(dest, name + ".wav"), match(e, target))


if __name__ == "__main__":
    main()
