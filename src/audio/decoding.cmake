# Decoding sources (file decoder through FFmpeg, tags).
