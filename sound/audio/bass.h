#pragma once
// C interface of our audio library libbass.so: a small playback library offering the 2.4 functions, types,
// flags and error codes the program's audio wrapper calls, with the same names, arguments and results.
//
// Behaviour worth knowing beyond the prototypes:
// - Every function sets the library's last error code (BASS_OK on success); BASS_ErrorGetCode reads it.
//   The code is one value for the whole library, not one per thread.
// - Streams are decoded completely when they are created (WAV, FLAC, OGG/Vorbis, MP3 and the other formats
//   libsndfile reads). With mem = TRUE the caller's memory is read only during BASS_StreamCreateFile; it
//   may be freed as soon as the call returns.
// - Positions and lengths in bytes count the decoded 16-bit samples of the stream's own rate and channels.
//   The position advances as the output device consumes data. Without a usable sound device the library
//   plays to a silent device that still consumes data in real time, so nothing fails.
// - No function throws. The only callback, a URL stream's DOWNLOADPROC, runs on the caller's thread during
//   BASS_StreamCreateURL with no lock held.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint64_t QWORD;
typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

typedef DWORD HSTREAM; // a stream handle, 0 = none
typedef DWORD HCHANNEL;

// Receives the bytes of a URL stream as they are downloaded (buffer NULL once the download is complete).
typedef void(DOWNLOADPROC)(const void* buffer, DWORD length, void* user);

#define BASSVERSION 0x204

// Error codes (BASS_ErrorGetCode)
#define BASS_OK 0
#define BASS_ERROR_MEM 1
#define BASS_ERROR_FILEOPEN 2
#define BASS_ERROR_DRIVER 3
#define BASS_ERROR_BUFLOST 4
#define BASS_ERROR_HANDLE 5
#define BASS_ERROR_FORMAT 6
#define BASS_ERROR_POSITION 7
#define BASS_ERROR_INIT 8
#define BASS_ERROR_START 9
#define BASS_ERROR_ALREADY 14
#define BASS_ERROR_NOCHAN 18
#define BASS_ERROR_ILLTYPE 19
#define BASS_ERROR_ILLPARAM 20
#define BASS_ERROR_DEVICE 23
#define BASS_ERROR_NOPLAY 24
#define BASS_ERROR_NOTFILE 27
#define BASS_ERROR_NOHW 29
#define BASS_ERROR_EMPTY 31
#define BASS_ERROR_NONET 32
#define BASS_ERROR_CREATE 33
#define BASS_ERROR_NOTAVAIL 37
#define BASS_ERROR_DECODE 38
#define BASS_ERROR_TIMEOUT 40
#define BASS_ERROR_FILEFORM 41
#define BASS_ERROR_SPEAKER 42
#define BASS_ERROR_ENDED 45
#define BASS_ERROR_BUSY 46
#define BASS_ERROR_UNKNOWN -1

// Flags
#define BASS_SAMPLE_LOOP 4       // channel flag: restart at the end
#define BASS_UNICODE 0x80000000u // file names and URLs are UTF-16 (char16_t) instead of UTF-8

// Channel attributes
#define BASS_ATTRIB_VOL 2 // volume, 0 (silent) .. 1 (full)

// Position modes
#define BASS_POS_BYTE 0

// BASS_ChannelGetData lengths and flags
#define BASS_DATA_AVAILABLE 0        // bytes of decoded data left to play
#define BASS_DATA_FLOAT 0x40000000u  // raw data as 32-bit floats instead of 16-bit integers
#define BASS_DATA_FFT256 0x80000000u // 256-point FFT: 128 magnitudes
#define BASS_DATA_FFT512 0x80000001u
#define BASS_DATA_FFT1024 0x80000002u // 1024-point FFT: 512 magnitudes
#define BASS_DATA_FFT2048 0x80000003u
#define BASS_DATA_FFT4096 0x80000004u
#define BASS_DATA_FFT8192 0x80000005u

#if defined(QUILLON_BASS_BUILD)
#define BASSDEF(type) __attribute__((visibility("default"))) type
#else
#define BASSDEF(type) type
#endif

