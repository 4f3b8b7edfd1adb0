# Engine sources (handles, channels, output devices, mixer, tempo, DSP/FX, syncs).
