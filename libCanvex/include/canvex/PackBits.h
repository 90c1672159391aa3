#pragma once
// PackBits run-length coding of one row of 8-bit samples, as used by the
// native document format and the Photoshop file-format plug-in.
//
// A packed row is a sequence of packets, each led by a header byte n read as
// a signed 8-bit value: 0..127 copies the n + 1 bytes that follow; -1..-127
// repeats the one byte that follows 1 - n times; -128 is skipped.
//
// Pure functions over caller buffers: they allocate nothing and are safe on
// any thread. decode_rle may write ERROR records to the log (see below).

#include <cstddef>

extern "C" {

// Unpacks at most the low 16 bits of src_len packed bytes from src into dst,
// writing at most dst_len bytes; it never reads or writes beyond those
// bounds, whatever the bytes say. Returns the number of packed bytes left
// unread when some remain, otherwise the number of bytes written. Bytes of
// dst that are not produced keep their old value. A run that does not fit
// logs "run over unpack size, <copies still due>" and a run header without
// its value byte "Input buffer exhausted in replicate\n", both at ERROR.
int decode_rle(const char* src, unsigned int src_len, int dst_len, char* dst);

// Packs src_len bytes (0 or more) of src into dst, which must hold
// 2 * src_len bytes, and stores the packed length in *dst_len. The count is
// 16 bits wide: a packed row longer than 65535 bytes stores only the low 16
// bits (callers that may meet such rows use PackBitsEncode to find out).
void encode_rle(const char* src, int src_len, char* dst, unsigned short* dst_len);

}  // extern "C"

// The packing of encode_rle with the full packed length as the result. dst
// must hold 2 * src_len bytes.
size_t PackBitsEncode(const char* src, size_t src_len, char* dst);
