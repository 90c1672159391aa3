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
#include <cstdint>

// What unpacking did. Unpacking stops when the packed bytes end, when dst is
// full before the next packet, or at the first packet that does not fit the
// rest of dst (the part that fits is written).
struct PackBitsResult {
  std::size_t read = 0;        // packed bytes used
  std::size_t written = 0;     // bytes written to dst
  std::size_t dropped = 0;     // bytes of the last packet that did not fit dst
  bool truncated = false;      // the packed bytes ended inside a packet
  bool repeat_packet = false;  // that packet (cut or not fitting) repeats a byte
};

// The one PackBits unpacker: src_len packed bytes into at most dst_len bytes
// of dst, never reading or writing beyond either.
PackBitsResult PackBitsDecode(const uint8_t* src, std::size_t src_len, uint8_t* dst, std::size_t dst_len);

extern "C" {

// PackBitsDecode with the original interface: unpacks at most the low 16
// bits of src_len packed bytes from src into dst,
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

// What decode_rle does (the same unpacking and log records), with the full
// result instead of its count.
PackBitsResult PackBitsDecodeRow(const char* src, unsigned int src_len, int dst_len, char* dst);

// The packing of encode_rle with the full packed length as the result. dst
// must hold 2 * src_len bytes.
size_t PackBitsEncode(const char* src, size_t src_len, char* dst);
