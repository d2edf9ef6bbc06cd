// mpg123's functions the wave player calls, mapped on first use (LuLazyLibrary.h).
#include "LuLazyLibrary.h"

#include <mpg123.h>

namespace {

// A function-local static, so the library object is built on the first forwarded call rather than
// at program start.
TLazyLibrary& Mpg123() {
  static TLazyLibrary library("libmpg123.so.0");
  return library;
}

// mpg123_new's answer when the library is missing: no handle, and the reason in `error`.
mpg123_handle* NoHandle(int* error) {
  // Callers may pass a null error pointer; then only the null handle reports the failure.
  if (error != nullptr)
    *error = MPG123_ERR;
  return nullptr;
}

} // namespace

mpg123_handle* mpg123_new(const char* decoder, int* error) {
  // The third argument is what the call answers when the library or function cannot be found, as
  // LazyLibraryTest checks with strlen.
  QUILLON_LAZY_CALL(Mpg123(), mpg123_new, NoHandle(error), decoder, error);
}

void mpg123_delete(mpg123_handle* mh) {
  // void() is the failure answer for functions that return nothing.
  QUILLON_LAZY_CALL(Mpg123(), mpg123_delete, void(), mh);
}

int mpg123_param2(mpg123_handle* mh, int type, long value, double fvalue) {
  // MPG123_ERR is the failure answer of every int-returning forwarder here.
  QUILLON_LAZY_CALL(Mpg123(), mpg123_param2, MPG123_ERR, mh, type, value, fvalue);
}

int mpg123_format_none(mpg123_handle* mh) {
  QUILLON_LAZY_CALL(Mpg123(), mpg123_format_none, MPG123_ERR, mh);
}

int mpg123_format(mpg123_handle* mh, long rate, int channels, int encodings) {
  QUILLON_LAZY_CALL(Mpg123(), mpg123_format, MPG123_ERR, mh, rate, channels, encodings);
}

int mpg123_open_feed(mpg123_handle* mh) {
  QUILLON_LAZY_CALL(Mpg123(), mpg123_open_feed, MPG123_ERR, mh);
}

int mpg123_close(mpg123_handle* mh) {
  QUILLON_LAZY_CALL(Mpg123(), mpg123_close, MPG123_ERR, mh);
}

int mpg123_read(mpg123_handle* mh, void* outmemory, size_t outmemsize, size_t* done) {
  QUILLON_LAZY_CALL(Mpg123(), mpg123_read, MPG123_ERR, mh, outmemory, outmemsize, done);
}

int mpg123_feed(mpg123_handle* mh, const unsigned char* in, size_t size) {
  QUILLON_LAZY_CALL(Mpg123(), mpg123_feed, MPG123_ERR, mh, in, size);
}
