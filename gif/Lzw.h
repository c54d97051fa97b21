#pragma once
// The LZW encoder of GIF image data.
//
// LzwEncodeRaster turns the palette indices of one frame (a bottom-up DIB of 1, 4 or
// 8 bits per pixel) into the frame's complete table-based image data: the LZW
// minimum code size byte, the codes in 255-byte data sub-blocks, and the block
// terminator. It does not write the image descriptor or the colour table; the
// stream writer does.
//
// The encoder is built in four layers, one job each:
//   set-up             Lzw.cpp: checks the raster, picks a walk, feeds it the rows;
//   dictionary walks   LzwRunWalk.cpp (rasters of long runs: a step per run of equal
//                      pixels, other strings in a hash) and
//                      LzwHashWalk.cpp (short runs: a lookup per pixel), behind
//                      LzwDictionaryWalk.h;
//   code packer        LzwCodePacker.h/.cpp: the only owner of the code counter and
//                      the code width (growth, table full, the end code's width);
//   sub-block buffer   LzwSubBlocks.h/.cpp: 255-byte data sub-blocks and the terminator.
//
// The bytes are exactly those of the classic dictionary walk: greedy longest match,
// a clear code first, the table cleared when code 4094 has been assigned. That walk
// is written out plainly, step by step and with nothing clever, as ReferenceEncoder
// in tests/gif/LzwTest.cpp; it is the readable reference. The fast walks are proven
// equal to it byte for byte by those tests: worked examples, every width and height
// up to 33 for each bit count, large rasters through many table clears, rasters of
// exactly 2040 code bits, and anti-aliased chart-like rasters that take each walk; and
// giflib decodes every output back to the raster.

#include "Dib.h"
#include "IndexRuns.h"
#include "Progress.h"
#include "WorkArea.h"

#include <cstdint>

namespace vizode::gif {

// Writes the complete image data of the raster to target. header gives biWidth,
// biHeight (positive: rows stored bottom-up) and biBitCount (1, 4 or 8; anything
// else raises EInvalidGraphicOperation). rows points to the first stored row, rows
// are RowStride(biWidth, biBitCount) bytes apart and their fill bytes are never read.
// With interlaced set the rows are fed in the four-pass GIF interlace order.
// Progress: Starting, Running after every row, Ending 100 on success; on failure
// Ending 0 with the error's message, then the error goes on to the caller and the
// target is emptied again if it was empty before, so a half-coded frame never looks
// like coded data. The string tables come from area (plain allocation when it is null).
void LzwEncodeRaster(MemoryStream& target, const BitmapInfoHeader& header, bool interlaced,
                     const uint8_t* rows, const ProgressCallback& progress, WorkArea* area = nullptr);

// The same image data for an 8-bit raster handed over as runs (never interlaced): the
// bytes are exactly those LzwEncodeRaster writes for the rows the runs describe. A
// record whose row starts or values do not fit together raises
// EInvalidGraphicOperation.
void LzwEncodeRuns(MemoryStream& target, const IndexRuns& runs, const ProgressCallback& progress,
                   WorkArea* area = nullptr);

} // namespace vizode::gif
