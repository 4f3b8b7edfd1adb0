# Decoding tests and their fixtures.