/// 0x0204xxxx: the high 16 bits are the interface version 2.4.
BASSDEF(DWORD) BASS_GetVersion(void);
/// Opens the output device: device -1 or 1 = default, 0 = the silent device. freq 0 means 44100. Fails with
/// BASS_ERROR_ALREADY when already initialised, BASS_ERROR_DEVICE for another device number,
/// BASS_ERROR_DRIVER when no output (not even the silent one) can be opened.
BASSDEF(BOOL) BASS_Init(int device, DWORD freq, DWORD flags, void* win, void* clsid);
/// Frees every stream and closes the device. BASS_ERROR_INIT when not initialised.
BASSDEF(BOOL) BASS_Free(void);
/// A stream from a file (mem = FALSE: `file` is a NUL-terminated name, UTF-16 with BASS_UNICODE, else
/// UTF-8; `offset`/`length` select a part of the file, length 0 = to its end) or from memory (mem = TRUE:
/// `length` bytes at `file`, offset ignored). Flags: BASS_SAMPLE_LOOP, BASS_UNICODE. 0 on failure with
/// BASS_ERROR_INIT, BASS_ERROR_FILEOPEN, BASS_ERROR_FILEFORM, BASS_ERROR_FORMAT, BASS_ERROR_MEM or
/// BASS_ERROR_ILLPARAM.
BASSDEF(HSTREAM) BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);
/// A stream from an http or https address (UTF-16 with BASS_UNICODE): the whole body is fetched first,
/// from byte `offset` on, then decoded; `proc`, when set, receives the body. 0 on failure, with
/// BASS_ERROR_FILEOPEN (unreachable, HTTP error), BASS_ERROR_TIMEOUT, BASS_ERROR_FILEFORM and the like.
BASSDEF(HSTREAM)
BASS_StreamCreateURL(const void* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user);
BASSDEF(BOOL) BASS_StreamFree(HSTREAM handle);
/// Starts or resumes playback; restart = TRUE starts from the beginning, as does playing a stream that has
/// reached its end.
BASSDEF(BOOL) BASS_ChannelPlay(DWORD handle, BOOL restart);
/// Stops playback; the position stays where it is.
BASSDEF(BOOL) BASS_ChannelStop(DWORD handle);
/// Pauses playback; BASS_ERROR_NOPLAY when the channel is not playing.
BASSDEF(BOOL) BASS_ChannelPause(DWORD handle);
/// Byte position or length (mode BASS_POS_BYTE); (QWORD)-1 on failure.
BASSDEF(QWORD) BASS_ChannelGetPosition(DWORD handle, DWORD mode);
BASSDEF(QWORD) BASS_ChannelGetLength(DWORD handle, DWORD mode);
/// Sets the byte position (rounded down to a whole sample frame); BASS_ERROR_POSITION beyond the end.
BASSDEF(BOOL) BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode);
/// Negative on failure.
BASSDEF(double) BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos);
/// Whole sample frames in bytes; (QWORD)-1 on failure.
BASSDEF(QWORD) BASS_ChannelSeconds2Bytes(DWORD handle, double pos);
/// BASS_ATTRIB_VOL only; the volume is clamped to 0..1. BASS_ERROR_ILLTYPE for another attribute.
BASSDEF(BOOL) BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value);
BASSDEF(BOOL) BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value);
/// Changes the flags in `mask` (only BASS_SAMPLE_LOOP can change) and returns the new flags, (DWORD)-1 on
/// failure.
BASSDEF(DWORD) BASS_ChannelFlags(DWORD handle, DWORD flags, DWORD mask);
/// From the current position, without moving it: `length` bytes of 16-bit samples (or, with
/// BASS_DATA_FLOAT, float samples: length counts bytes of floats), or with BASS_DATA_FFTxxx the magnitudes
/// of that FFT of the mono mix (Hann window; a full-scale sine gives about 1 at its bin). Returns the bytes
/// written, (DWORD)-1 on failure (BASS_ERROR_ENDED when no data is left).
BASSDEF(DWORD) BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length);
/// The error code of the latest call.
BASSDEF(int) BASS_ErrorGetCode(void);

#ifdef __cplusplus
}
#endif
