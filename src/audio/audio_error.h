// Error codes of our audio library. The numbers are part of the program's behaviour (messages
// are chosen by them and some are shown to the user), so they never change.
#pragma once

namespace lumen::audio {

enum ErrorCode : int {
    kOk = 0,
    kErrorMemory = 1,    // out of memory
    kErrorFileOpen = 2,  // the file (or URL) could not be opened
    kErrorDriver = 3,    // no output driver / device could not be opened
    kErrorBufferLost = 4,
    kErrorHandle = 5,    // invalid or freed handle
    kErrorFormat = 6,    // unsupported sample format
    kErrorPosition = 7,  // invalid position
    kErrorInit = 8,      // output not initialised
    kErrorStart = 9,
    kErrorSsl = 10,      // TLS not available / failed
    kErrorAlready = 14,  // already initialised / already paused ...
    kErrorNotAudio = 17,
    kErrorNoChannel = 18,
    kErrorIllegalType = 19,
    kErrorIllegalParam = 20,
    kErrorNo3d = 21,
    kErrorDevice = 23,     // illegal device number
    kErrorNoPlay = 24,     // not playing
    kErrorFrequency = 25,  // illegal sample rate
    kErrorNotFile = 27,    // the stream is not a file stream
    kErrorEmpty = 31,      // nothing to read / empty file
    kErrorNoNetwork = 32,
    kErrorCreate = 33,  // could not create the file (encoders)
    kErrorNoFx = 34,    // effect not available
    kErrorNotAvailable = 37,
    kErrorDecode = 38,  // the channel is decode-only (not playable) / or is playable
    kErrorTimeout = 40,
    kErrorFileForm = 41,  // unsupported file format
    kErrorSpeaker = 42,
    kErrorVersion = 43,
    kErrorCodec = 44,  // codec not available
    kErrorEnded = 45,  // the channel has ended
    kErrorBusy = 46,
    kErrorUnknown = -1,
};

// The error of the last failing library call on this thread.
int LastError();
// Sets this thread's last error (used inside the library; kOk on success).
void SetLastError(int code);

}  // namespace lumen::audio
