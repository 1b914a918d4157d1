// The ROM image: the object file padded to whole banks, with the header
// fields that the assembler controls (and, with option C, the checksum),
// behind a 512-byte copier header.
#pragma once

void buildRomImage();
