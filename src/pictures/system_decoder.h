// The system's decoders as the last reader: the Windows Imaging Component
// reads what it has a codec for (TIFF, ICO, and with the codecs users
// install HEIC, AVIF, camera RAW ...). Windows only.
#pragma once

#include <windows.h>

struct PictureScratch;
struct ScratchPicture;

// Reads the picture at path (its first frame; of an icon, its largest
// image) into the scratch's block as a top-down 32-bit DIB, transparency
// laid over black as a PNG's. The picture's own size goes beside it, its
// height positive. 0 when no codec reads the file, when the picture is out
// of proportion to its file (see picture_budget.h) or memory runs out.
// The calling thread keeps its codec factory from its first picture on (and,
// when it had no COM apartment, its place in the multithreaded one) until
// system_decoder_end_thread.
int read_with_system_decoder(const WCHAR* path, PictureScratch* scratch, ScratchPicture* picture);
// Lets go of what the calling thread kept; a thread that decodes many
// pictures calls it before it ends.
void system_decoder_end_thread();
