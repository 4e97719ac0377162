#!/usr/bin/env python3
"""Writes click.wav beside this file: a short falling blip, 16-bit mono PCM, the same bytes on every run.

    python3 game/sounds/make_click.py
"""
import math
import pathlib
import struct

RATE = 22050            # samples per second
SECONDS = 0.12
START_HZ = 1200.0       # the pitch falls from here ...
END_HZ = 500.0          # ... to here
DECAY = 30.0            # amplitude envelope exp(-DECAY * t)
ATTACK_SECONDS = 0.002  # a short ramp up, so that the start does not crack
PEAK = 0.6              # of full scale
FULL_SCALE = 32767


def samples():
    count = int(RATE * SECONDS)
    phase = 0.0
    for i in range(count):
        t = i / RATE
        frequency = START_HZ + (END_HZ - START_HZ) * t / SECONDS
        phase += 2.0 * math.pi * frequency / RATE
        envelope = math.exp(-DECAY * t) * min(1.0, t / ATTACK_SECONDS)
        yield round(FULL_SCALE * PEAK * envelope * math.sin(phase))


def wav(pcm):
    data = struct.pack('<%dh' % len(pcm), *pcm)
    channels, bits = 1, 16
    block = channels * bits // 8
    header = struct.pack('<4sI4s4sIHHIIHH4sI', b'RIFF', 36 + len(data), b'WAVE', b'fmt ', 16, 1, channels, RATE,
                         RATE * block, block, bits, b'data', len(data))
    return header + data


if __name__ == '__main__':
    out = pathlib.Path(__file__).with_name('click.wav')
    out.write_bytes(wav(list(samples())))
    print(out)
